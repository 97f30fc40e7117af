#pragma once
// Fixture of the data-link tests: a knowledge base, a folder with external
// tables made by outside tools, and the messages the links report. Every
// file the tests read must be byte-identical afterwards.

#include "engine/uKVEng_DbLink.h"
#include "tests/engine/EngineTest.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QHash>

class TDataLinkTest : public TKnowledgeBaseTest {
protected:
    void SetUp() override
    {
        TKnowledgeBaseTest::SetUp();
        fSaved = TDbLinkMessages::SetHandler([this](const QString& m) { messages << m; });
    }
    void TearDown() override
    {
        TKnowledgeBaseTest::TearDown();
        TDbLinkMessages::SetHandler(fSaved);
        for (auto it = fHashes.begin(); it != fHashes.end(); ++it)
            EXPECT_EQ(Sha256(it.key()), it.value()) << it.key().toStdString() << " was changed";
    }
    // An SQLite file made by the sqlite3 command line, watched for changes.
    QString MakeSqlite(const QString& aName, const QString& aSql)
    {
        const QString path = dir.File(aName);
        Sqlite3(path, aSql);
        Watch(path);
        return path;
    }
    void Watch(const QString& aPath) { fHashes.insert(aPath, Sha256(aPath)); }

    TTempDir dir;
    QStringList messages;

private:
    TDbLinkMessages::THandler fSaved;
    QHash<QString, QByteArray> fHashes;
};

#pragma once
// Fixture of the data-link tests: a knowledge base, a folder with external
// tables made by outside tools, and the messages the links report. Every
// file the tests read must be byte-identical afterwards.

#include "engine/uKVEng_DbLink.h"
#include "foundation/ZorvDialogs.h"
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
        fSaved = TZorvDialogs::SetHandler(&fRecorder);
    }
    void TearDown() override
    {
        TKnowledgeBaseTest::TearDown();
        TZorvDialogs::SetHandler(fSaved);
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
    // Records what the links report; answers no button.
    struct TRecorder : TZorvDialogHandler {
        explicit TRecorder(QStringList& aMessages) : fMessages(aMessages) {}
        quint8 MessageDlg(TMsgDlgType, const QString& aMsg, quint16, quint8, qint32) override
        {
            fMessages << aMsg;
            return 0;
        }
        QStringList& fMessages;
    };
    TRecorder fRecorder{messages};
    TZorvDialogHandler* fSaved = nullptr;
    QHash<QString, QByteArray> fHashes;
};

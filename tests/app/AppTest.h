#pragma once
// Fixtures of the application's tests: a content database built row by row
// in a fresh folder, fresh user folders (so user.db and the web files land in
// the test's own home), an engine session, a recorder of message boxes, and
// a small knowledge base that is stored in the content as the program
// stores it (zlib-compressed).

#include "app/KvMessageBox.h"
#include "app/uKVEng_App.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvSqlite.h"
#include "tests/foundation/TempUserFolders.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/Oracle.h"
#include "tests/support/PngBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The schema every test content gives the user database.
extern const QString kUserDbSchema;

// A content database. Every id/lang table declares NOCASE, as a content may:
// lookups must still match exactly.
class TContentBuilder {
public:
    explicit TContentBuilder(const QString& aFileName);

    // One row of a table with id, lang and a value column.
    TContentBuilder& Row(const QString& aTable, const QString& anId, const QString& aValue, const QString& aLang = {});
    TContentBuilder& Blob(const QString& aTable, const QString& anId, const QByteArray& aValue,
                          const QString& aLang = {});
    TContentBuilder& AppSetting(const QString& anId, const QString& aValue, const QString& aLang = {});
    TContentBuilder& Text(const QString& anId, const QString& aValue, const QString& aLang = {});
    TContentBuilder& KnowledgeBase(const QByteArray& aCompressed);
    TContentBuilder& WebFile(const QString& anId, const QByteArray& aBytes);
    TContentBuilder& Translation(const QString& aCulture, const QString& aTexts = {});
    TContentBuilder& TranslationStream(const QByteArray& aStream);
    void Execute(const QString& aSql);

private:
    TContentBuilder& Insert(const QString& aTable, const QString& anId, const QString& aLang,
                            const std::function<void(TSqliteStatement&)>& aBindValue);

    TSqliteDatabase fDb;
};

// An icon blob of one PNG per scale.
QByteArray IconBlob(const QList<QPair<double, QByteArray>>& anEntries);
// The whole content of a file.
QByteArray FileBytes(const QString& aPath);
// The knowledge-base stream of aKB, zlib-compressed.
QByteArray CompressedKb(DKnowledgeBase& aKB);

// A knowledge base of goals over weighted OR networks of data topics, each
// held through a crisp argument "value >= 50" (numbers) or "is yes" (texts).
class TKbBuilder {
public:
    TKbBuilder() : fKB(std::make_unique<DKnowledgeBase>()) {}
    DKnowledgeBase& KB() { return *fKB; }
    DSimpleVarNode* Data(const QString& aName);
    // A goal whose OR network holds each topic with its weight.
    DBossNode* Goal(const QString& aName, const QList<QPair<DBossNode*, double>>& aTopics);
    QByteArray Compressed() { return CompressedKb(*fKB); }

private:
    std::unique_ptr<DKnowledgeBase> fKB;
};

class TAppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the application object over the content built so far.
    DKalvorinApp& Open();
    void Close() { fApp.reset(); }
    QString ContentFile() const { return fContentDir.File(QStringLiteral("kvapp.dat")); }
    // The user database through the sqlite3 command line.
    QString UserDb(const QString& aSql) const;
    // The messages of the event log, "event|message" per row, in order.
    QStringList LogRows() const;

    TTempUserFolders fFolders;
    TTempDir fContentDir;
    std::unique_ptr<TContentBuilder> fContent;
    std::unique_ptr<DKalvorinApp> fApp;
    QStringList fMessages;

private:
    TKvMessageBox::THandler fPreviousHandler;
};

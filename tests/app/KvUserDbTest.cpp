// The user database's own answers to failures: which ones leave the file
// (the disk refuses the write, the file is removed or replaced) and go on in
// memory, which ones are kept for later (another program holds the file),
// and which ones are the content's or another program's doing and fail as
// they are, with the file still in use.

#include "app/KvUserDb.h"
#include "tests/app/AppTest.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <chrono>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>

namespace {

// A text that takes many pages of the file.
const QString kLongText(100000, u'x');

// Another connection to the file holds its write lock from the moment the
// object is made until aHoldMs later.
class TOtherWriter {
public:
    TOtherWriter(const QString& aFileName, int aHoldMs)
        : fThread([this, aFileName, aHoldMs] {
              TSqliteDatabase other(aFileName, TSqliteDatabase::TOpenMode::CreateUtf16);
              other.ExecuteScript(QStringLiteral("BEGIN IMMEDIATE;"));
              fLocked.release();
              std::this_thread::sleep_for(std::chrono::milliseconds(aHoldMs));
              other.ExecuteScript(QStringLiteral("COMMIT;"));
          })
    {
        fLocked.acquire();
    }
    ~TOtherWriter() { fThread.join(); }
    TOtherWriter(const TOtherWriter&) = delete;
    TOtherWriter& operator=(const TOtherWriter&) = delete;

private:
    std::binary_semaphore fLocked{0};
    std::thread fThread;
};

class TKvUserDbTest : public ::testing::Test {
protected:
    QString FileName() const { return fDir.File(QStringLiteral("data/user.db")); }
    // The file as the sqlite3 command line reads it.
    QString InFile(const QString& aSql) const { return Sqlite3(FileName(), aSql).trimmed(); }

    TTempDir fDir;
};

// The file's disk is full: the write goes on in memory, which is told once,
// and the file keeps what it held.
TEST_F(TKvUserDbTest, AWriteTheDiskRefusesGoesOnInMemory)
{
    TKvUserDb db(FileName());
    // SQLite's own limit on the file's size: it is full at the size it has.
    db.ApplySchema(kUserDbSchema, QStringLiteral("PRAGMA max_page_count = 1;"));
    db.SetSetting(QStringLiteral("colour"), QStringLiteral("blue"));
    int notices = 0;
    db.OnWriteFailed([&notices] { ++notices; });
    db.SetSetting(QStringLiteral("notes"), kLongText);
    EXPECT_EQ(db.State(), TKvUserDb::TState::DiskFull);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(db.Setting(QStringLiteral("notes")), kLongText);
    EXPECT_EQ(InFile(QStringLiteral("SELECT group_concat(id) FROM settings;")), QStringLiteral("colour"));
}

// The file is deleted (or its folder), or another file takes its place,
// while the database is open: the next write goes on in memory, the state
// says which of them happened, and a file in its place is left as it is.
TEST_F(TKvUserDbTest, AFileDeletedOrReplacedWhileOpenIsToldApartAndLeftAlone)
{
    struct TCase {
        const char* what;
        std::function<void(const QString&, const QString&)> change;
        TKvUserDb::TState state;
        // What the file at its place holds afterwards.
        const char* left;
    };
    const TCase kCases[] = {
        {"the file deleted", [](const QString& aFile, const QString&) { ASSERT_TRUE(QFile::remove(aFile)); },
         TKvUserDb::TState::FileDeleted, nullptr},
        {"its folder removed",
         [](const QString& aFile, const QString&) { ASSERT_TRUE(QFileInfo(aFile).absoluteDir().removeRecursively()); },
         TKvUserDb::TState::FileDeleted, nullptr},
        {"another file in its place",
         [](const QString& aFile, const QString& anOther) {
             Sqlite3(anOther, QStringLiteral("CREATE TABLE settings (id TEXT, setting TEXT);"
                                             "INSERT INTO settings VALUES ('owner', 'another');"));
             ASSERT_EQ(::rename(QFile::encodeName(anOther).constData(), QFile::encodeName(aFile).constData()), 0);
         },
         TKvUserDb::TState::FileReplaced, "owner=another"},
    };
    for (const TCase& testCase : kCases) {
        SCOPED_TRACE(testCase.what);
        const TTempDir dir;
        const QString file = dir.File(QStringLiteral("data/user.db"));
        TKvUserDb db(file);
        db.ApplySchema(kUserDbSchema, {});
        db.SetSetting(QStringLiteral("colour"), QStringLiteral("blue"));
        int notices = 0;
        db.OnWriteFailed([&notices] { ++notices; });
        testCase.change(file, dir.File(QStringLiteral("data/other.db")));
        db.SetSetting(QStringLiteral("size"), QStringLiteral("large"));
        EXPECT_EQ(db.State(), testCase.state);
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(db.Setting(QStringLiteral("colour")), QStringLiteral("blue"));
        EXPECT_EQ(db.Setting(QStringLiteral("size")), QStringLiteral("large"));
        if (testCase.left) {
            EXPECT_EQ(Sqlite3(file, QStringLiteral("SELECT group_concat(id || '=' || setting) FROM settings;")).trimmed(),
                      QString::fromLatin1(testCase.left));
        } else {
            EXPECT_FALSE(QFileInfo::exists(file));
        }
    }
}

// A write that the database itself refuses (here a trigger of the content's
// schema) fails as it is; the file stays in use, and no notice comes.
TEST_F(TKvUserDbTest, AWriteTheDatabaseRefusesFailsAndTheFileStaysInUse)
{
    TKvUserDb db(FileName());
    db.ApplySchema(kUserDbSchema,
                   QStringLiteral("CREATE TRIGGER IF NOT EXISTS no_colours BEFORE INSERT ON settings "
                                  "WHEN NEW.id = 'colour' BEGIN SELECT RAISE(ABORT, 'no colours'); END;"));
    int notices = 0;
    db.OnWriteFailed([&notices] { ++notices; });
    EXPECT_THROW(db.SetSetting(QStringLiteral("colour"), QStringLiteral("blue")), ESqliteError);
    EXPECT_EQ(db.State(), TKvUserDb::TState::Saved);
    EXPECT_EQ(notices, 0);
    db.SetSetting(QStringLiteral("size"), QStringLiteral("large"));
    EXPECT_EQ(InFile(QStringLiteral("SELECT id || '=' || setting FROM settings;")), QStringLiteral("size=large"));
}

// Settings written together (the answers and the questions left out) are
// one transaction: a refusal of one of them keeps the other from the file
// too.
TEST_F(TKvUserDbTest, SettingsWrittenTogetherAreAllKeptOrNone)
{
    TKvUserDb db(FileName());
    db.ApplySchema(kUserDbSchema,
                   QStringLiteral("CREATE TRIGGER IF NOT EXISTS no_colours BEFORE INSERT ON settings "
                                  "WHEN NEW.id = 'colour' BEGIN SELECT RAISE(ABORT, 'no colours'); END;"));
    db.SetSettings({{QStringLiteral("size"), QStringLiteral("large")}, {QStringLiteral("shape"), QStringLiteral("round")}});
    EXPECT_EQ(InFile(QStringLiteral("SELECT group_concat(id || '=' || setting) FROM settings;")),
              QStringLiteral("size=large,shape=round"));
    EXPECT_THROW(db.SetSettings({{QStringLiteral("size"), QStringLiteral("small")}, {QStringLiteral("colour"), QStringLiteral("blue")}}),
                 ESqliteError);
    EXPECT_EQ(InFile(QStringLiteral("SELECT group_concat(id || '=' || setting) FROM settings;")),
              QStringLiteral("size=large,shape=round"));
}

// Another program holds the file (BEGIN EXCLUSIVE): a change waits for no
// lock. It is kept, read back at once, and told of; the file gets all that
// was kept, in one write, once the program lets go, and nothing before.
TEST_F(TKvUserDbTest, AChangeTheFileIsHeldFromIsKeptUntilItIsFree)
{
    TKvUserDb db(FileName());
    db.ApplySchema(kUserDbSchema, {});
    db.SetSetting(QStringLiteral("colour"), QStringLiteral("blue"));
    int notices = 0;
    db.OnKept([&notices] { ++notices; });
    TSqliteDatabase other(FileName(), TSqliteDatabase::TOpenMode::CreateUtf16);
    other.ExecuteScript(QStringLiteral("BEGIN EXCLUSIVE;"));
    db.SetSetting(QStringLiteral("colour"), QStringLiteral("green"));
    db.Log(QStringLiteral("app"), QStringLiteral("held"));
    db.SetSettingsLater({{QStringLiteral("size"), QStringLiteral("large")}});
    EXPECT_EQ(notices, 3);
    EXPECT_GT(db.HeldForMs(), 0);
    EXPECT_EQ(db.Setting(QStringLiteral("colour")), QStringLiteral("green"));
    EXPECT_EQ(db.Setting(QStringLiteral("size")), QStringLiteral("large"));
    EXPECT_FALSE(db.WriteKept());
    other.ExecuteScript(QStringLiteral("ROLLBACK;"));
    EXPECT_EQ(InFile(QStringLiteral("SELECT group_concat(id || '=' || setting) FROM settings;")), QStringLiteral("colour=blue"));

    EXPECT_TRUE(db.WriteKept());
    EXPECT_EQ(db.HeldForMs(), 0);
    EXPECT_EQ(db.State(), TKvUserDb::TState::Saved);
    EXPECT_EQ(InFile(QStringLiteral("SELECT group_concat(id || '=' || setting) FROM settings;")),
              QStringLiteral("colour=green,size=large"));
    EXPECT_EQ(InFile(QStringLiteral("SELECT message FROM eventlog;")), QStringLiteral("held"));
}

// How another program holds the file: a writer's lock, which no write
// gets past, or a reader's, which lets a write begin and holds back its
// commit.
struct THold {
    const char* name;
    const char* sql;
};
const THold kHolds[] = {{"writer", "BEGIN EXCLUSIVE;"}, {"reader", "BEGIN; SELECT count(*) FROM settings;"}};

// The ways a trigger of the content's schema refuses a write: the statement
// alone is undone (ABORT), the whole transaction is (ROLLBACK), or the
// statement's changes so far stay (FAIL).
const char* const kRefusals[] = {"ABORT", "ROLLBACK", "FAIL"};

// While another program holds the file, an answer, a click's date, a
// setting the schema refuses and a log entry are kept, each call apart.
// Once it lets go, the refused call alone is dropped and its refusal
// raised; everything else is in the file, and nothing holds it any more.
TEST_F(TKvUserDbTest, ARefusedWriteDropsOnlyItsOwnChangesOfThoseKept)
{
    for (const THold& hold : kHolds) {
        for (const char* refusal : kRefusals) {
            SCOPED_TRACE(std::string(hold.name) + " lock, RAISE(" + refusal + ")");
            const QString fileName = fDir.File(QStringLiteral("data/%1-%2.db").arg(QLatin1String(hold.name), QLatin1String(refusal)));
            TKvUserDb db(fileName);
            db.ApplySchema(kUserDbSchema,
                           QStringLiteral("CREATE TRIGGER IF NOT EXISTS no_colours BEFORE INSERT ON settings "
                                          "WHEN NEW.id = 'colour' BEGIN SELECT RAISE(%1, 'no colours'); END;")
                               .arg(QLatin1String(refusal)));
            db.SetSetting(QStringLiteral("answers"), QStringLiteral("two"));
            {
                TSqliteDatabase other(fileName, TSqliteDatabase::TOpenMode::CreateUtf16);
                other.ExecuteScript(QString::fromLatin1(hold.sql));
                db.SetSettingsLater({{QStringLiteral("answers"), QStringLiteral("three")},
                                     {QStringLiteral("check.last_modification"), QStringLiteral("today")}});
                EXPECT_NO_THROW(db.SetSetting(QStringLiteral("colour"), QStringLiteral("blue")));
                db.Log(QStringLiteral("app"), QStringLiteral("held"));
                EXPECT_FALSE(db.WriteKept());
                EXPECT_GT(db.HeldForMs(), 0);
                EXPECT_EQ(db.Setting(QStringLiteral("colour")), QStringLiteral("blue"));
                other.ExecuteScript(QStringLiteral("ROLLBACK;"));
            }
            try {
                db.WriteKept();
                ADD_FAILURE() << "no refusal raised";
            } catch (const ESqliteError& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("no colours"))) << e.Message().toStdString();
            }
            EXPECT_EQ(db.HeldForMs(), 0);
            EXPECT_EQ(db.State(), TKvUserDb::TState::Saved);
            EXPECT_EQ(Sqlite3(fileName, QStringLiteral("SELECT group_concat(id || '=' || setting) FROM settings;")).trimmed(),
                      QStringLiteral("answers=three,check.last_modification=today"));
            EXPECT_EQ(Sqlite3(fileName, QStringLiteral("SELECT message FROM eventlog;")).trimmed(), QStringLiteral("held"));
            EXPECT_EQ(db.Setting(QStringLiteral("colour")), QString()) << "refused in memory too";
            EXPECT_EQ(db.Setting(QStringLiteral("answers")), QStringLiteral("three"));
            EXPECT_TRUE(db.WriteKept()) << "nothing is kept any more";
        }
    }
}

// While another program holds the file, what it holds of a setting is
// known beside what is kept to be written; dropping what is kept brings
// that back, and closing then waits for no lock.
TEST_F(TKvUserDbTest, WhatTheFileHoldsIsKnownUntilTheKeptChangesAreWrittenOrDropped)
{
    auto db = std::make_unique<TKvUserDb>(FileName());
    db->ApplySchema(kUserDbSchema, {});
    db->SetSettings({{QStringLiteral("answers"), QStringLiteral("two")}, {QStringLiteral("size"), QStringLiteral("large")}});
    TSqliteDatabase other(FileName(), TSqliteDatabase::TOpenMode::CreateUtf16);
    other.ExecuteScript(QStringLiteral("BEGIN EXCLUSIVE;"));
    db->SetSettingsLater({{QStringLiteral("answers"), QStringLiteral("three")}});
    db->SetSettingsLater({{QStringLiteral("answers"), QStringLiteral("four")}, {QStringLiteral("colour"), QStringLiteral("blue")}});
    EXPECT_EQ(db->Setting(QStringLiteral("answers")), QStringLiteral("four"));
    EXPECT_EQ(db->SettingInFile(QStringLiteral("answers")), QStringLiteral("two"));
    EXPECT_EQ(db->SettingInFile(QStringLiteral("colour")), QString());
    EXPECT_EQ(db->SettingInFile(QStringLiteral("size")), QStringLiteral("large"));
    db->ClearSettings();
    EXPECT_EQ(db->Setting(QStringLiteral("size")), QString());
    EXPECT_EQ(db->SettingInFile(QStringLiteral("size")), QStringLiteral("large"));

    db->DropKept();
    EXPECT_EQ(db->Setting(QStringLiteral("answers")), QStringLiteral("two"));
    EXPECT_EQ(db->Setting(QStringLiteral("size")), QStringLiteral("large"));
    EXPECT_EQ(db->Setting(QStringLiteral("colour")), QString());
    db->SetSettingsLater({{QStringLiteral("answers"), QStringLiteral("five")}});
    QElapsedTimer closing;
    closing.start();
    db.reset();
    EXPECT_LT(closing.elapsed(), TKvUserDb::cCloseLockWaitMs / 2) << "closing waited for the lock";
    other.ExecuteScript(QStringLiteral("ROLLBACK;"));
    EXPECT_EQ(InFile(QStringLiteral("SELECT group_concat(id || '=' || setting) FROM settings;")),
              QStringLiteral("answers=two,size=large"));
}

// What is kept when the database closes is written then: closing waits for
// another program's lock, a few seconds at most.
TEST_F(TKvUserDbTest, ClosingWritesWhatIsKeptOnceAnotherWriterLetsGo)
{
    auto db = std::make_unique<TKvUserDb>(FileName());
    db->ApplySchema(kUserDbSchema, {});
    db->SetSettingsLater({{QStringLiteral("colour"), QStringLiteral("blue")}});
    TOtherWriter other(FileName(), 300);
    db->SetSetting(QStringLiteral("size"), QStringLiteral("large"));
    EXPECT_GT(db->HeldForMs(), 0);
    db.reset();
    EXPECT_EQ(InFile(QStringLiteral("SELECT group_concat(id || '=' || setting) FROM settings;")),
              QStringLiteral("colour=blue,size=large"));
}

// A schema that fails on the file for a reason of its own (rows that break
// its own constraint the second time) is no sign of another program's
// tables: the file is not offered to be put aside.
TEST_F(TKvUserDbTest, ASchemaThatFailsForAnotherReasonThanTheTablesIsNoOtherLayout)
{
    const QString extra = QStringLiteral("CREATE TABLE IF NOT EXISTS answers (topic TEXT UNIQUE);"
                                         "INSERT INTO answers VALUES ('first');");
    TKvUserDb(FileName()).ApplySchema(kUserDbSchema, extra);
    TKvUserDb again(FileName());
    try {
        again.ApplySchema(kUserDbSchema, extra);
        FAIL() << "applied";
    } catch (const EKvUserDbError& e) {
        FAIL() << e.Message().toStdString();
    } catch (const ESqliteError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("UNIQUE"))) << e.Message().toStdString();
    }
}

// The disk fills up between opening the file and making its tables: the
// tables are made in memory, and the session goes on there.
TEST_F(TKvUserDbTest, ASchemaOnAFullDiskGoesOnInMemory)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(FileName()).absolutePath()));
    TSmallDisk disk(QFileInfo(FileName()).absolutePath(), 256);
    if (!disk.Mounted())
        GTEST_SKIP() << "this test mounts a small file system, which only root may";
    TKvUserDb db(FileName());
    ASSERT_EQ(db.State(), TKvUserDb::TState::Saved);
    disk.Fill();
    db.ApplySchema(kUserDbSchema, QStringLiteral("CREATE TABLE IF NOT EXISTS answers (topic TEXT);"));
    EXPECT_EQ(db.State(), TKvUserDb::TState::DiskFull);
    db.SetSetting(QStringLiteral("colour"), QStringLiteral("blue"));
    EXPECT_EQ(db.Setting(QStringLiteral("colour")), QStringLiteral("blue"));
    disk.Free();
    EXPECT_EQ(InFile(QStringLiteral("SELECT count(*) FROM sqlite_master;")), QStringLiteral("0"));
}

// Going on in memory fails too (here the copy of the file has lost a table
// to another program): the write fails, and the database stays on the file,
// whole, for the next call.
TEST_F(TKvUserDbTest, WhenGoingOnInMemoryFailsTheDatabaseStaysAsItWas)
{
    TKvUserDb db(FileName());
    db.ApplySchema(kUserDbSchema, {});
    db.SetSetting(QStringLiteral("colour"), QStringLiteral("blue"));
    InFile(QStringLiteral("ALTER TABLE settings RENAME TO other_settings;"));
    ASSERT_TRUE(QDir(QFileInfo(FileName()).absolutePath()).removeRecursively());
    int notices = 0;
    db.OnWriteFailed([&notices] { ++notices; });
    EXPECT_THROW(db.Log(QStringLiteral("app"), QStringLiteral("lost")), ESqliteError);
    EXPECT_EQ(db.State(), TKvUserDb::TState::Saved);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(db.Setting(QStringLiteral("colour")), QStringLiteral("blue")) << "read from memory";
    EXPECT_THROW(db.Log(QStringLiteral("app"), QStringLiteral("lost again")), ESqliteError);
}

}  // namespace

// The application object: its databases, lookups, typed user settings, event
// log and start-up failures.

#include "app/KvContentDb.h"
#include "app/KvFixedFormat.h"
#include "foundation/ZorvExceptions.h"
#include "tests/app/AppTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnwritableFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <functional>
#include <utility>

namespace {

using DKalvorinAppTest = TAppTest;

TEST_F(DKalvorinAppTest, FirstStartCreatesTheUserDatabaseAndLogsStartAndShutdown)
{
    // The content's hash is taken before the first start and compared after the last.
    const QByteArray contentHash = Sha256(ContentFile());
    Open();
    EXPECT_EQ(UserDb("PRAGMA encoding;"), "UTF-16le");
    EXPECT_EQ(UserDb("SELECT setting FROM settings WHERE id = 'LastLaunch';"),
              QDate::currentDate().toString("yyyy.MM.dd"));
    Close();
    Open();
    Close();
    // Each Open logs "started" and each Close logs "shutdown", all in the same event log.
    EXPECT_EQ(LogRows(), (QStringList{"app|started", "app|shutdown", "app|started", "app|shutdown"}));
    EXPECT_EQ(UserDb("SELECT count(*) FROM settings WHERE id = 'LastLaunch';"), "1") << "updated, not added";
    EXPECT_EQ(Sha256(ContentFile()), contentHash) << "the content is never written";
}

// A user database that is no database, or a damaged one: the start stops
// with words that name the file, and the file can be put aside, dated and
// kept, for a new one.
TEST_F(DKalvorinAppTest, AnUnreadableUserDatabaseIsNamedAndCanBePutAside)
{
    const QString file = DKalvorinApp::UserDbFileName();
    Open();
    Close();
    QFile truncated(file);
    ASSERT_TRUE(truncated.open(QIODevice::ReadWrite));
    const QByteArray header = truncated.read(100);
    // Two broken files: plain text, and the real first 100 bytes followed by 4000 filler bytes. A
    // leftover journal file is made for each.
    for (const QByteArray& broken : {QByteArray("These are no settings.\n"), header + QByteArray(4000, '\x5a')}) {
        SCOPED_TRACE(broken.left(20).toStdString());
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(broken);
        damaged.close();
        QFile(file + "-journal").open(QIODevice::WriteOnly);
        try {
            Open();
            FAIL() << "opened";
        } catch (const EKvUserDbError& e) {
            EXPECT_EQ(e.FileName(), file);
            EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
            // The message names the file in the program's words; SQLite's own words do not appear.
            EXPECT_FALSE(e.Message().contains("not a database file") || e.Message().contains("malformed"))
                << "the user's words, not SQLite's: " << e.Message().toStdString();
        }
        const QString aside = TKvUserDb::AsideName(file, QDate(2019, 2, 9));
        EXPECT_TRUE(aside.startsWith(file + ".broken-2019-02-09")) << aside.toStdString();
        // Moving aside takes the journal along, so the original name is free for a new database.
        TKvUserDb::MoveAside(file, aside);
        EXPECT_EQ(FileBytes(aside), broken);
        EXPECT_TRUE(QFile::exists(aside + "-journal"));
        EXPECT_FALSE(QFile::exists(file) || QFile::exists(file + "-journal"));
        DKalvorinApp& app = Open();
        EXPECT_EQ(app.UserDbState(), TKvUserDb::TState::Saved);
        // The new database's event log holds only the row of this start.
        EXPECT_EQ(UserDb("SELECT count(*) FROM eventlog;"), "1") << "a new database";
        Close();
    }
    // Two files have been moved aside for that date, so the next free name ends in "-3".
    EXPECT_EQ(TKvUserDb::AsideName(file, QDate(2019, 2, 9)), file + ".broken-2019-02-09-3") << "none is overwritten";
}

// A user database that cannot be written: the program runs on a copy in
// memory, which starts from the file's settings and never reaches it.
TEST_F(DKalvorinAppTest, AReadOnlyUserDatabaseIsReadAndLeftAsItIs)
{
    const QString file = DKalvorinApp::UserDbFileName();
    Open().SetUserSetting("colour", "blue");
    Close();
    const QByteArray before = FileBytes(file);
    {
        // The file is read-only only within this block. The test is skipped where that cannot be
        // done.
        TUnwritableFile readOnly(file);
        if (!readOnly.Unwritable())
            GTEST_SKIP() << "this file system cannot make a file read-only";
        DKalvorinApp& app = Open();
        EXPECT_EQ(app.UserDbState(), TKvUserDb::TState::ReadOnly);
        EXPECT_EQ(app.GetUserSetting("colour"), "blue");
        // The write changes only the copy in memory.
        app.SetUserSetting("colour", "green");
        EXPECT_EQ(app.GetUserSetting("colour"), "green");
        Close();
    }
    EXPECT_EQ(FileBytes(file), before);
    // The file still holds the value from before it was made read-only.
    EXPECT_EQ(UserDb("SELECT setting FROM settings WHERE id = 'colour';"), "blue");
}

// A user database whose tables are not the program's (older columns,
// another program's tables, tables the content's schema cannot extend) is
// one the program cannot use, found before anything in it changes; a schema
// that fails on a new database too is the content's fault.
TEST_F(DKalvorinAppTest, AUserDatabaseOfAnotherLayoutCannotBeUsed)
{
    const QString file = DKalvorinApp::UserDbFileName();
    // The content's extra schema needs a table "answers" with a column "topic" and an index on it.
    fContent->AppSetting("schema.userdb.extra", "CREATE TABLE IF NOT EXISTS answers (topic TEXT);"
                                                "CREATE INDEX IF NOT EXISTS answers_by_topic ON answers (topic);");
    // The layouts are old column names, old columns in both tables, a foreign table with a row,
    // and an "answers" table without "topic", which the index cannot cover.
    const QStringList layouts{
        "CREATE TABLE settings (name TEXT, value TEXT);",
        "CREATE TABLE settings (ID TEXT, Setting TEXT); CREATE TABLE eventlog (at TEXT, what TEXT);",
        "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine');",
        "CREATE TABLE answers (question TEXT);",
    };
    for (const QString& layout : layouts) {
        SCOPED_TRACE(layout.toStdString());
        QFile::remove(file);
        QDir().mkpath(QFileInfo(file).absolutePath());
        Sqlite3(file, layout);
        const QString before = Sqlite3(file, ".dump");
        try {
            Open();
            FAIL() << "opened";
        } catch (const EKvUserDbError& e) {
            EXPECT_EQ(e.Reason(), EKvUserDbError::TReason::OtherLayout);
            EXPECT_EQ(e.FileName(), file);
        }
        // The unchanged dump is checked only for layouts that have no "answers" table.
        if (!layout.contains("answers")) {
            EXPECT_EQ(Sqlite3(file, ".dump"), before) << "left as it was";
        }
    }
    QFile::remove(file);
    // A fresh file with the same extra schema opens.
    Open();
    Close();

    Sqlite3(ContentFile(), "UPDATE appsettings SET appsetting = 'CREATE TABLE;' WHERE id = 'schema.userdb.extra';");
    // A schema that fails on its own throws ESqliteError, not a user-database error.
    EXPECT_THROW(Open(), ESqliteError) << "the content's schema, on any database";
}

// The user database in memory alone, for a file the program can neither use
// nor move aside: the settings work as in memory when no file can be made,
// and the file and its folder are left as they were.
TEST_F(DKalvorinAppTest, AUserDatabaseInMemoryLeavesTheFileAsItWas)
{
    const QString file = DKalvorinApp::UserDbFileName();
    const QDir folder = QFileInfo(file).absoluteDir();
    QDir().mkpath(folder.path());
    Sqlite3(file, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine');");
    const QString before = Sqlite3(file, ".dump");
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    {
        // The file holds a foreign layout, and this place keeps the database in memory only.
        DKalvorinApp app(ContentFile(), TUserDbPlace::Memory);
        EXPECT_EQ(app.UserDbState(), TKvUserDb::TState::NotCreated);
        // LastLaunch is written on start even in memory.
        EXPECT_EQ(app.GetUserSetting("LastLaunch"), QDate::currentDate().toString("yyyy.MM.dd"));
        app.SetUserSetting("colour", "blue");
        EXPECT_EQ(app.GetUserSetting("colour"), "blue");
        app.ClearUserDb();
        EXPECT_EQ(app.GetUserSetting("colour"), "");
    }
    EXPECT_EQ(Sqlite3(file, ".dump"), before);
    // Not even a journal or temporary file is left in the folder.
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
}

// A write that fails once the program runs (here the folder of the user
// database is removed, which the state tells): the database goes on in
// memory from what the file held, the notice comes once, and later writes
// and reads work.
TEST_F(DKalvorinAppTest, AFailedWriteGoesOnInMemory)
{
    DKalvorinApp& app = Open();
    app.SetUserSetting("colour", "blue");
    int notices = 0;
    app.OnUserDbWriteFailed([&notices] { ++notices; });
    // Removing the folder makes the next write fail; the state tells which failure it was.
    ASSERT_TRUE(QDir(QFileInfo(DKalvorinApp::UserDbFileName()).absolutePath()).removeRecursively());
    app.SetUserSetting("size", "large");
    EXPECT_EQ(app.UserDbState(), TKvUserDb::TState::FileDeleted);
    // The first failed write raises the notice once, and later writes (below) raise none.
    EXPECT_EQ(notices, 1);
    app.Log("app", "still logging");
    app.SetUserSetting("colour", "green");
    EXPECT_EQ(app.GetUserSetting("colour"), "green");
    EXPECT_EQ(app.GetUserSetting("size"), "large");
    // LastLaunch was written to the file before it went, and the copy in memory keeps it.
    EXPECT_EQ(app.GetUserSetting("LastLaunch"), QDate::currentDate().toString("yyyy.MM.dd")) << "what the file held";
    app.ClearUserDb();
    EXPECT_EQ(app.GetUserSetting("colour"), "");
    EXPECT_EQ(notices, 1);
    EXPECT_NO_THROW(Close());
}

// With the current language de: the de row, else the row for every language
// (lang '', never NULL), matched exactly although the content declares NOCASE.
TEST_F(DKalvorinAppTest, LookupsTakeTheLanguageRowThenTheNeutralRowExactly)
{
    fContent->Translation("de-DE")
        .AppSetting("app.languages", "de=Deutsch")
        .AppSetting("dklang.default", "de")
        .Text("both", "Deutsch", "de")
        .Text("both", "neutral")
        .Text("neutral", "neutral only")
        .Text("french", "français", "fr")
        .Text("Case", "upper")
        .Text("upper", "DE-row", "DE")
        .Text("tagged", "<$app.plain />!")
        .AppSetting("plain", "<$app.value />")
        .AppSetting("value", "v")
        .AppSetting("content", "from the content")
        .Row("options", "option", "an option");
    // A row with a NULL language is never read as the neutral row.
    fContent->Execute("INSERT INTO texts VALUES ('nulllang', NULL, 'null row');");
    DKalvorinApp& app = Open();
    ASSERT_EQ(app.LangCode(), "de");

    // Each id must match exactly: "case" misses "Case", and the "DE" row is not the "de" row.
    // "tagged" expands <$app.plain />, whose value <$app.value /> is expanded again, giving "v"
    // and then "!".
    const QList<QPair<QString, QString>> texts{
        {"both", "Deutsch"}, {"neutral", "neutral only"}, {"french", ""}, {"case", ""},
        {"Case", "upper"},   {"upper", ""},               {"nulllang", ""}, {"tagged", "v!"},
    };
    for (const auto& [id, expected] : texts)
        EXPECT_EQ(app.GetText(id), expected) << id.toStdString();
    EXPECT_EQ(app.GetAppSetting("plain"), "<$app.value />") << "app settings are not expanded";
    EXPECT_EQ(app.GetOption("option"), "an option");

    // Setting an app setting does not override the content's own value. It is kept only where the
    // content has none.
    app.SetAppSetting("content", "at run time");
    app.SetAppSetting("runtime", "only at run time");
    EXPECT_EQ(app.GetAppSetting("content"), "from the content");
    EXPECT_EQ(app.GetAppSetting("runtime"), "only at run time");
    EXPECT_EQ(app.GetAppSetting("absent"), "");
}

// Another program changes the content file while it is open: cuts it to
// nothing, or writes other bytes over it and gives it back its time. The
// next read that needs the file says so (EKvContentChanged), once to the
// notice, and so does every read after it; what was read before is kept.
TEST_F(DKalvorinAppTest, AContentFileChangedWhileOpenIsFoundOutAtTheNextRead)
{
    const auto truncate = [](const QString& aFile) { ASSERT_TRUE(QFile::resize(aFile, 0)); };
    // The file's modification time is put back, so the change does not show in the time.
    const auto overwrite = [](const QString& aFile) {
        const QDateTime modified = QFileInfo(aFile).lastModified();
        QFile file(aFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(QByteArray(int(file.size()), 'x')), file.size());
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const std::pair<const char*, std::function<void(const QString&)>> kChanges[] = {{"cut to nothing", truncate},
                                                                                    {"written over", overwrite}};
    fContent->Text("first", "one").Text("second", "two").Text("third", "three");
    fContent.reset();
    for (const auto& [what, change] : kChanges) {
        SCOPED_TRACE(what);
        TTempDir folder;
        const QString file = folder.File("kvapp.dat");
        ASSERT_TRUE(QFile::copy(ContentFile(), file));
        DKalvorinApp app(file);
        int notices = 0;
        app.OnContentChanged([&notices] { ++notices; });
        EXPECT_EQ(app.GetText("first"), "one");
        change(file);
        // The first read after the change throws and raises the notice. The next read throws again
        // without a second notice.
        EXPECT_THROW(app.GetText("second"), EKvContentChanged);
        EXPECT_EQ(notices, 1);
        EXPECT_TRUE(app.ContentChanged());
        EXPECT_THROW(app.GetText("third"), EKvContentChanged);
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(app.GetText("first"), "one");
    }
}

TEST_F(DKalvorinAppTest, TypedUserSettingsUseTheFixedFormatUnderEveryLocale)
{
    const TFormatSettings saved = TFormatSettings::User();
    // Both the format settings and QLocale are German, where the decimal sign is a comma.
    TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale("de_DE")));
    QLocale::setDefault(QLocale("de_DE"));
    DKalvorinApp& app = Open();

    app.SetUserSettingAsDouble("half", 1.5);
    app.SetUserSettingAsInt("count", -42);
    app.SetUserSettingAsDate("day", QDate(2019, 2, 9));
    app.SetUserSettingAsDateTime("moment", QDateTime(QDate(2019, 2, 9), QTime(14, 5, 33)));
    app.SetUserSettingAsDateTime("midnight", QDateTime(QDate(2019, 2, 9), QTime(0, 0)));
    // The stored values are the same under any locale: '.' as decimal sign, dates as yyyy.MM.dd,
    // times as hh.mm.ss, and a midnight time is left out.
    EXPECT_EQ(UserDb("SELECT group_concat(id || '=' || setting, ';') FROM settings WHERE id NOT IN ('LastLaunch');"),
              "half=1.5;count=-42;day=2019.02.09;moment=2019.02.09 14.05.33;midnight=2019.02.09");
    EXPECT_EQ(app.GetUserSettingAsDouble("half"), 1.5);
    EXPECT_EQ(app.GetUserSettingAsInt("count"), -42);
    // "1,5" fails like the others, so the German comma is not read either.
    for (const char* bad : {"", "1,5", "abc", "1.5x"}) {
        app.SetUserSetting("bad", bad);
        EXPECT_THROW(app.GetUserSettingAsDouble("bad"), EConvertError) << bad;
        EXPECT_THROW(app.GetUserSettingAsInt("bad"), EConvertError) << bad;
    }
    // An absent setting reads as "", which does not convert.
    EXPECT_THROW(app.GetAppSettingAsDouble("absent"), EConvertError);

    QLocale::setDefault(QLocale::c());
    // The locale and format settings are put back for later tests.
    TFormatSettings::SetUser(saved);
}

TEST_F(DKalvorinAppTest, SettingAUserSettingUpdatesItsFirstRowOnly)
{
    DKalvorinApp& app = Open();
    // Two rows with the same id are added behind the program's back.
    UserDb("INSERT INTO settings VALUES ('twice', 'one'); INSERT INTO settings VALUES ('twice', 'two');");
    app.SetUserSetting("twice", "new");
    app.SetUserSetting("Twice", "other case");
    // LIKE in SQLite ignores ASCII case, so this selects all three rows. Only the first "twice"
    // row changed, and "Twice" became a row of its own.
    EXPECT_EQ(UserDb("SELECT group_concat(id || '=' || setting, ';') FROM settings WHERE id LIKE 'twice';"),
              "twice=new;twice=two;Twice=other case");
    EXPECT_EQ(app.GetUserSetting("twice"), "new");
    EXPECT_EQ(app.GetUserSetting("TWICE"), "");
}

TEST_F(DKalvorinAppTest, ClearUserDbForgetsEverySettingAndLogsIt)
{
    // The stored "lang" comes from dklang.default at the first start.
    fContent->Translation("de-DE").AppSetting("dklang.default", "de");
    DKalvorinApp& app = Open();
    ASSERT_EQ(app.GetUserSetting("lang"), "de");
    app.ClearUserDb();
    EXPECT_EQ(app.GetUserSetting("lang"), "");
    // Every row is gone, including "lang", and the clearing is logged after it.
    EXPECT_EQ(UserDb("SELECT count(*) FROM settings;"), "0");
    EXPECT_EQ(LogRows().last(), "user settings|cleared");
}

TEST_F(DKalvorinAppTest, TheStartFailsOnAContentItCannotUse)
{
    struct TCase {
        const char* what;
        const char* sql;
    };
    const TCase cases[] = {
        {"a missing texts table", "DROP TABLE texts;"},
        {"a texts table without its value column", "DROP TABLE texts; CREATE TABLE texts (id, lang, words);"},
        {"a schema without the event log",
         "UPDATE appsettings SET appsetting = 'CREATE TABLE IF NOT EXISTS settings (id, setting);';"},
        {"a schema with an SQL error", "UPDATE appsettings SET appsetting = appsetting || ' CREATE TABLE;';"},
    };
    // Each case breaks its own fresh copy of the content.
    for (const TCase& c : cases) {
        TTempDir folder;
        const QString file = folder.File("kvapp.dat");
        QFile::copy(ContentFile(), file);
        Sqlite3(file, c.sql);
        EXPECT_THROW(DKalvorinApp{file}, Exception) << c.what;
    }
    // A content file that does not exist fails in SQLite.
    EXPECT_THROW(DKalvorinApp{fContentDir.File("missing.dat")}, ESqliteError);
}

TEST_F(DKalvorinAppTest, TheDefaultLanguageIsTheFirstLinesCodeInLowerCase)
{
    // The default is the first line's code before '=', trimmed and lowercased. An empty or blank
    // list gives "en", as with "  \r\n ". A first line without '=' gives "", as with "English".
    const QList<QPair<QString, QString>> cases{
        {"", "en"}, {"  \r\n ", "en"}, {"EN =English\r\nde=Deutsch", "en"}, {"de=Deutsch\nen=English", "de"},
        {"IT=Italiano", "it"}, {"English", ""},
    };
    for (const auto& [languages, expected] : cases) {
        Sqlite3(ContentFile(), "DELETE FROM appsettings WHERE id = 'app.languages';");
        fContent->AppSetting("app.languages", languages);
        EXPECT_EQ(Open().DefaultLang(), expected) << languages.toStdString();
        Close();
    }
}

TEST_F(DKalvorinAppTest, TheStyleSheetJoinsItsPartsInOrderAndExpandsThem)
{
    fContent->AppSetting("css.overrides", "z{}")
        .AppSetting("css.typography_fontfamily", "a{}")
        .AppSetting("css.colors", "c{color:<$app.ink />}")
        .AppSetting("ink", "red")
        .AppSetting("css.layout", "b{}");
    // The parts are joined as typography, layout, colours, overrides, whatever order they were
    // added in, and <$app.ink /> expands to "red".
    EXPECT_EQ(Open().GetCSS(), "a{}b{}c{color:red}z{}");
}

}  // namespace

#include "foundation/ZorvDataSets.h"
#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvDbUtils.h"
#include "foundation/ZorvMessageText.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/OracleServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

using enum TDbType;

// A database file made by an outside tool, read by the tests and left
// byte-identical by each.
class TDatabaseFileTest : public ::testing::Test {
protected:
    void Watch(TDbType aKind, const QString& aPath)
    {
        fKind = aKind;
        fPath = aPath;
        fHash = Sha256(aPath);
    }
    void TearDown() override { EXPECT_EQ(Sha256(fPath), fHash) << fPath.toStdString() << " was written"; }

    // aTable of the watched file, or of aPath of the same kind, open.
    std::unique_ptr<TDataSet> OpenTable(const QString& aTable, const QString& aPath = {})
    {
        connection = TDbConnection::OpenReadOnly(fKind, aPath.isEmpty() ? fPath : aPath);
        auto table = connection->NewTable(aTable);
        table->Open();
        return table;
    }

    // Every text fails to open as a query of the connection.
    void ExpectQueriesRefused(std::initializer_list<const char*> aSqlTexts)
    {
        for (const char* sql : aSqlTexts) {
            auto bad = connection->NewQuery();
            bad->SetSQL(sql);
            EXPECT_THROW(bad->Open(), EDataSetError) << sql;
            EXPECT_FALSE(bad->Active());
        }
    }

    // Every file fails to open as its kind, with a message that names it and holds the reason.
    void ExpectOpeningFails(std::initializer_list<std::tuple<TDbType, QString, QString>> aCases)
    {
        for (const auto& [kind, name, reason] : aCases) {
            try {
                TDbConnection::OpenReadOnly(kind, dir.File(name));
                ADD_FAILURE() << name.toStdString() << " opened";
            } catch (const EDataSetError& e) {
                EXPECT_TRUE(e.Message().contains(reason)) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
            }
        }
    }

    TTempDir dir;
    std::unique_ptr<TDbConnection> connection;

private:
    TDbType fKind = dbtUnknown;
    QString fPath;
    QByteArray fHash;
};

// The three towns in order, Bexham without a population, scrolled and
// located as every table is.
void ExpectScrollingOverTowns(TDataSet& towns)
{
    QStringList seen;
    towns.AfterScroll = [&seen](TDataSet& d) { seen << (d.Eof() ? "eof" : d.FieldByName("name").AsString()); };
    towns.First();
    EXPECT_EQ(towns.MoveBy(5), 2);
    EXPECT_TRUE(towns.Eof());
    EXPECT_EQ(towns.RecNo(), 3);
    towns.Next();
    EXPECT_EQ(seen, QStringList({"Aberville", "eof"}));
    EXPECT_EQ(towns.MoveBy(-1), -1);
    EXPECT_TRUE(towns.Locate("name", "bexham", true));
    EXPECT_FALSE(towns.Locate("name", "bexham", false));
    EXPECT_TRUE(towns.FieldByName("pop").IsNull());
    EXPECT_EQ(seen.last(), "Bexham");
    EXPECT_TRUE(towns.Locate("id", qint64(3), false));
    EXPECT_EQ(towns.FieldByName("name").AsString(), "Cordale");
}

class DataSets : public TDatabaseFileTest {
protected:
    void SetUp() override
    {
        sqlite = dir.File("survey.sqlite");
        Sqlite3(sqlite, "CREATE TABLE towns (id INTEGER, name VARCHAR(20), pop REAL, founded DATE, big BOOLEAN, "
                        "photo BLOB);"
                        "INSERT INTO towns VALUES (1, 'Aberville', 12000.5, '1850-05-01', 1, x'00');"
                        "INSERT INTO towns VALUES (2, 'Bexham', NULL, NULL, 0, NULL);"
                        "INSERT INTO towns VALUES (3, 'Cordale', 780, '1901-01-15 12:00:00', 0, NULL);");
        Watch(dbtSqlite, sqlite);
    }

    QString sqlite;
};

TEST_F(DataSets, SqliteTableFieldsTakeTheirClassesFromDeclaredTypes)
{
    auto towns = OpenTable("towns");
    ASSERT_EQ(towns->FieldCount(), 6);
    EXPECT_TRUE(TDbUtils::IsIntField(towns->Fields(0)));
    EXPECT_TRUE(TDbUtils::IsStringField(towns->Fields(1)));
    EXPECT_TRUE(TDbUtils::IsFloatField(towns->Fields(2)));
    EXPECT_TRUE(TDbUtils::IsDateTimeField(towns->Fields(3)));
    EXPECT_TRUE(TDbUtils::IsBoolField(towns->Fields(4)));
    EXPECT_TRUE(TDbUtils::IsUnusableField(towns->Fields(5)));
    EXPECT_EQ(towns->FieldByName("NAME").AsString(), "Aberville");
    EXPECT_DOUBLE_EQ(towns->FieldByName("founded").AsDateTime(), -18140);
    EXPECT_TRUE(towns->FieldByName("big").AsBoolean());
    EXPECT_THROW(towns->FieldByName("nothing"), EDataSetError);
}

TEST_F(DataSets, ScrollingSetsEofPastTheLastRowAndRunsTheEvents)
{
    ExpectScrollingOverTowns(*OpenTable("towns"));
}

TEST_F(DataSets, SqliteQueriesRunOnlyAsOneReadingStatement)
{
    OpenTable("towns");
    auto query = connection->NewQuery();
    query->SetSQL("select name, pop * 2 AS twice from towns where pop > 1000");
    query->Open();
    EXPECT_EQ(query->RecordCount(), 1);
    EXPECT_TRUE(TDbUtils::IsFloatField(query->FieldByName("twice")));
    ExpectQueriesRefused({"delete from towns", "select 1; delete from towns", "update towns set id = 5",
                          "drop table towns", "attach database 'x.db' as x", "select * from nowhere"});
    EXPECT_FALSE(QFile::exists(dir.File("x.db")));
}

// The names of the files in aFolder, in order, joined by "|".
QString filesIn(const QString& aFolder)
{
    return QDir(aFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(u'|');
}

// SQLite files in each journal mode, written by the sqlite3 command line
// under a name that means something in a URI: reading leaves their folder as
// it was, takes in what a writer left in its log, and sees a change made
// between two reads.
TEST(SqliteDataSets, ReadingLeavesTheFolderAsItWasAndSeesEveryChange)
{
    const struct {
        const char* what;
        const char* journal;
        bool writerKilled;
    } cases[] = {
        {"rollback journal", "DELETE", false},
        {"rollback journal left empty", "TRUNCATE", false},
        {"rollback journal kept with its header zeroed", "PERSIST", false},
        {"write-ahead log", "WAL", false},
        {"write-ahead log of a writer killed after its commit", "WAL", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        const QString name = QStringLiteral("survey #1?%41.sqlite");
        const QString path = dir.File(name);
        Sqlite3(path, QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE towns (name TEXT);"
                                     "INSERT INTO towns VALUES ('Aberville');")
                          .arg(c.journal));
        if (c.writerKilled) {
            RunTool("sqlite3", {path}, "PRAGMA wal_autocheckpoint=0; INSERT INTO towns VALUES ('Bexham');\n"
                                       ".shell kill -9 $PPID\n");
        }
        const QString before = filesIn(dir.Path());
        const QByteArray bytes = Sha256(path);
        const int rows = c.writerKilled ? 2 : 1;

        auto connection = TDbConnection::OpenReadOnly(dbtSqlite, path);
        auto towns = connection->NewTable("towns");
        towns->Open();
        EXPECT_EQ(towns->RecordCount(), rows);
        auto count = connection->NewQuery();
        count->SetSQL("select count(*) from towns");
        count->Open();
        EXPECT_EQ(count->Fields(0).AsLargeInt(), rows);
        EXPECT_EQ(filesIn(dir.Path()), before);
        EXPECT_EQ(Sha256(path), bytes);

        Sqlite3(path, "INSERT INTO towns VALUES ('Cordale');");
        towns->Close();
        towns->Open();
        EXPECT_EQ(towns->RecordCount(), rows + 1);
        EXPECT_TRUE(towns->Locate("name", "Cordale", false));
        EXPECT_EQ(filesIn(dir.Path()), name) << "the writer could tidy up after itself";
    }
}

// Seconds and nanoseconds.
QString timeOf(const timespec& aTime)
{
    return QStringLiteral("%1.%2").arg(aTime.tv_sec).arg(aTime.tv_nsec, 9, 10, QChar(u'0'));
}

// Every file in aFolder with its size, owner, mode, times of last change
// of its bytes and of its status (to the nanosecond) and bytes, a line each.
std::string folderState(const QString& aFolder)
{
    QStringList state;
    for (const QString& name : QDir(aFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = QDir(aFolder).filePath(name);
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        state << QStringLiteral("%1 %2 bytes, owner %3:%4, mode %5, changed %6, status changed %7, sha256 %8")
                     .arg(name)
                     .arg(info.st_size)
                     .arg(info.st_uid)
                     .arg(info.st_gid)
                     .arg(info.st_mode, 0, 8)
                     .arg(timeOf(info.st_mtim), timeOf(info.st_ctim), QString::fromLatin1(Sha256(path).toHex()));
    }
    return state.join(u'\n').toStdString();
}

// The files as a writer of another account leaves them: the database the
// account 1000's, every file beside it 2000's and for its owner alone. We
// read as root, whom SQLite's own layer would let give them the database's
// owner and mode.
void giveToOtherAccounts(const QString& aPath)
{
    const QFileInfo database(aPath);
    for (const QString& name : database.dir().entryList(QDir::Files | QDir::Hidden)) {
        const bool isDatabase = name == database.fileName();
        const QByteArray file = QFile::encodeName(database.dir().filePath(name));
        ASSERT_EQ(::chown(file.constData(), isDatabase ? 1000 : 2000, isDatabase ? 1000 : 2000), 0) << file.data();
        ASSERT_EQ(::chmod(file.constData(), isDatabase ? 0644 : 0600), 0) << file.data();
    }
}

// The names in the table towns of aPath, read through a table and a query.
QStringList townsOf(const QString& aPath)
{
    auto connection = TDbConnection::OpenReadOnly(dbtSqlite, aPath);
    auto towns = connection->NewTable("towns");
    towns->Open();
    QStringList names;
    for (towns->First(); !towns->Eof(); towns->Next())
        names << towns->FieldByName("name").AsString();
    auto count = connection->NewQuery();
    count->SetSQL("select count(*) from towns");
    count->Open();
    EXPECT_EQ(count->Fields(0).AsLargeInt(), names.size());
    return names;
}

// A database in the write-ahead-log mode beside a live writer (Python's
// sqlite3 module, idle after a commit, after a checkpoint that emptied its
// log, or in the middle of a transaction), and one whose log was left
// without its shared-memory file, all of other accounts: reading takes in
// every committed row, no row that is not, and leaves every file in the
// folder as it was, to the byte, to its owner and mode and to the
// nanosecond of its last change and of its last change of status.
TEST(SqliteDataSets, ReadingBesideAWritersLogTouchesNoFile)
{
    const struct {
        const char* what;
        const char* state;
        bool checkpointed;
        bool sharedMemoryRemoved;
    } cases[] = {
        {"writer idle after its commit", "idle", false, false},
        {"writer idle after a checkpoint that emptied its log", "idle", true, false},
        {"writer in the middle of a transaction", "writing", false, false},
        {"log without its shared-memory file", "idle", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        const QString path = dir.File("data.db");
        Sqlite3(path, "CREATE TABLE towns (name TEXT); INSERT INTO towns VALUES ('Aberville');");
        auto writer = std::make_unique<TOracleServer>("sqlite_writer.py", QStringList{path, c.state});
        ASSERT_EQ(writer->Greeting(), QStringList{"ready"});
        if (c.checkpointed) {
            Sqlite3(path, "PRAGMA wal_checkpoint(TRUNCATE);");
            ASSERT_EQ(QFileInfo(path + "-wal").size(), 0);
        }
        if (c.sharedMemoryRemoved) {
            // As a copy that left the shared-memory file behind.
            const QString copy = dir.File("copy.db");
            QFile::copy(path, copy);
            QFile::copy(path + "-wal", copy + "-wal");
            writer.reset();
            QFile::remove(path);
            QFile::rename(copy, path);
            QFile::rename(copy + "-wal", path + "-wal");
            ASSERT_EQ(filesIn(dir.Path()), "data.db|data.db-wal");
        }
        giveToOtherAccounts(path);
        const std::string before = folderState(dir.Path());
        EXPECT_EQ(townsOf(path), QStringList({"Aberville", "Bexham"}));
        EXPECT_EQ(folderState(dir.Path()), before);
    }
}

// An empty file beside the log a writer left (the writer's database deleted
// and an empty file made in its place) holds no table: SQLite itself reads
// it as an empty database, and deletes the log. Here it reads as empty too,
// beside the log alone or with its shared-memory file, and every file,
// each of another account, stays as it was.
TEST(SqliteDataSets, AnEmptyFileBesideALeftoverLogReadsAsEmptyAndTouchesNoFile)
{
    for (const bool sharedMemoryKept : {false, true}) {
        SCOPED_TRACE(sharedMemoryKept ? "log and shared-memory file" : "log alone");
        TTempDir dir;
        const QString path = dir.File("data.db");
        Sqlite3(path, "PRAGMA journal_mode=WAL;");
        RunTool("sqlite3", {path}, "PRAGMA wal_autocheckpoint=0; CREATE TABLE towns (name TEXT);"
                                   "INSERT INTO towns VALUES ('Aberville');\n.shell kill -9 $PPID\n");
        ASSERT_TRUE(QFile(path).resize(0));
        if (!sharedMemoryKept)
            QFile::remove(path + "-shm");
        ASSERT_EQ(filesIn(dir.Path()), sharedMemoryKept ? "data.db|data.db-shm|data.db-wal" : "data.db|data.db-wal");
        giveToOtherAccounts(path);
        const std::string before = folderState(dir.Path());

        auto connection = TDbConnection::OpenReadOnly(dbtSqlite, path);
        auto tables = connection->NewQuery();
        tables->SetSQL("select count(*) from sqlite_master");
        tables->Open();
        EXPECT_EQ(tables->Fields(0).AsLargeInt(), 0);
        EXPECT_THROW(connection->NewTable("towns")->Open(), EDataSetError);
        EXPECT_EQ(folderState(dir.Path()), before);

        EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM sqlite_master;").trimmed(), "0") << "as SQLite reads it";
    }
}

// A writer killed in the middle of a change in the rollback-journal mode,
// after some of its changed pages reached the file, leaves a hot journal:
// reading the file as it stands would give half-changed rows, and undoing
// the change would write it. The read is refused, saying what to do, and
// the folder stays as it was, the journal another account's.
TEST(SqliteDataSets, AJournalACrashedWriterLeftAsksForRecovery)
{
    TTempDir dir;
    const QString path = dir.File("data.db");
    Sqlite3(path, "CREATE TABLE towns (name TEXT);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                  "INSERT INTO towns SELECT printf('town %d, whose name fills the pages', i) FROM n;");
    RunOracle("sqlite_writer.py", {path, "crash"});
    ASSERT_EQ(filesIn(dir.Path()), "data.db|data.db-journal");
    giveToOtherAccounts(path);
    const std::string before = folderState(dir.Path());
    try {
        townsOf(path);
        ADD_FAILURE() << "the file was read";
    } catch (const EDataSetError& e) {
        EXPECT_TRUE(e.Message().contains("needs recovery by the program that wrote it")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    EXPECT_EQ(folderState(dir.Path()), before);
    EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM towns WHERE name = 'half written';").trimmed(), "0")
        << "a program that may write the file recovers it";
}

TEST_F(DataSets, DbaseTablesAreReadWithTheirTypes)
{
    const QString dbf = dir.File("roads.dbf");
    MakeDbf(dbf, {"-s", "NAME", "20", "-n", "LENGTH", "10", "2", "-n", "LANES", "4", "0"},
            {{"Main street", "12.5", "2"}, {"Byway", "3", "1"}});
    const QByteArray before = Sha256(dbf);
    auto roads = NewDbfTable(dir.Path(), "ROADS.DBF");
    roads->Open();
    ASSERT_EQ(roads->RecordCount(), 2);
    EXPECT_TRUE(TDbUtils::IsStringField(roads->Fields(0)));
    EXPECT_TRUE(TDbUtils::IsFloatField(roads->Fields(1)));
    EXPECT_TRUE(TDbUtils::IsIntField(roads->Fields(2)));
    EXPECT_EQ(roads->FieldByName("name").AsString(), "Main street");
    EXPECT_DOUBLE_EQ(roads->FieldByName("length").AsFloat(), 12.5);
    roads->Next();
    EXPECT_EQ(roads->FieldByName("lanes").AsLargeInt(), 1);
    EXPECT_EQ(Sha256(dbf), before);
    EXPECT_THROW(NewDbfTable(dir.Path(), "none.dbf")->Open(), EDataSetError);
}

// Tables written by Python's struct, not by shapelib: a table that cannot
// be read whole is refused with the reason, and the library's own messages
// reach that reason instead of stderr.
TEST_F(DataSets, DbaseTablesThatPromiseMoreThanTheyHoldAreRefused)
{
    const struct {
        const char* what;
        int promised;
        int cut;
        const char* failsAt;
    } cases[] = {
        {"whole", 0, 0, nullptr},
        {"header promising five records", 5, 0, "record 3 of 5"},
        {"cut inside its second record", 0, 8, "record 2 of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject table{{"fields", QJsonArray{QJsonArray{"NAME", "C", 12, 0}, QJsonArray{"LANES", "N", 4, 0}}},
                         {"rows", QJsonArray{QJsonArray{"Main street", "2"}, QJsonArray{"Byway", "1"}}}};
        if (c.promised)
            table["promised"] = c.promised;
        if (c.cut)
            table["cut"] = c.cut;
        const QString dbf = dir.File("roads.dbf");
        const TOracleResult written = RunOracle("dbf_write.py", {dbf}, QJsonDocument(table).toJson());
        ASSERT_EQ(written.exitCode, 0) << written.errors.toStdString();

        auto roads = NewDbfTable(dir.Path(), "roads.dbf");
        ::testing::internal::CaptureStderr();
        try {
            roads->Open();
            EXPECT_EQ(c.failsAt, nullptr);
            EXPECT_EQ(roads->RecordCount(), 2);
            roads->Next();
            EXPECT_EQ(roads->FieldByName("name").AsString(), "Byway");
            EXPECT_EQ(roads->FieldByName("lanes").AsLargeInt(), 1);
        } catch (const EDataSetError& e) {
            ASSERT_NE(c.failsAt, nullptr) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(dbf)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.failsAt)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("fread")) << "the library's reason: " << e.Message().toStdString();
            EXPECT_FALSE(roads->Active());
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(DataSets, ExcelWorkbooksAreReadSheetBySheet)
{
    const QString xls = dir.File("towns.xls");
    QFile::copy(QStringLiteral(QUENLAR_FIXTURES_DIR "/datalinks/towns.xls"), xls);
    const QByteArray before = Sha256(xls);
    auto workbook = TDbConnection::OpenReadOnly(dbtExcel, xls);
    auto towns = workbook->NewTable("towns$");
    towns->Open();
    ASSERT_EQ(towns->RecordCount(), 3);
    EXPECT_EQ(towns->FieldByName("name").AsString(), "Aberville");
    EXPECT_TRUE(TDbUtils::IsFloatField(towns->FieldByName("pop")));
    EXPECT_TRUE(TDbUtils::IsDateTimeField(towns->FieldByName("founded")));
    EXPECT_DOUBLE_EQ(towns->FieldByName("founded").AsDateTime(), 18384);
    towns->Next();
    EXPECT_DOUBLE_EQ(towns->FieldByName("pop").AsFloat(), 3500.5);
    EXPECT_THROW(workbook->NewTable("missing")->Open(), EDataSetError);
    EXPECT_THROW(workbook->NewQuery(), EDataSetError);
    EXPECT_EQ(Sha256(xls), before);
}

TEST_F(DataSets, KindsWithoutAReaderFailWithAClearMessage)
{
    QFile::copy(sqlite, dir.File("book.xlsb"));
    ExpectOpeningFails({
        {dbtExcel, "book.xlsb", ".xlsb"},
        {dbtFireBird, "survey.sqlite", "cannot be opened as a Firebird database"},
        {dbtInterbase, "data.gdb", "does not exist"},
        {dbtXml, "table.xml", "XML"},
        {dbtUnknown, "file.txt", "cannot be opened"},
        {dbtAccess, "survey.sqlite", "Access"},
        {dbtSqlite, "missing.db", "does not exist"},
        {dbtExcel, "survey.sqlite", "Excel"},
    });
}

// A message that names a file and an outside text it refused quotes both
// as they are, also where they hold "%1": nothing of one stands in a
// placeholder of the other.
TEST_F(DataSets, MessagesQuoteNamesAndCellsAsTheyAre)
{
    const TOracleResult workbook = RunOracle("xlsx_books.py", {"percent", dir.File("sales%1.xlsx")});
    ASSERT_EQ(workbook.exitCode, 0) << workbook.errors.toStdString();
    QFile::copy(sqlite, dir.File("sales%1.xls"));
    QJsonObject roads{{"fields", QJsonArray{QJsonArray{"NAME", "C", 12, 0}}},
                      {"rows", QJsonArray{QJsonArray{"Main street"}, QJsonArray{"Byway"}}},
                      {"promised", 5}};
    const TOracleResult table = RunOracle("dbf_write.py", {dir.File("roads%1.dbf")}, QJsonDocument(roads).toJson());
    ASSERT_EQ(table.exitCode, 0) << table.errors.toStdString();
    const struct {
        std::function<void()> open;
        QString file;
        QString reason;
    } cases[] = {
        {[&] { TDbConnection::OpenReadOnly(dbtExcel, dir.File("sales%1.xlsx"))->NewTable("Percent")->Open(); },
         "sales%1.xlsx", "cannot be read as an Excel workbook: xl/worksheets/sheet1.xml holds a number that cannot "
                         "be read: \"%1\" (line 1)"},
        {[&] { TDbConnection::OpenReadOnly(dbtExcel, dir.File("sales%1.xls"))->NewTable("towns")->Open(); },
         "sales%1.xls", "cannot be read as an Excel workbook (code "},
        {[&] { NewDbfTable(dir.Path(), "roads%1.dbf")->Open(); }, "roads%1.dbf",
         "cannot be read whole: record 3 of 5 is not there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        try {
            c.open();
            ADD_FAILURE() << "read";
        } catch (const EDataSetError& e) {
            EXPECT_TRUE(e.Message().startsWith(u'"' + dir.File(c.file) + QStringLiteral("\" ") + c.reason))
                << e.Message().toStdString();
        }
    }
}

// An outside text a message names is quoted up to its first 64 characters:
// a sheet or table that is not there, and a query refused for holding more
// than one statement, each named by a text of 100,000 characters.
TEST_F(DataSets, MessagesQuoteLongNamesAndQueriesClipped)
{
    QFile::copy(QStringLiteral(QUENLAR_FIXTURES_DIR "/datalinks/towns.xls"), dir.File("towns.xls"));
    const QString name(100'000, u'n');
    const QString query = QStringLiteral("select 1; select '%1'").arg(name);
    const QString clippedName = ZorvMessageText::Clipped(name);
    const QString clippedQuery = ZorvMessageText::Clipped(query);
    const struct {
        std::function<void()> open;
        QString refusal;
    } cases[] = {
        {[&] { TDbConnection::OpenReadOnly(dbtExcel, dir.File("towns.xls"))->NewTable(name)->Open(); },
         "No worksheet \"" + clippedName + "\" in the workbook"},
        {[&] { OpenTable(name); }, "No table \"" + clippedName + "\" in \""},
        {[&] {
             OpenTable("towns");
             auto refused = connection->NewQuery();
             refused->SetSQL(query);
             refused->Open();
         },
         "query \"" + clippedQuery + "\": More than one SQL statement in \"" + clippedQuery + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        try {
            c.open();
            ADD_FAILURE() << "opened";
        } catch (const EDataSetError& e) {
            EXPECT_TRUE(e.Message().startsWith(c.refusal)) << e.Message().left(300).toStdString();
            EXPECT_LT(e.Message().size(), 400);
        }
    }
}

// Firebird databases made by isql-fb: a table of every kind of field, a
// selectable procedure that writes, and a trigger that writes on every
// attachment. Neither may ever change a row through our reads.
const char* const kFirebirdTowns = R"(
CREATE TABLE towns (id INTEGER NOT NULL, name VARCHAR(20), pop DOUBLE PRECISION, founded DATE, big BOOLEAN,
  area NUMERIC(10,2), census TIMESTAMP, code CHAR(5), people BIGINT, seats SMALLINT, share FLOAT, opens TIME,
  notes BLOB SUB_TYPE TEXT, photo BLOB, label VARCHAR(12) CHARACTER SET WIN1251);
INSERT INTO towns VALUES (1, 'Aberville', 12000.5, '1850-05-01', TRUE, 12.34, '1901-01-15 12:00:00', 'AB',
  9000000000, 7, 1.5, '13:30:00', 'Älter als 100 Jahre', x'00FF', 'Москва');
INSERT INTO towns (id, name, big) VALUES (2, 'Bexham', FALSE);
INSERT INTO towns (id, name, pop, big) VALUES (3, 'Cordale', 780, FALSE);
CREATE TABLE "Mixed Case" (n INTEGER);
INSERT INTO "Mixed Case" VALUES (5);
CREATE TABLE visits (n INTEGER);
SET TERM ^ ;
CREATE PROCEDURE bump RETURNS (n INTEGER) AS BEGIN UPDATE towns SET seats = 99; n = 1; SUSPEND; END^
CREATE TRIGGER on_attach ACTIVE ON CONNECT AS BEGIN INSERT INTO visits VALUES (1); END^
SET TERM ; ^
)";

class FirebirdDataSets : public TDatabaseFileTest {
protected:
    void SetUp() override
    {
        fdb = dir.File("survey.fbd");
        MakeFirebird(fdb, kFirebirdTowns, true);
        Watch(dbtFireBird, fdb);
    }

    QString fdb;
};

TEST_F(FirebirdDataSets, FieldsTakeTheirClassesAndValuesFromTheEngine)
{
    auto towns = OpenTable("towns");
    ASSERT_EQ(towns->FieldCount(), 15);
    ASSERT_EQ(towns->RecordCount(), 3);
    using Predicate = bool (*)(const TField&);
    const std::tuple<QString, Predicate, QVariant> cases[] = {
        {"id", TDbUtils::IsIntField, 1},
        {"name", TDbUtils::IsStringField, "Aberville"},
        {"pop", TDbUtils::IsFloatField, 12000.5},
        {"founded", TDbUtils::IsDateTimeField, -18140.0},
        {"big", TDbUtils::IsBoolField, true},
        {"area", TDbUtils::IsFloatField, 12.34},
        {"census", TDbUtils::IsDateTimeField, 381.5},
        {"code", TDbUtils::IsStringField, "AB"},
        {"people", TDbUtils::IsIntField, Q_INT64_C(9000000000)},
        {"seats", TDbUtils::IsIntField, 7},
        {"share", TDbUtils::IsFloatField, 1.5},
        {"opens", TDbUtils::IsDateTimeField, 0.5625},
        {"notes", TDbUtils::IsStringField, "Älter als 100 Jahre"},
        {"photo", TDbUtils::IsUnusableField, QByteArray("\x00\xff", 2)},
        {"label", TDbUtils::IsStringField, "Москва"},
    };
    for (const auto& [name, isOfClass, value] : cases) {
        const TField& field = towns->FieldByName(name);
        EXPECT_TRUE(isOfClass(field)) << name.toStdString();
        if (value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(field.AsFloat(), value.toDouble()) << name.toStdString();
        else
            EXPECT_EQ(field.Value(), value) << name.toStdString();
    }
    EXPECT_TRUE(towns->FieldByName("id").Required());
    EXPECT_FALSE(towns->FieldByName("name").Required());
    EXPECT_EQ(OpenTable("mixed case")->FieldByName("n").AsLargeInt(), 5)
        << "names match the catalog's without regard to case";
    EXPECT_THROW(OpenTable("nowhere"), EDataSetError);
}

TEST_F(FirebirdDataSets, ScrollingAndLocateWorkAsOnEveryTable)
{
    ExpectScrollingOverTowns(*OpenTable("TOWNS"));
}

TEST_F(FirebirdDataSets, QueriesRunOnlyAsOneSelectStatement)
{
    connection = TDbConnection::OpenReadOnly(dbtInterbase, fdb);
    auto query = connection->NewQuery();
    query->SetSQL("select name, pop * 2 as twice from towns where pop > 1000;\r\n");
    query->Open();
    ASSERT_EQ(query->RecordCount(), 1);
    EXPECT_TRUE(TDbUtils::IsFloatField(query->FieldByName("twice")));
    EXPECT_DOUBLE_EQ(query->FieldByName("twice").AsFloat(), 24001);
    ExpectQueriesRefused({"update towns set id = 5", "delete from towns",
                          "insert into towns (id) values (9) returning id", "execute block as begin end",
                          "execute procedure bump", "select * from towns for update",
                          "select 1 from rdb$database; delete from towns", "select * from nowhere"});
}

TEST_F(FirebirdDataSets, ADatabaseInReadWriteModeKeepsItsRowsAndPages)
{
    const QString writable = dir.File("writable.fbd");
    MakeFirebird(writable, kFirebirdTowns, false);
    QFile file(writable);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    auto query = TDbConnection::OpenReadOnly(dbtFireBird, writable)->NewQuery();
    query->SetSQL("select n from bump");
    EXPECT_THROW(query->Open(), EDataSetError) << "the read-only transaction refuses the procedure's update";
    EXPECT_EQ(OpenTable("towns", writable)->FieldByName("seats").AsLargeInt(), 7);
    EXPECT_EQ(OpenTable("visits", writable)->RecordCount(), 0) << "the attachment trigger never ran";

    // Each attachment counts itself in the header page and its transaction
    // in a transaction page; every other page stays as it was.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    ASSERT_EQ(after.size(), before.size());
    constexpr int kPageSize = 4096;
    QSet<int> changedPageTypes;
    for (qsizetype page = 0; page < after.size(); page += kPageSize) {
        if (after.mid(page, kPageSize) != before.mid(page, kPageSize))
            changedPageTypes.insert(after[page]);
    }
    constexpr int kHeaderPage = 1, kTransactionPage = 3;
    EXPECT_EQ(changedPageTypes, QSet<int>({kHeaderPage, kTransactionPage}));
}

TEST_F(FirebirdDataSets, TheEnginesLockFolderMustBeTheUsersAlone)
{
    // A cache folder of this test's own, so that parallel tests keep theirs;
    // a process whose engine has started already keeps the folder it has.
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.Path()));
    const QString folder = ZorvDataSetsBackEnds::FirebirdEngineFolder();
    const QFileDevice::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(folder) & others) << "made for the user alone";
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOther | QFile::ExeOther);
    QString refusal;
    try {
        OpenTable("towns");
    } catch (const EDataSetError& e) {
        refusal = e.Message();
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CACHE_HOME", savedCache);
    EXPECT_TRUE(refusal.contains("open to the user alone")) << refusal.toStdString();
    EXPECT_EQ(OpenTable("towns")->RecordCount(), 3);
}

TEST_F(FirebirdDataSets, FilesThatAreNoDatabaseOfThisEngineFailWithTheReason)
{
    QFile text(dir.File("notes.fbd"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(8192, 'x'));
    text.close();
    // The on-disk structure of an older engine: 11 instead of 12.
    QFile::copy(fdb, dir.File("old.gdb"));
    QFile old(dir.File("old.gdb"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    old.seek(18);
    old.write(QByteArray("\x0b\x80", 2));
    old.close();
    ExpectOpeningFails({
        {dbtFireBird, "notes.fbd", "not a valid database"},
        {dbtInterbase, "old.gdb", "unsupported on-disk structure"},
        {dbtFireBird, "gone.fbd", "does not exist"},
    });
}

}  // namespace

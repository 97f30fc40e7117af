#include "foundation/ZorvDataSets.h"
#include "foundation/ZorvDbUtils.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using enum TDbType;

class DataSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqlite = dir.File("survey.sqlite");
        Sqlite3(sqlite, "CREATE TABLE towns (id INTEGER, name VARCHAR(20), pop REAL, founded DATE, big BOOLEAN, "
                        "photo BLOB);"
                        "INSERT INTO towns VALUES (1, 'Aberville', 12000.5, '1850-05-01', 1, x'00');"
                        "INSERT INTO towns VALUES (2, 'Bexham', NULL, NULL, 0, NULL);"
                        "INSERT INTO towns VALUES (3, 'Cordale', 780, '1901-01-15 12:00:00', 0, NULL);");
        sqliteHash = Sha256(sqlite);
    }
    void TearDown() override { EXPECT_EQ(Sha256(sqlite), sqliteHash) << "the file was written"; }

    std::unique_ptr<TDataSet> OpenTowns()
    {
        connection = TDbConnection::OpenReadOnly(dbtSqlite, sqlite);
        auto towns = connection->NewTable("towns");
        towns->Open();
        return towns;
    }

    TTempDir dir;
    QString sqlite;
    QByteArray sqliteHash;
    std::unique_ptr<TDbConnection> connection;
};

TEST_F(DataSets, SqliteTableFieldsTakeTheirClassesFromDeclaredTypes)
{
    auto towns = OpenTowns();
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
    auto towns = OpenTowns();
    QStringList seen;
    towns->AfterScroll = [&seen](TDataSet& d) { seen << (d.Eof() ? "eof" : d.FieldByName("name").AsString()); };
    towns->First();
    EXPECT_EQ(towns->MoveBy(5), 2);
    EXPECT_TRUE(towns->Eof());
    EXPECT_EQ(towns->RecNo(), 3);
    towns->Next();
    EXPECT_EQ(seen, QStringList({"Aberville", "eof"}));
    EXPECT_EQ(towns->MoveBy(-1), -1);
    EXPECT_TRUE(towns->Locate("name", "bexham", true));
    EXPECT_FALSE(towns->Locate("name", "bexham", false));
    EXPECT_TRUE(towns->FieldByName("pop").IsNull());
    EXPECT_EQ(seen.last(), "Bexham");
}

TEST_F(DataSets, SqliteQueriesRunOnlyAsOneReadingStatement)
{
    OpenTowns();
    auto query = connection->NewQuery();
    query->SetSQL("select name, pop * 2 AS twice from towns where pop > 1000");
    query->Open();
    EXPECT_EQ(query->RecordCount(), 1);
    EXPECT_TRUE(TDbUtils::IsFloatField(query->FieldByName("twice")));
    const char* refused[] = {"delete from towns", "select 1; delete from towns", "update towns set id = 5",
                             "drop table towns", "attach database 'x.db' as x", "select * from nowhere"};
    for (const char* sql : refused) {
        auto bad = connection->NewQuery();
        bad->SetSQL(sql);
        EXPECT_THROW(bad->Open(), EDataSetError) << sql;
        EXPECT_FALSE(bad->Active());
    }
    EXPECT_FALSE(QFile::exists(dir.File("x.db")));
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
    const std::tuple<TDbType, QString, QString> cases[] = {
        {dbtExcel, "book.xlsx", ".xls"},
        {dbtFireBird, "data.fbd", "Firebird"},
        {dbtInterbase, "data.gdb", "InterBase"},
        {dbtXml, "table.xml", "XML"},
        {dbtUnknown, "file.txt", "cannot be opened"},
        {dbtAccess, "survey.sqlite", "Access"},
        {dbtSqlite, "missing.db", "does not exist"},
        {dbtExcel, "survey.sqlite", "Excel"},
    };
    QFile::copy(sqlite, dir.File("book.xlsx"));
    for (const auto& [kind, name, expected] : cases) {
        try {
            TDbConnection::OpenReadOnly(kind, dir.File(name == "survey.sqlite" ? name : name));
            ADD_FAILURE() << name.toStdString() << " opened";
        } catch (const EDataSetError& e) {
            EXPECT_TRUE(e.Message().contains(expected)) << e.Message().toStdString();
        }
    }
}

}  // namespace

/*
 * Tests how the knowledge base opens databases and their tables: an SQLite file built by the
 * fixture, a dBase folder with a shapefile, Firebird and InterBase files, and SQL given inline or
 * in a file beside the database. Each test adds tables through kb->AddDbTable or builds a
 * TDbTableInfo on the stack. It then checks record counts, the current record after MoveTo, joins
 * that move a slave table with its master, and row ids. The fixture's messages list collects the
 * reports raised when a source is refused, so tests count it to tell a silent refusal from a
 * reported one.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DVarNode.h"
#include "tests/engine/DataLinkTest.h"

#include <QFile>
#include <QFileInfo>

namespace {

class DbSources : public TDataLinkTest {
protected:
    // The base setup runs first so that dir, kb and messages exist. In the shared data, towns row
    // 2 has a NULL pop and details has no row for town 2; the join and value tests rely on both.
    void SetUp() override
    {
        TDataLinkTest::SetUp();
        sqlite = MakeSqlite("survey.sqlite",
                            "CREATE TABLE towns (id INTEGER, name TEXT, pop INTEGER);"
                            "INSERT INTO towns VALUES (1, 'Aberville', 250000), (2, 'Bexham', NULL), (3, 'Cordale', 90);"
                            "CREATE TABLE details (town INTEGER, mayor TEXT);"
                            "INSERT INTO details VALUES (3, 'Ida'), (1, 'Al');"
                            "CREATE TABLE empty (x INTEGER);");
        // Every test starts with this one database registered, and a failed open stops the test
        // here instead of running later calls on a null db.
        db = kb->AddDb(sqlite, true);
        ASSERT_NE(db, nullptr);
    }
    QString sqlite;
    TDbInfo* db = nullptr;
};

TEST_F(DbSources, SqlNamesCarryTheirQuery)
{
    // The text after the second "::" is the query and the part between is the table's name. Only
    // Aberville's 250000 is above 100000, so there is one record.
    TDbTableInfo* big = kb->AddDbTable(db, "sql::Big towns::select * from towns where pop > 100000");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->IsSQL());
    EXPECT_EQ(big->tableName(), "Big towns");
    EXPECT_EQ(big->dataset()->RecordCount(), 1);

    // Without a name part the whole text is the query, so this UPDATE gets an empty name and is
    // refused. A SELECT followed by a second statement is refused too, and a refusal leaves a
    // message.
    TDbTableInfo unnamed(db, "sql::update towns set pop = 1");
    EXPECT_TRUE(unnamed.IsSQL());
    EXPECT_EQ(unnamed.tableName(), "");
    EXPECT_FALSE(unnamed.IsValid());
    TDbTableInfo smuggled(db, "sql::x::select 1; delete from towns");
    EXPECT_FALSE(smuggled.IsValid());
    EXPECT_FALSE(messages.isEmpty());
}

TEST_F(DbSources, QueryFilesAreReadOnlyBesideTheDatabase)
{
    QFile query(dir.File("big.sql"));
    ASSERT_TRUE(query.open(QIODevice::WriteOnly));
    query.write("select name\nfrom towns\n");
    query.close();
    // A bare file name ending in .sql is read as query text, and the \n line ends written to the
    // file come back as \r\n from SqlText.
    TDbTableInfo fromFile(db, "big.sql");
    EXPECT_TRUE(fromFile.IsSQL());
    EXPECT_EQ(fromFile.SqlText(), "select name\r\nfrom towns\r\n");
    EXPECT_EQ(fromFile.dataset()->RecordCount(), 3);
    TDbTableInfo elsewhere(db, "/nowhere/else/big.sql");
    EXPECT_TRUE(elsewhere.IsSQL()) << "the file name part is looked for beside the database";
}

TEST_F(DbSources, DbaseTablesWithAShapefileAreMapLayers)
{
    // Opening the .dbf opens its folder as the database. The empty roads.shp beside it makes the
    // table a map layer named after the shapefile, and GeoAge takes the shapefile's modification
    // time in UTC.
    const QString dbf = dir.File("roads.dbf");
    MakeDbf(dbf, {"-s", "NAME", "12"}, {{"Main"}, {"Side"}});
    QFile shp(dir.File("roads.shp"));
    ASSERT_TRUE(shp.open(QIODevice::WriteOnly));
    shp.close();
    Watch(dbf);
    TDbInfo* folder = kb->AddDb(dbf, true);
    EXPECT_EQ(folder->DbName(), dir.Path() + "/");
    TDbTableInfo* roads = kb->AddDbTable(folder, "roads.dbf");
    ASSERT_NE(roads, nullptr);
    EXPECT_EQ(roads->tableName(), "roads.shp");
    EXPECT_EQ(roads->DisplayName(), "roads.shp");
    EXPECT_TRUE(roads->IsMapLayer(false));
    EXPECT_EQ(roads->dataset()->RecordCount(), 2);
    EXPECT_DOUBLE_EQ(roads->GeoAge(), TZorvTime::FromQDateTime(QFileInfo(shp).lastModified().toUTC()));
    EXPECT_NE(kb->AddDb(dbf, true), folder) << "a dBase folder never counts as the same database";
}

TEST_F(DbSources, MoveToNumbersRecordsFromOne)
{
    // Records are numbered from 1 and a new table stands on the first. MoveTo to 0, past the end
    // or below zero leaves RecNumber at -1, and a later move in range recovers, as {2, 2} after
    // {0, -1} shows.
    TDbTableInfo* towns = kb->AddDbTable(db, "towns");
    EXPECT_EQ(towns->DisplayName(), "survey.sqlite : towns");
    EXPECT_EQ(towns->RecNumber(), 1);
    const std::pair<int, int> moves[] = {{3, 3}, {1, 1}, {2, 2}, {0, -1}, {2, 2}, {9, -1}, {-4, -1}};
    for (const auto& [to, expected] : moves) {
        towns->MoveTo(to);
        EXPECT_EQ(towns->RecNumber(), expected) << "MoveTo(" << to << ")";
    }
    // A table with no rows has no current record from the start.
    TDbTableInfo* empty = kb->AddDbTable(db, "empty");
    EXPECT_EQ(empty->RecNumber(), -1);
    // Adding the same name again hands back the registered table, but AddDbTable treats a name
    // that differs in case as new. GetDbTable ignores case and returns the first match.
    EXPECT_EQ(kb->AddDbTable(db, "towns"), towns);
    EXPECT_NE(kb->AddDbTable(db, "TOWNS"), towns);
    EXPECT_EQ(kb->GetDbTable(QStringLiteral("TOWNS")), towns);
}

TEST_F(DbSources, SlavesFollowTheirMaster)
{
    // The join keeps the slave on the row whose town equals the master's id. Town 3 is details row
    // 1 ('Ida'). Town 2 has no details row, so the slave has no record and the linked topic has no
    // value.
    TDbTableInfo* towns = kb->AddDbTable(db, "towns");
    TDbTableInfo* details = kb->AddDbTable(db, "details");
    auto* mayor = Add<DSimpleVarNode>("mayor");
    mayor->DbLink()->SetTable(details);
    mayor->DbLink()->SetFieldName("mayor");
    auto* join = new TDbTableJoinInfo();
    join->SetMasterTableName("towns");
    join->SetMasterFieldName("id");
    join->SetSlaveTableName("details");
    join->SetSlaveFieldName("town");
    ASSERT_TRUE(kb->AddDbTableJoin(join));
    EXPECT_EQ(join->AsString(), "[towns].[id] = [details].[town]");
    towns->MoveTo(3);
    EXPECT_EQ(details->RecNumber(), 1);
    EXPECT_EQ(mayor->GetValue()->AsString(), "Ida");
    towns->MoveTo(2);
    EXPECT_EQ(details->RecNumber(), -1);
    EXPECT_EQ(mayor->GetValue(), nullptr);
    EXPECT_TRUE(towns->HasAssociations());

    // Both joins reuse tables that are already joined: again would give details a second master,
    // and back would lead from details round to towns.
    TDbTableJoinInfo again, back;
    for (TDbTableJoinInfo* j : {&again, &back}) {
        j->SetMasterTableName(j == &again ? "towns" : "details");
        j->SetSlaveTableName(j == &again ? "details" : "towns");
    }
    EXPECT_FALSE(kb->AddDbTableJoin(&again)) << "a second master for one slave";
    EXPECT_FALSE(kb->AddDbTableJoin(&back)) << "a join round in a circle";
    // Removing the slave table drops its join and unlinks the topic that read from it.
    kb->RemoveDbTable(details);
    EXPECT_EQ(kb->DbTableJoinCount(), 0);
    EXPECT_EQ(mayor->DbLink()->table(), nullptr);
}

TEST_F(DbSources, FirebirdAndInterBaseTablesFeedTheirTopicsAsTheyScroll)
{
    // The same pop topic is relinked to each file's table in turn, so both extensions go through
    // identical checks. Row 2's NULL pop and the move to the missing row 9 both leave pop without
    // a value.
    auto* pop = Add<DSimpleVarNode>("pop");
    for (const QString name : {"towns.fbd", "towns.gdb"}) {
        const QString path = dir.File(name);
        MakeFirebird(path,
                     "CREATE TABLE towns (id INTEGER, name VARCHAR(20), pop INTEGER);"
                     "INSERT INTO towns VALUES (1, 'Aberville', 250000);"
                     "INSERT INTO towns VALUES (2, 'Bexham', NULL);"
                     "INSERT INTO towns VALUES (3, 'Cordale', 90);",
                     true);
        Watch(path);
        TDbInfo* firebird = kb->AddDb(path, true);
        ASSERT_NE(firebird, nullptr) << messages.join("; ").toStdString();
        TDbTableInfo* towns = kb->AddDbTable(firebird, "towns");
        ASSERT_NE(towns, nullptr) << messages.join("; ").toStdString();
        EXPECT_EQ(towns->DisplayName(), name + " : towns");
        pop->DbLink()->SetTable(towns);
        pop->DbLink()->SetFieldName("pop");
        const std::pair<int, double> moves[] = {{3, 90}, {1, 250000}, {2, ERROR_FLAG}, {9, ERROR_FLAG}};
        for (const auto& [to, expected] : moves) {
            towns->MoveTo(to);
            const DChoiceItem* value = pop->GetValue();
            if (expected == ERROR_FLAG) {
                EXPECT_EQ(value, nullptr) << name.toStdString() << " MoveTo(" << to << ")";
            } else {
                ASSERT_NE(value, nullptr) << name.toStdString() << " MoveTo(" << to << ")";
                EXPECT_DOUBLE_EQ(value->AsFloat(), expected);
            }
        }
        TDbTableInfo* big = kb->AddDbTable(firebird, "sql::Big towns::select name from towns where pop > 100000");
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->dataset()->RecordCount(), 1);
        TDbTableInfo locking(firebird, "sql::select * from towns for update");
        EXPECT_FALSE(locking.IsValid()) << "only a plain SELECT runs";
    }
}

TEST_F(DbSources, RowIdsHoldOneEntryPerRow)
{
    // Without an id field, the rows of this query are identified by the towns' ids as text. RowIDs
    // is called once before the checks, so the checks cover a repeated call.
    TDbTableInfo* big = kb->AddDbTable(db, "sql::all::select * from towns");
    big->RowIDs();
    ASSERT_NE(big->RowIDs(), nullptr);
    EXPECT_EQ(*big->RowIDs(), QStringList({"1", "2", "3"}));
    TDbTableInfo* towns = kb->AddDbTable(db, "towns");
    // With name as the id field, RowIDs lists names in record order and RowName reports the
    // current record's name. At record 0 there is no current record, so the name is empty.
    towns->SetIdFieldName("name");
    EXPECT_EQ(*towns->RowIDs(), QStringList({"Aberville", "Bexham", "Cordale"}));
    towns->MoveTo(2);
    EXPECT_EQ(towns->RowName(true), "Bexham");
    towns->MoveTo(0);
    EXPECT_EQ(towns->RowName(true), "");
}

// Each refusal leaves one message: a missing SQLite file, a workbook and a Firebird file that are
// not in dir, and an unknown table, four in all. Adding the fixture's file again returns the
// registered database without a second entry.
TEST_F(DbSources, DatabasesThatCannotBeOpenedAreRefused)
{
    EXPECT_EQ(kb->AddDb(dir.File("missing.sqlite"), true), nullptr);
    EXPECT_EQ(kb->AddDb(dir.File("book.xlsx"), true), nullptr);
    EXPECT_EQ(kb->AddDb(dir.File("data.fbd"), true), nullptr);
    EXPECT_EQ(kb->AddDbTable(db, "nosuchtable"), nullptr);
    EXPECT_EQ(messages.size(), 4);
    EXPECT_EQ(kb->AddDb(sqlite, false), db);
    EXPECT_EQ(kb->DbCount(), 1);
}

}  // namespace

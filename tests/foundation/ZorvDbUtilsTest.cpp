/*
 * Checks TDbUtils and TFDConnectionStrings: how a candidate text becomes a field name for each
 * database kind, how a kind is read from a file name or from a connection string, which connection
 * strings are built, and how PostRecordsToTable writes "field=value" records into a table. The
 * posting tests build a SQLite file with the external sqlite3 tool in a fresh temporary folder and
 * open it through TDbConnection. After posting they read the rows back with sqlite3, so the result
 * is checked without going through the code under test. The posting tests run once for each locale
 * given to INSTANTIATE_USER_LOCALES.
 */
#include "foundation/ZorvDbUtils.h"
#include "foundation/ZorvFDConnections.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

namespace {

using enum TDbType;

// One row of the name table: the database kind, the text offered, whether a name made only of
// digits must be changed, and the name expected back.
struct TFieldnameCase {
    TDbType kind;
    QString candidate;
    bool disallowInteger;
    QString expected;
};

TEST(TDbUtils, ConvertToFieldnameFollowsEachKindsRules)
{
    // Worked rows: for dBase, "total area (km2)" loses its spaces and punctuation, is upper-cased
    // and is cut to ten characters, giving "TOTALAREAK". An empty or all-dropped candidate becomes
    // "F". With the digit-only flag, "12" gains a trailing underscore, and "1234567890" gives up
    // its last digit for it, so the name stays at ten characters.
    const TFieldnameCase cases[] = {
        {dbtDBase, "total area (km2)", false, "TOTALAREAK"},
        {dbtParadox, "total area (km2)", false, "total area (km2)"},
        {dbtXml, "total area (km2)", false, "total_area_(km2)"},
        {dbtExcel, "total area (km2)", false, "total area"},
        {dbtXHTML, "total area (km2)", false, "total_area_km2"},
        {dbtDBase, "__x__", false, "X"},
        {dbtParadox, "__x__", false, "x"},
        {dbtDBase, "", false, "F"},
        {dbtDBase, "()", false, "F"},
        {dbtXHTML, "12", false, "2"},
        {dbtDBase, "12", true, "12_"},
        {dbtDBase, "12", false, "12"},
        {dbtDBase, "1234567890", true, "123456789_"},
        {dbtAccess, "a&b/c?d", false, "a_b_c_d"},
        {dbtXml, "a<b>", false, "a&lt;b&gt;"},
        {dbtDokuWiki, "A++ <= B", false, "a_inc_le_b"},
        {dbtDokuWiki, u"x\u00A7y"_qs, false, "x_y"},
        {dbtSqlite, "abcdefghijkl", false, "abcdefghij"},
    };
    for (const TFieldnameCase& c : cases) {
        // No list of taken names is passed, so no numbering takes place. The candidate and the
        // kind are streamed on failure to tell the rows apart.
        EXPECT_EQ(TDbUtils::ConvertToFieldname(c.kind, c.candidate, nullptr, c.disallowInteger), c.expected)
            << c.candidate.toStdString() << " kind " << int(c.kind);
    }
}

TEST(TDbUtils, ConvertToFieldnameNumbersTakenNamesInPlaceOfTheTail)
{
    // "AREA" is taken and the list holds "area_1", so the name that comes back carries the number
    // 2.
    const TFieldNameList areas{"AREA", "area_1"};
    EXPECT_EQ(TDbUtils::ConvertToFieldname(dbtDBase, "area", &areas, false), "AREA_2");
    // "POPULATION" already fills the ten dBase characters, so the number overwrites its tail.
    // "POPULATI_1" is taken, and "POPULATI_2" comes back, still ten characters long.
    const TFieldNameList population{"POPULATION", "POPULATI_1"};
    EXPECT_EQ(TDbUtils::ConvertToFieldname(dbtDBase, "population", &population, false), "POPULATI_2");
}

TEST(TDbUtils, SpecialCharactersHoldTheirStoredUnits)
{
    // The table's length and its two end units are pinned, so any change to the stored units shows
    // up here.
    EXPECT_EQ(utf8_specialchars.size(), 631);
    EXPECT_EQ(utf8_specialchars.front(), QChar(0x1A));
    EXPECT_EQ(utf8_specialchars.back(), QChar(0xC2A0));
}

TEST(TDbUtils, GetDbTypeReadsTheExtension)
{
    // The extension is matched without regard to case, so ".SHP" counts as dBase. "%MEMORY%" names
    // the in-memory kind, and a name with no known extension, such as "memory", gives dbtUnknown.
    const std::pair<QString, TDbType> cases[] = {
        {"/gis/roads.SHP", dbtDBase}, {"a.dbf", dbtDBase},      {"%MEMORY%", dbtInMemory}, {"x.db", dbtSqlite},
        {"x.sqlite3", dbtSqlite},     {"x.mdb", dbtAccess},     {"x.xlsx", dbtExcel},      {"x.fbd", dbtFireBird},
        {"x.gdb", dbtInterbase},      {"x.xml", dbtXml},        {"x.txt", dbtUnknown},     {"memory", dbtUnknown},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(TDbUtils::GetDbType(name), kind) << name.toStdString();
}

TEST(TFDConnectionStrings, BuildersEndEveryLineWithASemicolon)
{
    // For a dBase file the Database entry is the file's folder with a trailing slash, not the
    // file. An XML file gets an empty string. The Firebird string carries a character set and then
    // the user and password passed in.
    EXPECT_EQ(TFDConnectionStrings::MakeConnString("/data/survey.sqlite", "", ""),
              "DriverID=SQLite;Database=/data/survey.sqlite;");
    EXPECT_EQ(TFDConnectionStrings::MakeConnString("/data/roads.dbf", "", ""),
              "DriverID=ODBC;ODBCDriver=Microsoft dBASE Driver (*.dbf);ODBCAdvanced=Extended Properties=dBASE "
              "IV;DBQ=/data/;DefaultDir=/data/;DriverId=277;Exclusive=0;;Database=/data/;");
    EXPECT_EQ(TFDConnectionStrings::MakeConnString("/data/x.xml", "", ""), "");
    EXPECT_EQ(TFDConnectionStrings::MakeConnString("/d/x.fbd", "sa", "pw"),
              "DriverID=FB;Database=/d/x.fbd;CharacterSet=win1251;User_Name=sa;Password=pw;");
    EXPECT_EQ(TFDConnectionStrings::MakeMySqlConnString("shop", "", ""), "DriverID=;Database=shop;");
}

TEST(TFDConnectionStrings, KindFromConnectionString)
{
    // The second SQLite path holds "pg" and "ib", yet the DriverID entry decides the kind. Text
    // with none of the markers gives dbtUnknown.
    const std::pair<QString, TDbType> cases[] = {
        {"DriverID=SQLite;Database=x.db;", dbtSqlite},
        {"DriverID=SQLite;Database=/home/pgadmin/ib/x.db;", dbtSqlite},
        {"DriverID=ODBC;ODBCDriver={Microsoft Excel Driver (*.xls)};Database=a;", dbtExcel},
        {"Provider=whatever;Source=Excel", dbtExcel},
        {"Database=x;pg", dbtPostgres},
        {"nothing at all", dbtUnknown},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(TFDConnectionStrings::DbTypeFromConnectionString(text), kind) << text.toStdString();
}

// Each test starts from a table with a unique code, a CHECK that keeps n below 100 and two NOT
// NULL booleans, holding the rows a1 and b2.
class PostRecordsToTable : public TUserLocaleTest {
protected:
    void SetUp() override
    {
        // The locale base is set up first, so the user's locale is in force before the file is
        // made and the records are posted.
        TUserLocaleTest::SetUp();
        path = dir.File("post.sqlite");
        Sqlite3(path, "CREATE TABLE people (code TEXT UNIQUE, name TEXT, born DATE, height REAL, n INTEGER CHECK (n < 100), "
                      "ok BOOLEAN, enabled BOOLEAN NOT NULL, flag BOOLEAN NOT NULL);"
                      "INSERT INTO people VALUES ('a1', 'Ann', '1970-01-02', 1.5, 1, 1, 1, 1);"
                      "INSERT INTO people VALUES ('b2', 'Bob', NULL, NULL, 2, 0, 0, 0);");
    }
    TTempDir dir;
    QString path;
};

// The count of 3 covers records 0, 2 and 3; the empty record 1 is not counted. A1 replaces a1, so
// the key matched across case. Record 3 for b2 replaces the whole row, so the fields it leaves out
// come back empty. The height is written with the locale's decimal separator, and "$1F" is read as
// 31. Unreadable values are reported with their record index and a CRLF and left empty. The
// unknown field is passed over without an error. The table is left closed afterwards.
TEST_P(PostRecordsToTable, ReplacesByKeyAndReportsWhatItCouldNotRead)
{
    const QString decimal = TFormatSettings::User().DecimalSeparator;
    auto db = TDbConnection::OpenForWriting(path);
    auto table = db->NewTable("people");
    TZorvStringListList records(true);
    records.Add(new QStringList{"code=A1", "name=Ann Smith", "born=1971-03-04 05:06:07", "height=1" + decimal + "75",
                                "n=$1F", "ok=TRUE"});
    records.Add(new QStringList{});
    records.Add(new QStringList{"code=c3", "name=Cy", "height=tall", "ok=maybe", "born=someday", "unknown=1"});
    records.Add(new QStringList{"code=b2", "name=Bob twin"});
    QString errors;
    EXPECT_EQ(TDbUtils::PostRecordsToTable(*table, records, "code", errors), 3);
    EXPECT_FALSE(table->Active());
    EXPECT_EQ(errors, "Could not parse \"tall\" as a number for \"height\" in record \"2\".\r\n"
                      "Could not parse \"maybe\" as true or false for \"ok\" in record \"2\".\r\n"
                      "Could not parse \"someday\" as a date for \"born\" in record \"2\".\r\n");
    EXPECT_EQ(Sqlite3(path, ".mode list\nSELECT code, name, born, height, n, ok, enabled, flag FROM people ORDER BY code;"),
              "A1|Ann Smith|1971-03-04 05:06:07|1.75|31|1|1|0\n"
              "b2|Bob twin|||||1|0\n"
              "c3|Cy|||||1|0\n");
}

TEST_P(PostRecordsToTable, AFailedRowKeepsTheRowItWouldHaveReplaced)
{
    auto db = TDbConnection::OpenForWriting(path);
    auto table = db->NewTable("people");
    TZorvStringListList records(true);
    // The new row for a1 breaks a check of the table: the store fails and a1 stays.
    records.Add(new QStringList{"code=a1", "name=Ann twin", "n=500"});
    QString errors;
    // Nothing is counted as posted, and the error names the failing record by its index, 0.
    EXPECT_EQ(TDbUtils::PostRecordsToTable(*table, records, "code", errors), 0);
    EXPECT_TRUE(errors.startsWith("Could not store record \"0\": ")) << errors.toStdString();
    EXPECT_EQ(Sqlite3(path, "SELECT name FROM people ORDER BY code;"), "Ann\nBob\n");
}

TEST_P(PostRecordsToTable, ReadOnlyTableRefusesAndIsLeftAlone)
{
    // The file's hash before and after shows that the refused post wrote nothing.
    const QByteArray before = Sha256(path);
    auto db = TDbConnection::OpenReadOnly(dbtSqlite, path);
    auto table = db->NewTable("people");
    TZorvStringListList records(true);
    records.Add(new QStringList{"code=z9"});
    QString errors;
    EXPECT_EQ(TDbUtils::PostRecordsToTable(*table, records, "code", errors), 0);
    EXPECT_TRUE(errors.contains("read-only")) << errors.toStdString();
    EXPECT_EQ(Sha256(path), before);
    auto missing = db->NewTable("nobody");
    // A table that does not exist gives -1 rather than the 0 of a refused post.
    EXPECT_EQ(TDbUtils::PostRecordsToTable(*missing, records, "code", errors), -1);
}

INSTANTIATE_USER_LOCALES(PostRecordsToTable);

}  // namespace

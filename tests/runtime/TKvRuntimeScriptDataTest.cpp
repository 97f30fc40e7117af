// The script commands over data-link tables, against an SQLite file made
// and read back by the sqlite3 command line, and the export command, whose
// files xmllint and Python's csv read.

#include "engine/core/DKnowledgeBase.h"
#include "tests/runtime/ScriptTest.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Each test starts from a new SQLite file, made by the sqlite3 tool, with three rows in people and
// an empty staff table of the same columns. Only people is linked into the knowledge base here.
class RuntimeScriptData : public TScriptTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the sample knowledge base and the module it creates
        // must exist before a table can be added to sample.kb.
        TScriptTest::SetUp();
        database = dir.File("people.sqlite");
        // The rows are written by the sqlite3 tool and not by the engine, so anything the engine
        // later reports about this table must have come from reading the file.
        Sqlite3(database, "CREATE TABLE people (id INTEGER, name TEXT, age INTEGER);"
                          "INSERT INTO people VALUES (1, 'Ann', 31), (2, 'Bo', 45), (3, 'Smith', 27);"
                          "CREATE TABLE staff (id INTEGER, name TEXT, age INTEGER);");
        // The table is registered only after the file exists. The assertion stops the test early,
        // because every test below dereferences people.
        people = sample.kb->AddDbTable(sample.kb->AddDb(database, true), "people");
        ASSERT_TRUE(people && people->IsValid());
    }
    // sqlite3's default output gives one line per people row with fields joined by "|", then one
    // line with staff's row count. Right after SetUp that count line reads "0".
    QString Rows() const { return Sqlite3(database, "SELECT * FROM people; SELECT count(*) FROM staff;"); }

    TTempDir dir;
    QString database;
    // The data link the tests drive. It stays null until SetUp has registered it.
    TDbTableInfo* people = nullptr;
};

// Each step runs one MoveToDbRecord line and then checks the record number and the page. The
// expected values show the page moving on even when the record stays put: "x_3" and the unknown
// table leave record 2 current, and record 0 leaves no record (-1) while the page reaches Results.
TEST_F(RuntimeScriptData, MoveToDbRecordMovesTheTableToTheChosenRecordThenToTheNextPage)
{
    const struct {
        const char* line;
        int record;
        const char* page;
        const char* name;
    } steps[] = {
        {"MoveToDbRecord(people, 3_Smith)", 3, "Intro/first", "Smith"},
        {"MoveToDbRecord(PEOPLE, 2)", 2, "Intro/second", "Bo"},
        {"MoveToDbRecord(people, x_3)", 2, "strDataSectionTitle/score", "Bo"},
        {"MoveToDbRecord(nowhere, 1)", 2, "strDataSectionTitle/smoker", "Bo"},
        {"MoveToDbRecord(people, 0)", -1, "Results/", nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        // The question shown is answered first, so the next page is another.
        if (auto* question = dynamic_cast<TKvRuntimeDataItem*>(module->cItem())) {
            // The score question takes a number, so it gets "7". The other questions get "yes".
            ASSERT_TRUE(question->TryValue(question->Topic() == sample.score ? "7" : "yes"));
        }
        module->DoScriptAction(QString::fromLatin1(step.line));
        EXPECT_EQ(people->RecNumber(), step.record);
        EXPECT_EQ(Page(), QString::fromLatin1(step.page));
        // The last step leaves no current record, so there is no field to read.
        if (!step.name)
            continue;
        // Reading a field of the current row confirms the move landed on the named row, not just
        // on a row number.
        module->DoScriptAction("$who = DbGetFieldValue(people, name)");
        EXPECT_EQ(Text("who"), QString::fromLatin1(step.name));
    }
    // Field names also match without regard to case (AGE). A numeric column reads back as the
    // float 31.
    module->DoScriptAction("MoveToDbRecord(people, 1)");
    module->DoScriptAction("$age = DbGetFieldValue(people, AGE)");
    EXPECT_EQ(module->GetSessionVariableAsFloat("age"), 31);
    // Without a result variable, the field value lands in the session variable with the empty
    // name.
    module->DoScriptAction("DbGetFieldValue(people, name)");
    EXPECT_EQ(Text(""), "Ann");
    // No step posts a message, not even the unknown table or record 0, so a move that cannot be
    // made fails quietly.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RuntimeScriptData, TablesAndFieldsThatDoNotExistRaise)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"DbGetFieldValue(nowhere, name)", "no table nowhere"},
        {"DbGetFieldValue(people, nothing)", "no field nothing"},
        {"DbSetFieldValue(people, nothing, 1)", "no field nothing"},
        {"CopyDbTable(nowhere, people)", "no table nowhere"},
        {"CopyDbTable(people, nowhere)", "no table nowhere"},
        {"EditDbTable(nowhere)", "no table nowhere"},
        {"AppendDbRow(nowhere)", "no table nowhere"},
        {"RefreshDbTable(nowhere)", "no table nowhere"},
        {"DbGetFieldValue(people)", "DbGetFieldValue has 1 parameters, not 2"},
    };
    // Each line must raise exactly this text. In the arity message the first number is the count
    // given and the second the count required: one given, two required.
    for (const auto& c : cases)
        EXPECT_EQ(Raised(QString::fromLatin1(c.line)), QString::fromLatin1(c.message)) << c.line;
}

TEST_F(RuntimeScriptData, WritesThroughTheReadOnlyDataLinksReportTheirFailureAndChangeNothing)
{
    // staff is linked on the same database so that CopyDbTable has a real target. The refusal must
    // then come from the write itself, not from a missing table.
    sample.kb->AddDbTable(people->DB(), "staff");
    // The row dump and the file hash are taken before any write, so both the content and the raw
    // bytes can be compared afterwards.
    const QString rows = Rows();
    const QByteArray bytes = Sha256(database);
    const struct {
        const char* line;
        const char* reason;
    } writes[] = {
        {"CopyDbTable(people, staff)", "cannot be replaced"},
        {"AppendDbRow(people)", "read-only"},
        {"DbSetFieldValue(people, name, Jones)", "read-only"},
    };
    for (const auto& write : writes) {
        // Only a substring of each message is checked: the reason word.
        const QString raised = Raised(QString::fromLatin1(write.line));
        EXPECT_TRUE(raised.contains(QString::fromLatin1(write.reason))) << write.line << ": " << raised.toStdString();
    }
    EXPECT_EQ(Rows(), rows);
    // The literal guards against a setup that already differed from the seeded rows. The hash at
    // 113 shows the file bytes were not touched at all.
    EXPECT_EQ(Rows(), "1|Ann|31\n2|Bo|45\n3|Smith|27\n0\n");
    EXPECT_EQ(Sha256(database), bytes);
    // After the failed writes the table is still on its first row.
    module->DoScriptAction("$who = DbGetFieldValue(people, name)");
    EXPECT_EQ(Text("who"), "Ann") << "the data set kept its rows";
}

TEST_F(RuntimeScriptData, RefreshReadsTheTableAgainAndTheHostShowsAndClosesItsMonitor)
{
    // The file changes behind the engine's back.
    Sqlite3(database, "UPDATE people SET name = 'Anna' WHERE id = 1;");
    // The engine still returns the old value, so it reads from rows it already loaded until a
    // refresh.
    module->DoScriptAction("$who = DbGetFieldValue(people, name)");
    EXPECT_EQ(Text("who"), "Ann");
    // RunScript runs the two lines in order, so the second read sees the rows reloaded by the
    // first.
    module->RunScript("RefreshDbTable(people)\n$who = DbGetFieldValue(people, name)");
    EXPECT_EQ(Text("who"), "Anna");

    // "People" differs in case from the registered name, yet the host is asked to monitor
    // "people".
    module->DoScriptAction("EditDbTable(People)");
    // Removing the table closes its monitor; this is recorded as the second host call.
    sample.kb->RemoveDbTable(people);
    EXPECT_EQ(host.calls, QStringList({"OpenDbMonitor people", "CloseDbTableMonitor people"}));
    // The module is destroyed before the knowledge base. Destroying the knowledge base closes its
    // windows as the very last host call.
    module.reset();
    sample.kb.reset();
    EXPECT_EQ(host.calls.last(), "CloseKbWindows");
}

TEST_F(RuntimeScriptData, TheExportWritesEachKindInTheEncodingItsReadersExpect)
{
    Answer(sample.score, 42);
    // A value holding a comma and double quotes tests the quoting of each format.
    Answer(sample.smoker, QStringLiteral("yes, \"often\""));
    // Turns the oracle's JSON array of arrays into one "|"-joined line per row. For example,
    // [["score","","data","42","0","0"]] becomes "score||data|42|0|0".
    const auto rows = [](const QString& aJson) {
        QStringList lines;
        for (const QJsonValue& row : QJsonDocument::fromJson(aJson.toUtf8()).array()) {
            QStringList fields;
            for (const QJsonValue& field : row.toArray())
                fields << field.toString();
            lines << fields.join('|');
        }
        return lines;
    };

    // The fake host hands back exportFile when asked for a name. Going by the expectations, the
    // file's extension decides the format.
    host.exportFile = dir.File("state.xml");
    module->DoScriptAction("ExportCurrentKbData");
    QFile xml(host.exportFile);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    // The raw file must begin with the UTF-16 little-endian byte order mark followed by the XML
    // declaration.
    EXPECT_TRUE(xml.readAll().startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
    const TOracleResult read = RunOracle("xml_read.py", {host.exportFile});
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(read.output.toUtf8()).object();
    EXPECT_EQ(root["tag"].toString(), "Kalvorin_State");
    // The oracle prints JSON, so the value's quotes appear backslash-escaped.
    EXPECT_TRUE(read.output.contains("yes, \\\"often\\\"")) << read.output.toStdString();

    const struct {
        const char* file;
        const char* kind;
    } tables[] = {{"state.CSV", "csv"}, {"state.txt", "tsv"}, {"state", "tsv"}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.file);
        host.exportFile = dir.File(table.file);
        module->DoScriptAction("ExportCurrentKbData");
        const TOracleResult tableRead = RunOracle("tables.py", {QString::fromLatin1(table.kind), host.exportFile});
        ASSERT_EQ(tableRead.exitCode, 0) << tableRead.errors.toStdString();
        const QStringList lines = rows(tableRead.output);
        EXPECT_TRUE(lines.contains("smoker||data|yes, \"often\"|0|0")) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("score||data|42|0|0")) << lines.join('\n').toStdString();
    }

    // An empty name acts as the user cancelling. The host is still asked, for a fifth time. The
    // folder still holds exactly five files: the database plus the four exports.
    host.exportFile.clear();
    module->DoScriptAction("ExportCurrentKbData");
    EXPECT_EQ(host.calls.count("GetDataExportFilename"), 5);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 5) << "a cancelled export writes nothing";
}

}  // namespace

/*
 * Tests how a knowledge base saves and reloads its data-link configuration (databases, tables,
 * joins and each topic's link) as a binary stream and as an ini file, and how it loads
 * hand-written streams. SetUp makes an SQLite file with two tables and a one-record dBASE file,
 * both watched so TearDown fails if loading writes to them. BuildConfiguration binds topics to
 * those tables by looking them up by name, so every test calls AddTopics first. Saved writes
 * through SaveDbCfgToStream, which is also where aliases are assigned and the dirty flag is
 * cleared. The raw-stream tests write fields in the order the saver uses.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/DataLinkTest.h"
#include "tests/foundation/TempUserFolders.h"
#include "tests/support/Oracle.h"

namespace {

class DbConfiguration : public TDataLinkTest {
protected:
    void SetUp() override
    {
        TDataLinkTest::SetUp();
        // In towns, record 1 has pop 250000, which with factor 0.001 is the 250 the round trip
        // reads back; details only has a row for town 2.
        sqlite = MakeSqlite("survey.sqlite", "CREATE TABLE towns (id INTEGER, name TEXT, pop INTEGER);"
                                             "INSERT INTO towns VALUES (1, 'Aberville', 250000), (2, 'Bexham', 90);"
                                             "CREATE TABLE details (town INTEGER, mayor TEXT);"
                                             "INSERT INTO details VALUES (2, 'Ida');");
        dbf = dir.File("roads.dbf");
        // One record ("Main", "2") is written by the outside tool and the file is watched like the
        // SQLite one.
        MakeDbf(dbf, {"-s", "NAME", "12", "-n", "LANES", "4", "0"}, {{"Main", "2"}});
        Watch(dbf);
    }
    // Two databases, three tables, one join and two bound links.
    void BuildConfiguration(DKnowledgeBase& aKB)
    {
        TDbInfo* survey = aKB.AddDb(sqlite, true);
        TDbTableInfo* towns = aKB.AddDbTable(survey, "towns");
        aKB.AddDbTable(survey, "details");
        // The dBASE table is named by its file name, and the round trip reads back "roads.dbf" as
        // the link's table name.
        TDbTableInfo* roads = aKB.AddDbTable(aKB.AddDb(dbf, true), "roads.dbf");
        auto* join = new TDbTableJoinInfo();
        join->SetMasterTableName("towns");
        join->SetMasterFieldName("id");
        join->SetSlaveTableName("details");
        join->SetSlaveFieldName("town");
        // A failed assertion here returns only from this helper, and the calling test goes on with
        // a partial configuration.
        ASSERT_TRUE(aKB.AddDbTableJoin(join));
        // Links are reached through the named topics, so AddTopics must have run on aKB before
        // this.
        TDbLinkInfo* population = aKB.GetNamedObject("population")->DbLink();
        population->SetTable(towns);
        population->SetFieldName("pop");
        population->SetFactor(0.001);
        // The default "5" comes back from the ini form as DefaultValueX 5.
        population->SetDefaultValue("5");
        aKB.GetNamedObject("lanes")->DbLink()->SetTable(roads);
        aKB.GetNamedObject("lanes")->DbLink()->SetFieldName("LANES");
    }
    void AddTopics(DKnowledgeBase& aKB)
    {
        for (const char* name : {"population", "lanes"})
            aKB.AddTopic(new DSimpleVarNode(&aKB, name));
        aKB.AddTopic(new DGoalNode(&aKB, "livable"));
    }
    // When anIni is given, the ini gets the sections and the stream bytes are still returned, as
    // the password test shows.
    QByteArray Saved(DKnowledgeBase& aKB, TZorvMemIniFile* anIni = nullptr)
    {
        TMemoryStream stream;
        aKB.SaveDbCfgToStream(stream, anIni);
        return stream.Data();
    }

    QString sqlite;
    QString dbf;
};

TEST_F(DbConfiguration, AliasesAreUniqueAndAvoidTheReservedNames)
{
    auto* area = Add<DSimpleVarNode>("Area");
    auto* total = Add<DSimpleVarNode>("area total");
    auto* id = Add<DSimpleVarNode>("id");
    const QString path = MakeSqlite("ids.sqlite", "CREATE TABLE id (x INTEGER);");
    TDbTableInfo* table = kb->AddDbTable(kb->AddDb(path, true), "id");
    // Aliases are only assigned while saving, so the save must come before they are read.
    Saved(*kb);
    // Aliases are upper-cased names with spaces turned into underscores; "Area" gets a _1 suffix
    // even though no other AREA exists, and "id" gets one because the table keeps "ID".
    EXPECT_EQ(area->DbLink()->alias, "AREA_1");
    EXPECT_EQ(total->DbLink()->alias, "AREA_TOTAL");
    EXPECT_EQ(id->DbLink()->alias, "ID_1");
    EXPECT_EQ(table->Alias(), "ID");
}

TEST_F(DbConfiguration, StreamRoundTripKeepsDatabasesTablesJoinsAndBindings)
{
    AddTopics(*kb);
    BuildConfiguration(*kb);
    // Binding marks the configuration dirty, and saving clears the flag again.
    EXPECT_TRUE(kb->DbCfgIsDirty());
    EXPECT_TRUE(kb->HasData());
    TMemoryStream stream(Saved(*kb));
    EXPECT_FALSE(kb->DbCfgIsDirty());

    DKnowledgeBase other;
    AddTopics(other);
    // BytesLeft 0 below shows the loader reads exactly the fields the saver wrote, with nothing
    // left over.
    other.LoadDbCfgFromStream(&stream, true, nullptr);
    EXPECT_EQ(stream.BytesLeft(), 0);
    EXPECT_EQ(other.DbCount(), 2);
    EXPECT_EQ(other.DbTableCount(), 3);
    ASSERT_EQ(other.DbTableJoinCount(), 1);
    // The join's slave is resolved to the details table object loaded into the other knowledge
    // base, not just matched by name.
    EXPECT_EQ(other.GetDbTableJoin(0)->slaveTable(), other.GetDbTable(QStringLiteral("details")));
    const TDbLinkInfo* population = other.GetNamedObject("population")->DbLink();
    EXPECT_EQ(population->GetTableName(), "towns");
    EXPECT_EQ(population->GetFieldName(), "pop");
    EXPECT_DOUBLE_EQ(population->factor(), 0.001);
    EXPECT_EQ(population->DefaultValue(), "5");
    EXPECT_EQ(population->alias, kb->GetNamedObject("population")->DbLink()->alias);
    EXPECT_EQ(other.GetNamedObject("lanes")->DbLink()->GetTableName(), "roads.dbf");
    // After loading, the variable already holds towns' first record, 250000 × 0.001 = 250.
    EXPECT_DOUBLE_EQ(static_cast<DSimpleVarNode*>(other.GetNamedObject("population"))->GetValue()->AsFloat(), 250);
    EXPECT_FALSE(other.DbCfgIsDirty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

// SetID(41) makes the link record carry 41 as its owner id, just before the owner name in the
// decoded list.
TEST_F(DbConfiguration, StreamBytesReadWithPythonStruct)
{
    auto* population = Add<DSimpleVarNode>("population");
    population->SetID(41);
    TDbTableInfo* towns = kb->AddDbTable(kb->AddDb(sqlite, true), "towns");
    population->DbLink()->SetTable(towns);
    population->DbLink()->SetFieldName("pop");
    const QString layout = "i i "                    // version, databases
                           "S S S S S ? ? i i i "    // database record, word, tables
                           "S S S ? ? i i S S S i i " // table record, word
                           "i "                      // links
                           "i S S S S S ? S S S S ? d i ? " // link record
                           "i i i *";               // version 1, joins, version 0
    // The oracle prints one line per field and empty texts as empty lines,
    // which the decoder leaves out.
    EXPECT_EQ(DecodeRecord(Saved(*kb), layout),
              QStringList({"0", "1", "survey.sqlite", sqlite, "0", "0", "0",       // database
                           "0", "1",                                                 // word, tables
                           "towns", "TOWNS", "0", "0", "0", "3", "0", "0",           // table, word
                           "1", "41", "population", "TOWNS", "pop", "POPULATION",   // link
                           "0", "0", "1.0", "1", "0", "1", "0", "0", "end"}));
}

// The ini is written to disk so the outside parser reads the same file that is then loaded back.
TEST_F(DbConfiguration, IniFormReadsWithConfigparserAndLoadsBack)
{
    TTempUserFolders folders;
    AddTopics(*kb);
    BuildConfiguration(*kb);
    TZorvMemIniFile ini(dir.File("cfg.ini"));
    Saved(*kb, &ini);
    ini.UpdateFile();
    const TOracleResult read = RunOracle("ini_read.py", {dir.File("cfg.ini")});
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    const QStringList lines = read.output.split('\n');
    // DbLinkCount is 3 with only two links bound, and the table section name DbTable_0_1 carries
    // both the database index and the table index of details.
    for (const char* expected : {"[KB]", "DbCount=2", "DbLinkCount=3", "DbTableJoinCount=1", "[DB_0]", "DbTableCount=2",
                                 "[DbTable_0_1]", "TableName=details", "[DbTableJoin_0]", "SlaveFieldName=town",
                                 "#tableName=towns", "fieldname=pop", "Factor=0.001", "DefaultValueX=5"})
        EXPECT_TRUE(lines.contains(expected)) << expected << "\n" << read.output.toStdString();

    DKnowledgeBase other;
    AddTopics(other);
    TZorvMemIniFile again(dir.File("cfg.ini"));
    // Reading from the ini alone takes a null stream.
    other.LoadDbCfgFromStream(nullptr, false, &again);
    EXPECT_EQ(other.DbCount(), 2);
    EXPECT_EQ(other.DbTableCount(), 3);
    EXPECT_EQ(other.DbTableJoinCount(), 1);
    EXPECT_EQ(other.GetNamedObject("population")->DbLink()->GetFieldName(), "pop");
    EXPECT_DOUBLE_EQ(other.GetNamedObject("population")->DbLink()->DefaultValueX(), 5);
    EXPECT_FALSE(other.DbCfgIsDirty());
}

TEST_F(DbConfiguration, StoredPasswordsAreProtectedAndPlainOnesStillRead)
{
    TTempUserFolders folders;
    TZorvMemIniFile legacy;
    // A plain password is read as written, including the semicolon.
    legacy.SetAsString("[KB]\r\nDbCount=1\r\n[DB_0]\r\nFilename=" + sqlite + "\r\nPwd=s3cret;x\r\nUid=me\r\n");
    kb->LoadDbCfgFromStream(nullptr, false, &legacy);
    ASSERT_EQ(kb->DbCount(), 1);
    EXPECT_EQ(kb->GetDb(0)->Pwd(), "s3cret;x");
    TZorvMemIniFile ini;
    const QByteArray bytes = Saved(*kb, &ini);
    EXPECT_FALSE(bytes.contains(QStringLiteral("s3cret").toUtf8()));
    // Twelve bytes is "s3cret" as UTF-16, so neither the 8-bit nor the 16-bit form of the password
    // may appear in the saved bytes.
    EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(u"s3cret"), 12)));
    // Only the prefix of the stored value is checked; loading the stream back must give the plain
    // text again.
    EXPECT_TRUE(ini.ReadString("DB_0", "Pwd", "").startsWith("zps1:"));
    DKnowledgeBase other;
    TMemoryStream stream(bytes);
    other.LoadDbCfgFromStream(&stream, false, nullptr);
    EXPECT_EQ(other.GetDb(0)->Pwd(), "s3cret;x");
}

TEST_F(DbConfiguration, LoadingFindsOwnersByIdThenNameAndReportsFailuresOnce)
{
    // The message is registered in English so that the reported text can be compared exactly.
    t::RegisterLanguage("en", {{"msgDbCfgReadFailure", "%d of %d data links failed"}});
    t::SetLanguage("en");
    AddTopics(*kb);
    BuildConfiguration(*kb);
    // roads.dbf has no NOSUCH field, so this is the one link out of three that fails on loading.
    kb->GetNamedObject("lanes")->DbLink()->SetFieldName("NOSUCH");
    const QByteArray bytes = Saved(*kb);

    DKnowledgeBase other;
    AddTopics(other);
    auto* population = other.GetNamedObject("population");
    // The id 999 differs from the saved one, so the owner has to be found by its name
    // "population".
    population->SetID(999);
    TMemoryStream stream(bytes);
    other.LoadDbCfgFromStream(&stream, true, nullptr);
    EXPECT_EQ(population->DbLink()->GetFieldName(), "pop") << "a stale id, a matching name";
    // After this load, which had both a failed link and a name fallback, the configuration stays
    // dirty.
    EXPECT_TRUE(other.DbCfgIsDirty());
    EXPECT_EQ(messages, QStringList({"1 of 3 data links failed"}));
    // Resets the language registry, which is shared state, so other tests do not see this message.
    t::Reset();
}

TEST_F(DbConfiguration, RefusedJoinsAndRepeatedOwnersAreDroppedAndReadingGoesOn)
{
    TMemoryStream stream;
    // Version 0, no databases, then two link records for the same owner name, with factors 3 and
    // 4.
    stream.WriteInt(0);
    stream.WriteInt(0);
    stream.WriteInt(2);
    for (int i = 0; i < 2; ++i) {
        stream.WriteInt(77);
        stream.WriteString("population");
        for (int s = 0; s < 4; ++s)
            stream.WriteString(i == 0 && s == 2 ? "Shown" : "");
        stream.WriteBool(false);
        for (int s = 0; s < 4; ++s)
            stream.WriteString("");
        stream.WriteBool(false);
        stream.WriteDouble(i == 0 ? 3 : 4);
        stream.WriteInt(1);
        stream.WriteBool(false);
    }
    // Version 1 and two joins: the first has a missing slave table "nowhere", and the second names
    // towns, which is not loaded since there are no databases.
    stream.WriteInt(1);
    stream.WriteInt(2);
    for (const char* slave : {"nowhere", "towns"}) {
        for (const char* name : {"towns", "id", slave, "id"})
            stream.WriteString(name);
        stream.WriteInt(0);
    }
    // The closing version word 0.
    stream.WriteInt(0);
    // The topic is added after the stream is built and its id is not 77, so it is matched by name.
    auto* population = Add<DSimpleVarNode>("population");
    stream.Rewind();
    kb->LoadDbCfgFromStream(&stream, true, nullptr);
    EXPECT_EQ(stream.BytesLeft(), 0);
    EXPECT_DOUBLE_EQ(population->DbLink()->factor(), 3) << "the second record for one owner is dropped";
    EXPECT_EQ(population->DbLink()->GetDisplayName(), "Shown");
    EXPECT_EQ(kb->DbTableJoinCount(), 0);
    // Dropping the repeated record and the refused joins does not mark the configuration dirty.
    EXPECT_FALSE(kb->DbCfgIsDirty());
}

TEST_F(DbConfiguration, VersionWordsAboveTheKnownOnesAreRefused)
{
    const auto database = [](TMemoryStream& s) {
        for (int i = 0; i < 5; ++i)
            s.WriteString("");
        s.WriteBool(false);
        s.WriteBool(false);
        // A database record is five texts, two flags and one number.
        s.WriteInt(0);
    };
    const std::function<void(TMemoryStream&)> streams[] = {
        [](TMemoryStream& s) { s.WriteInt(1); },
        [&](TMemoryStream& s) { s.WriteInt(0); s.WriteInt(1); database(s); s.WriteInt(1); },
        [&](TMemoryStream& s) {
            // The table record is three texts, two flags and two numbers, followed here by the
            // word 1.
            s.WriteInt(0); s.WriteInt(1); database(s); s.WriteInt(0); s.WriteInt(1);
            for (const char* text : {"t", "", ""})
                s.WriteString(text);
            s.WriteBool(false); s.WriteBool(false); s.WriteInt(0); s.WriteInt(0); s.WriteInt(1);
        },
        [](TMemoryStream& s) { s.WriteInt(0); s.WriteInt(0); s.WriteInt(0); s.WriteInt(2); },
        [](TMemoryStream& s) { s.WriteInt(0); s.WriteInt(0); s.WriteInt(0); s.WriteInt(1); s.WriteInt(0); s.WriteInt(1); },
    };
    // Each stream puts the value word at a different version position, one above what that
    // position accepts: 1 where the first word must be 0, 1 after the database and table records,
    // 2 where the links section allows 1, and 1 where the closing word must be 0. The exception
    // text names that position.
    for (int word = 1; word <= 5; ++word) {
        TMemoryStream stream;
        streams[word - 1](stream);
        stream.Rewind();
        DKnowledgeBase other;
        try {
            other.LoadDbCfgFromStream(&stream, false, nullptr);
            ADD_FAILURE() << "word " << word << " accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("DKnowledgeBase.LoadDbCfgFromStream (%1)").arg(word)))
                << e.Message().toStdString();
        }
    }
}

// Closing must also reset the links held by topics, not only empty the knowledge base's lists.
TEST_F(DbConfiguration, ClosingEmptiesTheListsAndClearsEveryLink)
{
    AddTopics(*kb);
    BuildConfiguration(*kb);
    auto* population = static_cast<DSimpleVarNode*>(kb->GetNamedObject("population"));
    ASSERT_NE(population->GetValue(), nullptr);
    kb->CloseDbCfg();
    EXPECT_EQ(kb->DbCount(), 0);
    EXPECT_EQ(kb->DbTableCount(), 0);
    EXPECT_EQ(kb->DbTableJoinCount(), 0);
    EXPECT_EQ(population->GetValue(), nullptr);
    // A closed link goes back to factor 1 and no table.
    EXPECT_DOUBLE_EQ(population->DbLink()->factor(), 1);
    EXPECT_EQ(population->DbLink()->table(), nullptr);
    // livable's link was never changed, so closing frees it instead of resetting it.
    EXPECT_FALSE(kb->GetNamedObject("livable")->HasDbLinkObject()) << "a link left as new is freed";
    EXPECT_FALSE(kb->HasData());
}

}  // namespace

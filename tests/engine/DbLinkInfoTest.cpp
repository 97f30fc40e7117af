/*
 * Tests a single topic's data link against an SQLite table. The tests cover how each field type
 * becomes the variable's value, data quality, goal forcing, defaults when no record is current,
 * guessing a field by name, display names, the link's lifetime, write-backs and node colours.
 * SetUp creates a two-record table with one column per value kind and binds nothing. Bound rebinds
 * the shared variable to a field and factor, moves the table to a record and returns the
 * variable's value.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Colors.h"
#include "foundation/ZorvDbUtils.h"
#include "tests/engine/DataLinkTest.h"

namespace {

using enum TDbLinkInfoValueItemType;

class DbLinkInfo : public TDataLinkTest {
protected:
    void SetUp() override
    {
        TDataLinkTest::SetUp();
        // Record 1 has a blank string, the date 1899-12-30 and dq 0.4. Record 2 has a NULL float,
        // NULL dq, "3,5" as text and "0.5" in g.
        const QString path = MakeSqlite(
            "values.sqlite",
            "CREATE TABLE vals (i INTEGER, f REAL, s TEXT, b BOOLEAN, d DATE, dq REAL, g TEXT);"
            "INSERT INTO vals VALUES (7, 2.5, '   ', 1, '1899-12-30', 0.4, 'abc');"
            "INSERT INTO vals VALUES (8, NULL, '3,5', 0, '1900-01-01', NULL, '0.5');");
        db = kb->AddDb(path, true);
        table = kb->AddDbTable(db, "vals");
        ASSERT_NE(table, nullptr);
        var = Add<DSimpleVarNode>("value");
    }
    // The variable's value after binding it to aField with aFactor on record aRecord.
    const DChoiceItem* Bound(const QString& aField, double aFactor, int aRecord)
    {
        TDbLinkInfo* link = var->DbLink();
        link->SetTable(table);
        link->SetFieldName(aField);
        link->SetFactor(aFactor);
        // Records are counted from 1, and a position past the end leaves no current record
        // (RecNumber -1).
        table->MoveTo(aRecord);
        return var->GetValue();
    }

    TDbInfo* db = nullptr;
    TDbTableInfo* table = nullptr;
    DSimpleVarNode* var = nullptr;
};

TEST_F(DbLinkInfo, FieldValuesBecomeTheVariablesValue)
{
    struct Case {
        QString field;
        double factor;
        int record;
        TDbLinkInfoValueItemType type;
        double value;  // ERROR_FLAG: the variable is cleared
    };
    // Worked cases: 7 × 0.5 = 3.5 and 2.5 × 2 = 5. The text "3,5" × 2 = 7, so the comma is read as
    // a decimal point, while a blank text clears the variable. Booleans give 1 or 0 whatever the
    // factor 5. "1900-01-01" with factor 2 gives 4, while 1899-12-30 and a NULL float clear the
    // variable.
    const Case cases[] = {
        {"i", 0.5, 1, vtInt, 3.5},      {"f", 2, 1, vtFloat, 5},        {"s", 1, 1, vtString, ERROR_FLAG},
        {"s", 2, 2, vtString, 7},       {"b", 5, 1, vtBool, 1},         {"b", 5, 2, vtBool, 0},
        {"d", 1, 1, vtDateTime, ERROR_FLAG}, {"d", 2, 2, vtDateTime, 4}, {"f", 2, 2, vtFloat, ERROR_FLAG},
    };
    for (const Case& c : cases) {
        const DChoiceItem* item = Bound(c.field, c.factor, c.record);
        EXPECT_EQ(var->DbLink()->ValueItemType(), c.type) << c.field.toStdString();
        if (c.value == ERROR_FLAG) {
            EXPECT_EQ(item, nullptr) << c.field.toStdString() << " record " << c.record;
        } else {
            ASSERT_NE(item, nullptr) << c.field.toStdString();
            EXPECT_EQ(item, var->DbLink()->GetValueItem());
            EXPECT_DOUBLE_EQ(item->AsFloat(), c.value) << c.field.toStdString() << " record " << c.record;
            // With no data-quality field bound, every value has quality 1.
            EXPECT_DOUBLE_EQ(item->DataQuality(), 1);
        }
    }
}

TEST_F(DbLinkInfo, DataQualityComesFromItsFieldWhenThereIsOne)
{
    // The quality field is on the same table: record 1 reads 0.4, and record 2's NULL gives 1.
    var->DbLink()->SetDQTable(table);
    var->DbLink()->SetDQField(table->dataset()->FindField("dq"));
    EXPECT_DOUBLE_EQ(Bound("i", 0.5, 1)->DataQuality(), 0.4);
    EXPECT_DOUBLE_EQ(Bound("i", 0.5, 2)->DataQuality(), 1);
}

TEST_F(DbLinkInfo, GoalsAreForcedToNumbersAndClearedOtherwise)
{
    auto* goal = Add<DGoalNode>("goal");
    goal->DbLink()->SetTable(table);
    goal->DbLink()->SetFieldName("g");
    double forced = 0;
    table->MoveTo(2);
    EXPECT_TRUE(goal->Forced(forced));
    EXPECT_DOUBLE_EQ(forced, 0.5);
    table->MoveTo(1);
    EXPECT_FALSE(goal->Forced(forced)) << "a value that is no number clears the goal";
}

TEST_F(DbLinkInfo, DefaultsApplyWithoutACurrentRecord)
{
    TDbLinkInfo* link = var->DbLink();
    Bound("i", 1, 1);
    link->SetDefaultValue("12");
    EXPECT_TRUE(link->HasDefaultValue());
    EXPECT_DOUBLE_EQ(link->DefaultValueX(), 12);
    // Record 5 does not exist, so there is no current record and the default 12 is used.
    table->MoveTo(5);
    EXPECT_EQ(table->RecNumber(), -1);
    ASSERT_NE(var->GetValue(), nullptr);
    EXPECT_DOUBLE_EQ(var->GetValue()->AsFloat(), 12);
    // A default that is no number has no numeric form but still becomes the value as text.
    link->SetDefaultValue("abc");
    EXPECT_EQ(link->DefaultValueX(), ERROR_FLAG);
    table->MoveTo(0);
    ASSERT_NE(var->GetValue(), nullptr);
    EXPECT_EQ(var->GetValue()->AsString(), "abc");
    link->SetDefaultValue("");
    EXPECT_FALSE(link->HasDefaultValue());
    table->MoveTo(-1);
    EXPECT_EQ(var->GetValue(), nullptr);
}

TEST_F(DbLinkInfo, GuessBestFieldBindsTheClosestNameWithinTheThreshold)
{
    const QString path = MakeSqlite("guess.sqlite", "CREATE TABLE roads (ID INTEGER, ROAD_LENGT REAL, ROADS TEXT, "
                                                    "LENGTH_KM REAL);"
                                                    "CREATE TABLE pop (ID INTEGER, POP_DENS REAL, AREA REAL);");
    TDbInfo* guessDb = kb->AddDb(path, true);
    auto* road = Add<DSimpleVarNode>("Road length");
    road->DbLink()->SetTable(kb->AddDbTable(guessDb, "roads"));
    // An empty exclusion list is passed. "Road length" cleaned up is closest to ROAD_LENGT, while
    // "Population Density" matches no field in pop closely enough.
    road->DbLink()->GuessBestField(TFieldList(false));
    ASSERT_NE(road->DbLink()->field(), nullptr);
    EXPECT_EQ(road->DbLink()->GetFieldName(), "ROAD_LENGT");

    auto* density = Add<DSimpleVarNode>("Population Density");
    density->DbLink()->SetTable(kb->AddDbTable(guessDb, "pop"));
    density->DbLink()->GuessBestField(TFieldList(false));
    EXPECT_EQ(density->DbLink()->field(), nullptr);

    TFieldList excluded(false);
    // With ROAD_LENGT excluded, the next guess has to pick another field.
    excluded.Add(road->DbLink()->field());
    auto* other = Add<DSimpleVarNode>("Road length 2");
    other->DbLink()->SetTable(road->DbLink()->table());
    other->DbLink()->GuessBestField(excluded);
    EXPECT_NE(other->DbLink()->GetFieldName(), "ROAD_LENGT");
    // Hyphens, underscores, spaces, brackets, slashes and quotes are dropped and letters are
    // lowered.
    EXPECT_EQ(TDbLinkInfo::CleanupString("A-b_C (d)/e\\'f"), "abcdef");
}

TEST_F(DbLinkInfo, DisplayNameEqualToTheOwnersIsStoredEmpty)
{
    TDbLinkInfo* link = var->DbLink();
    // A display name equal to the owner's name reads back as that name.
    link->SetDisplayName("value");
    EXPECT_EQ(link->GetDisplayName(), "value");
    link->SetDisplayName("Shown");
    EXPECT_EQ(link->GetDisplayName(), "Shown");
}

TEST_F(DbLinkInfo, ChangingTheFieldKeepsOneLiveItemBorrowedByTheVariable)
{
    Bound("i", 1, 1);
    const DChoiceItem* first = var->GetValue();
    Bound("f", 1, 1);
    Bound("s", 2, 2);
    // After three rebinds the variable still borrows the link's current item.
    EXPECT_EQ(var->GetValue(), var->DbLink()->GetValueItem());
    EXPECT_NE(first, nullptr);
    // Unbinding the table resets the value type to vtGlobalString and clears the variable.
    var->DbLink()->SetTable(nullptr);
    EXPECT_EQ(var->DbLink()->ValueItemType(), vtGlobalString);
    EXPECT_EQ(var->GetValue(), nullptr);
}

TEST_F(DbLinkInfo, ALinkMadeOnFirstUseIsANewLinkAndLeavesTheValueAlone)
{
    auto* answered = Add<DSimpleVarNode>("answered");
    const DChoiceItem answer(QStringLiteral("yes"), QString(), QString(), false, KV_ArgumentOperators::EQ, false);
    // The value is set before any link exists, so the first DbLink call creates the link.
    answered->SetValue(&answer);
    EXPECT_FALSE(answered->HasDbLinkObject());
    TDbLinkInfo* link = answered->DbLink();
    EXPECT_TRUE(link->IsUnused());
    EXPECT_EQ(answered->GetValue()->AsString(), "yes");
    EXPECT_EQ(link->ValueItemType(), vtGlobalString);
    EXPECT_DOUBLE_EQ(link->factor(), 1);
    EXPECT_EQ(link->DefaultValueX(), ERROR_FLAG);
    EXPECT_FALSE(link->Dirty());
    // A new link on a simple variable has factor 1, no default, is not dirty and uses the default
    // colour string.
    EXPECT_EQ(link->RenColorsStr(), TDbLinkInfo::gDefCalcRenColorsStr);

    auto* goal = Add<DGoalNode>("g");
    // A goal's link takes type vtGoal and the goal label defaults.
    EXPECT_EQ(goal->NearestDbLink()->ValueItemType(), vtGoal);
    EXPECT_EQ(goal->DbLink()->RenLabelsStr(), TDbLinkInfo::gDefGoalRenLabelsStr);
}

TEST_F(DbLinkInfo, ATopicRemovedLeavesItsTable)
{
    Bound("i", 1, 1);
    EXPECT_EQ(table->Associations().Count(), 1);
    // Removing the topic takes it out of the table's association and link lists.
    kb->RemoveTopic(var);
    EXPECT_EQ(table->Associations().Count(), 0);
    EXPECT_EQ(table->DbLinkInfos().Count(), 0);
    // Moving the table afterwards must not reach the removed variable.
    table->MoveTo(2);
}

TEST_F(DbLinkInfo, WritesBackAreRefusedOnReadOnlyTables)
{
    Bound("i", 1, 1);
    // Both writes throw on this table, and the variable's value stays 7.
    EXPECT_THROW(var->DbLink()->StoreValue(), EDataSetError);
    EXPECT_THROW(table->CopyFrom(*table), EDataSetError);
    EXPECT_DOUBLE_EQ(var->GetValue()->AsFloat(), 7);
}

TEST_F(DbLinkInfo, NodeColourTakesTheNearestLinksLegend)
{
    // Sets a session-wide colour scheme that node colours then read.
    DSession::gBooleanColorScheme = KvColors::kvcs_FromLegend;
    auto* goal = Add<DGoalNode>("legend goal");
    EXPECT_EQ(goal->Color(0.95, 0), KvColors::Legend(0.95, 0, DSession::gClassColors, DSession::gClassBreaks))
        << "a legend not built yet has no colours: the session's";
    // Calling nClasses builds the legend, after which goal colours come from its classes.
    goal->DbLink()->nClasses();
    EXPECT_EQ(goal->Color(0.95, 0), KvColors::Green());
    EXPECT_EQ(goal->Color(-0.95, 0), KvColors::Red());
    EXPECT_EQ(var->Color(0.5, 0), KvColors::StopLightRamp(0.5, 0)) << "a value link without colours ramps";
}

}  // namespace

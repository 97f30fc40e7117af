/*
 * Tests goal topics, whose value is that of the OR network each one owns, and goal groups, which
 * read a list of member topics either discretely or fuzzily. A discrete group names its best
 * member by one-based position; a fuzzy group computes a weighted centroid. The knowledge base's
 * lists of topics and groups are tested too. The fixture builds goals with one test leaf in their
 * network and groups over fresh goals; it can also write a node's binary record, read a record
 * into an existing topic, and patch one int inside a record. The last tests decode records field
 * by field and feed damaged ones back to check the messages they raise.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_ProxyNodes.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"
#include "tests/support/Oracle.h"

#include <functional>
#include <vector>

namespace {

// One member to build: its leaf's value and quality, whether the goal is ignored, and its weight
// in the group.
struct TMember {
    double value;
    double quality = 1;
    bool ignored = false;
    double weight = 1;
};

class GoalNodeTest : public TKnowledgeBaseTest {
protected:
    // A goal whose network holds one leaf.
    DGoalNode* AddGoal(const QString& aName, double aValue, double aQuality = 1)
    {
        auto* goal = Add<DGoalNode>(aName);
        new TLeafNode(goal->itsNetwork(), aValue, aQuality);
        return goal;
    }
    // Valid only for goals made by AddGoal, whose network's first child is the test leaf.
    static TLeafNode* Leaf(DGoalNode* aGoal) { return static_cast<TLeafNode*>(aGoal->itsNetwork()->GetChild(0)); }
    // Members are named g1, g2 and so on from a counter kept across the cases of a test, so names
    // never clash. A last CreateGroup argument of false makes a stored group and true a temporary
    // one.
    DGoalGroupNode* AddGroup(const std::vector<TMember>& someMembers, bool aDiscreteness)
    {
        DBossNodeList goals(false);
        for (const TMember& m : someMembers) {
            DGoalNode* goal = AddGoal(QStringLiteral("g%1").arg(++fGoals), m.value, m.quality);
            goal->SetIgnore(m.ignored);
            goal->SetWeight(m.weight);
            goals.Add(goal);
        }
        return kb->CreateGroup(QStringLiteral("group%1").arg(++fGroups), goals, aDiscreteness, false);
    }
    static QByteArray Record(const DNode& aNode)
    {
        TMemoryStream stream;
        aNode.WriteBin(stream);
        return stream.Data();
    }
    // Reads a body record (class id first) into aTopic as the knowledge-base reader does.
    static void ReadInto(DBossNode* aTopic, const QByteArray& aRecord)
    {
        // The class id is skipped because ReadBin expects the body that follows it. gReading is
        // cleared on both paths, so a record that throws does not leave later code in reading
        // mode.
        TMemoryStream stream(aRecord);
        stream.ReadInt();
        DSession::gReading = true;
        try {
            aTopic->ReadBin(stream);
        } catch (...) {
            DSession::gReading = false;
            throw;
        }
        DSession::gReading = false;
    }
    // A negative offset counts from the end, so -4 patches the record's last int. The int is
    // written through TMemoryStream so it has the same byte layout as the record's own ints.
    static QByteArray WithInt(QByteArray aRecord, qsizetype anOffset, qint32 aValue)
    {
        TMemoryStream bytes;
        bytes.WriteInt(aValue);
        aRecord.replace(anOffset < 0 ? aRecord.size() + anOffset : anOffset, 4, bytes.Data());
        return aRecord;
    }

    int fGoals = 0;
    int fGroups = 0;
};

// Goals

TEST_F(GoalNodeTest, AGoalIsTheValueOfItsOrNetwork)
{
    // A leaf of 0.4 gives 0.4 with the leaf's quality 0.7. A goal at -1 and a leaf without value
    // both report quality 1 whatever the leaf's quality, and ERROR_FLAG passes through unchanged.
    struct Case {
        double leaf;
        double value;
        double quality;
    } cases[] = {{0.4, 0.4, 0.7}, {-1, -1, 1}, {ERROR_FLAG, ERROR_FLAG, 1}};
    for (const Case& c : cases) {
        DGoalNode* goal = AddGoal(QStringLiteral("g%1").arg(++fGoals), c.leaf, 0.7);
        EXPECT_EQ(goal->Evaluate(), c.value);
        EXPECT_EQ(goal->GetDataQuality(), c.quality);
        EXPECT_EQ(goal->itsNetwork()->ClassID(), kvOR);
        EXPECT_TRUE(goal->itsNetwork()->IsTopNode());
        EXPECT_EQ(goal->ChildrenCount(), 1);
        EXPECT_TRUE(goal->HasBooleanOutput());
    }
}

TEST_F(GoalNodeTest, AForcedGoalKeepsItsValueWithFullQuality)
{
    // Forcing fixes the value at -0.3 with quality 1 even after the leaf changes, and
    // dissatisfaction reads -1. Reset lifts the force, so the goal reads the leaf's new 0.9 and
    // its 0.5 dissatisfaction.
    DGoalNode* goal = AddGoal(QStringLiteral("g"), 0.4, 0.2);
    Leaf(goal)->fDissatisfaction = 0.5;
    goal->ForceValue(-0.3);
    Leaf(goal)->SetLeaf(0.9);
    EXPECT_TRUE(goal->Dirty());
    EXPECT_EQ(goal->Evaluate(), -0.3);
    EXPECT_EQ(goal->GetDataQuality(), 1);
    EXPECT_TRUE(goal->Dirty()) << "a forced goal leaves its stamp alone";
    EXPECT_EQ(goal->DataDissatisfaction(), -1);
    goal->Reset();
    EXPECT_EQ(goal->Evaluate(), 0.9);
    EXPECT_EQ(goal->DataDissatisfaction(), 0.5);
}

TEST_F(GoalNodeTest, AFullyTrueOrFalseGoalHasData)
{
    struct Case {
        double value;
        bool ignored;
        bool hasData;
    } cases[] = {{-1, false, true}, {1, false, true}, {-0.99, false, false}, {0.5, false, false}, {0.5, true, true}};
    // A goal has data only at exactly -1 or 1, so -0.99 and 0.5 have none; an ignored goal counts
    // as having data whatever its value.
    for (const Case& c : cases) {
        DGoalNode* goal = AddGoal(QStringLiteral("g%1").arg(++fGoals), c.value);
        goal->SetIgnore(c.ignored);
        EXPECT_EQ(goal->HasData(), c.hasData) << c.value;
    }
}

TEST_F(GoalNodeTest, AConditionallyIgnoredGoalWithoutDataIsIgnored)
{
    struct Case {
        bool conditional;
        bool required;
        bool userIgnore;
        double networkDissatisfaction;
        bool ignored;
    } cases[] = {
        {true, false, false, 1, true},    {true, false, false, 0.5, false}, {true, true, false, 1, false},
        {false, false, false, 1, false},  {false, false, true, 0, true},    {false, true, true, 0, false},
    };
    // A conditionally ignored goal is ignored only when its network's dissatisfaction is 1 and it
    // is not required. Being required also overrides the user's ignore, as the last case shows.
    for (const Case& c : cases) {
        DGoalNode* goal = AddGoal(QStringLiteral("g%1").arg(++fGoals), 0.4);
        Leaf(goal)->fDissatisfaction = c.networkDissatisfaction;
        goal->SetConditionalIgnore(c.conditional);
        goal->SetRequired(c.required);
        goal->SetIgnore(c.userIgnore);
        EXPECT_EQ(goal->GetIgnore(), c.ignored) << fGoals;
    }
}

// Goal groups

TEST_F(GoalNodeTest, ADiscreteGroupNamesTheBestMember)
{
    struct Case {
        const char* what;
        std::vector<TMember> members;
        double value;
        double quality;
    } cases[] = {
        {"the ignored member is counted, not chosen", {{0.2, 0.1}, {0.7, 0.2, true}, {0.5, 0.3}}, 3, 0.3},
        {"the first of equals", {{0.5, 0.1}, {0.5, 0.2}}, 1, 0.1},
        {"every member ignored", {{0.5, 0.1, true}, {0.6, 0.2, true}}, -1, 1},
        // A member without a value must not outrank the others.
        {"a member without value", {{ERROR_FLAG, 0.1}, {0.3, 0.2}}, 2, 0.2},
        {"no member with a value", {{ERROR_FLAG, 0.1}, {ERROR_FLAG, 0.2}}, -1, 1},
    };
    // Values are one-based positions. In the first case the ignored 0.7 still holds position 2,
    // but the best member that is not ignored is 0.5 at position 3, and the group takes that
    // member's quality 0.3. A value of -1 means no member was chosen, so BestGoal is null and
    // quality is 1.
    for (const Case& c : cases) {
        DGoalGroupNode* group = AddGroup(c.members, true);
        EXPECT_EQ(group->Evaluate(), c.value) << c.what;
        EXPECT_EQ(group->GetDataQuality(), c.quality) << c.what;
        DBossNode* best = group->BestGoal();
        EXPECT_EQ(best, c.value < 0 ? nullptr : group->GetChild(static_cast<int>(c.value) - 1)) << c.what;
    }
    // A group with no members keeps its starting value 0 and has neither a best nor a centroid
    // goal.
    DGoalGroupNode empty(kb, QStringLiteral("empty"));
    EXPECT_EQ(empty.Evaluate(), 0) << "no members: the value stands";
    EXPECT_EQ(empty.GetDataQuality(), 1);
    EXPECT_EQ(empty.BestGoal(), nullptr);
    EXPECT_EQ(empty.CentroidGoal(), nullptr);
}

TEST_F(GoalNodeTest, AFuzzyGroupComputesTheCentroidOfItsMembers)
{
    struct Case {
        const char* what;
        double first;
        double second;
        bool ignoreBoth;
        double value;
        double quality;
        int centroidMember;
    } cases[] = {
        // A goal at -1 has the quality 1 of an OR that nothing raised.
        {"true and false", 1, -1, false, 1, 0.85, 0},
        {"both undetermined", 0, 0, false, 2, 0.7, 0},
        {"both false: no mass", -1, -1, false, 0, 1, 0},
        {"false and true", -1, 1, false, 3, 0.85, 1},
        // Without a value a member has neither mass nor position.
        {"a member without value", ERROR_FLAG, 0, false, 3, 0.8, 1},
        {"every member ignored", 0.5, 0.5, true, 0, 1, -1},
    };
    // With weights 1 and 3, the expected value is the weights averaged by mass, where mass is the
    // member's value moved from -1..1 onto 0..1: 0 and 0 give (0.5 * 1 + 0.5 * 3) / 1 = 2. Quality
    // is the member qualities averaged by weight: 1 and -1 give (0.4 * 1 + 1 * 3) / 4 = 0.85. A
    // member without value drops out of both sums, leaving 0.8.
    for (const Case& c : cases) {
        DGoalGroupNode* group =
            AddGroup({{c.first, 0.4, c.ignoreBoth, 1}, {c.second, 0.8, c.ignoreBoth, 3}}, false);
        EXPECT_DOUBLE_EQ(group->Evaluate(), c.value) << c.what;
        EXPECT_DOUBLE_EQ(group->GetDataQuality(), c.quality) << c.what;
        EXPECT_EQ(group->CentroidGoal(), c.centroidMember < 0 ? nullptr : group->GetChild(c.centroidMember)) << c.what;
    }
}

// A group keeps what it read of its members and reads again where a change
// passed: after each change its value is that of a group made anew over the
// same members.
TEST_F(GoalNodeTest, AGroupReadsAgainWhatChangedInItsMembers)
{
    struct Case {
        const char* what;
        std::function<void(DGoalGroupNode*, DGoalNode*)> change;
    } cases[] = {
        {"a member's value", [](DGoalGroupNode*, DGoalNode* g) { Leaf(g)->SetLeaf(0.9); }},
        {"a member ignored", [](DGoalGroupNode*, DGoalNode* g) { g->SetIgnore(true); }},
        {"a member's weight", [](DGoalGroupNode*, DGoalNode* g) { g->SetWeight(5); }},
        {"a member forced", [](DGoalGroupNode*, DGoalNode* g) { g->ForceValue(0.3); }},
        {"a member exchanged",
         [this](DGoalGroupNode* group, DGoalNode* g) {
             g->UnBond(group);
             group->Bond(AddGoal(QStringLiteral("new%1").arg(++fGoals), 0.6));
         }},
    };
    for (const bool discrete : {true, false}) {
        for (const Case& c : cases) {
            // Each group is evaluated before the change, so the comparison covers what the group
            // kept from that reading. It is compared, in both modes, with a fresh group over the
            // members as they now stand.
            DGoalGroupNode* group = AddGroup({{-0.5, 0.5, false, 1}, {0.2, 0.9, false, 2}, {0.7, 0.3, false, 3}}, discrete);
            group->Evaluate();
            c.change(group, static_cast<DGoalNode*>(group->GetChild(1)));
            DBossNodeList members(false);
            for (int i = 0; i < group->ChildrenCount(); ++i)
                members.Add(static_cast<DBossNode*>(group->GetChild(i)));
            DGoalGroupNode* anew = kb->CreateGroup(QStringLiteral("anew%1").arg(++fGroups), members, discrete, false);
            EXPECT_EQ(group->Evaluate(), anew->Evaluate()) << c.what << " " << discrete;
            EXPECT_EQ(group->GetDataQuality(), anew->GetDataQuality()) << c.what << " " << discrete;
        }
    }
}

// A member's network may come to show the group after the member was
// admitted; reading the members then comes back to the group, which must
// neither lose its place among them nor keep a half-read table.
TEST_F(GoalNodeTest, AGroupShownInAMembersNetworkStillPicksTheHighestMember)
{
    for (const bool discrete : {true, false}) {
        DGoalGroupNode* group = AddGroup({{0.2}, {0.5}, {-0.4}}, discrete);
        auto* first = static_cast<DGoalNode*>(group->GetChild(0));
        // The holder makes reading the first member read the group again. For each new value of
        // the second member, the expected best is found by hand as the first member with the
        // highest value.
        TCreateNode::CreateNode(kvGROUPH, first->itsNetwork(), group);
        for (const double value : {0.9, -0.8, 0.1}) {
            Leaf(static_cast<DGoalNode*>(group->GetChild(1)))->SetLeaf(value);
            const DBossNode* best = group->BestGoal();
            double highest = -ERROR_FLAG;
            const DBossNode* expected = nullptr;
            for (int i = 0; i < group->ChildrenCount(); ++i) {
                auto* member = static_cast<DBossNode*>(group->GetChild(i));
                if (member->Evaluate() > highest) {
                    highest = member->Evaluate();
                    expected = member;
                }
            }
            EXPECT_EQ(best, expected) << discrete << " " << value;
        }
    }
}

TEST_F(GoalNodeTest, AnOverflowingCentroidHasNoValue)
{
    // A member variable with weight 1e308 and value 1e308 makes the centroid's sums overflow, so
    // the group has no value while its quality stays 1.
    auto* v = Add<DSimpleVarNode>(QStringLiteral("v"));
    DGoalGroupNode* group = AddGroup({{0.5}}, false);
    group->Bond(v);
    v->SetWeight(1e308);
    DChoiceItem huge(1e308, QString(), QString(), KV_ArgumentOperators::EQ);
    v->SetValue(&huge);
    EXPECT_EQ(group->Evaluate(), ERROR_FLAG);
    EXPECT_DOUBLE_EQ(group->GetDataQuality(), 1);
}

TEST_F(GoalNodeTest, LookingUpAMemberLeavesTheGroupsValueAlone)
{
    // Discrete: the second member (2); fuzzy: the centroid 3.
    const std::vector<TMember> members = {{-1, 1, false, 1}, {1, 1, false, 3}};
    // BestGoal and CentroidGoal are asked only after Evaluate, and afterwards both Value and a
    // second Evaluate must still give the group's own result.
    for (bool discrete : {true, false}) {
        DGoalGroupNode* group = AddGroup(members, discrete);
        const double value = group->Evaluate();
        EXPECT_NE(group->BestGoal(), nullptr);
        EXPECT_NE(group->CentroidGoal(), nullptr);
        EXPECT_EQ(group->Value(), value) << discrete;
        EXPECT_EQ(group->Evaluate(), value) << discrete;
    }
}

TEST_F(GoalNodeTest, AGroupAdmitsGoalsAndCalculatedVariablesOnly)
{
    // The goal listed twice is admitted once and the simple variable not at all, so the members
    // are goal and calculated in list order. Switching the mode afterwards marks the group dirty.
    DGoalNode* goal = AddGoal(QStringLiteral("goal"), 0.5);
    auto* simple = Add<DSimpleVarNode>(QStringLiteral("simple"));
    auto* calculated = Add<DCalcedVarNode>(QStringLiteral("calculated"));
    DBossNodeList candidates(false);
    for (DBossNode* topic : std::initializer_list<DBossNode*>{goal, simple, calculated, goal})
        candidates.Add(topic);
    DGoalGroupNode* group = kb->CreateGroup(QStringLiteral("group"), candidates, true, false);
    ASSERT_EQ(group->ChildrenCount(), 2);
    EXPECT_EQ(group->GetChild(0), goal);
    EXPECT_EQ(group->GetChild(1), calculated);
    EXPECT_TRUE(goal->IsParent(group));
    EXPECT_FALSE(simple->IsParent(group));
    group->Evaluate();
    group->SetDiscreteGoals(false);
    EXPECT_FALSE(group->DiscreteGoals());
    EXPECT_TRUE(group->Dirty());
}

TEST_F(GoalNodeTest, CyclesThroughAGroupHolderEnd)
{
    // The holder puts the group inside its own first member's network, a cycle. Evaluation still
    // ends: the group is 1 for its member at 0.5, is not ignored, has dissatisfaction -1, and its
    // antecedent walk stops at 3.
    DGoalGroupNode* group = AddGroup({{0.5}, {0.2}}, true);
    auto* first = static_cast<DGoalNode*>(group->GetChild(0));
    new DGroupHolderNode(group, first->itsNetwork());
    EXPECT_EQ(group->Evaluate(), 1);
    EXPECT_FALSE(group->GetIgnore());
    EXPECT_EQ(group->DataDissatisfaction(), -1);
    DBossNodeList antecedents(false);
    group->CollectAntecedents(antecedents);
    EXPECT_EQ(antecedents.Count(), 3);
}

// The knowledge base's groups

TEST_F(GoalNodeTest, KnowledgeBaseHandsOutTopicsByKindInNameOrder)
{
    // Goals come back in name order regardless of case, Alpha before beta. Stored and temporary
    // groups are kept in separate lists; temporary ones are also in name order and are left out of
    // the name dictionary. An index past the end throws.
    DGoalNode* beta = AddGoal(QStringLiteral("beta"), 0.1);
    DGoalNode* alpha = AddGoal(QStringLiteral("Alpha"), 0.2);
    auto* v = Add<DSimpleVarNode>(QStringLiteral("v"));
    auto* c = Add<DCalcedVarNode>(QStringLiteral("c"));
    DBossNodeList goals(false);
    goals.Add(beta);
    goals.Add(alpha);
    DGoalGroupNode* stored = kb->CreateGroup(QStringLiteral("stored"), goals, true, false);
    DGoalGroupNode* later = kb->CreateGroup(QStringLiteral("later"), goals, false, true);
    DGoalGroupNode* earlier = kb->CreateGroup(QStringLiteral("earlier"), goals, false, true);

    EXPECT_EQ(kb->GetGoal(0), alpha);
    EXPECT_EQ(kb->GetGoal(1), beta);
    EXPECT_EQ(kb->GetVar(0), v);
    EXPECT_EQ(kb->GetCalc(0), c);
    EXPECT_EQ(kb->GetGroup(0), stored);
    EXPECT_EQ(kb->GroupCount(), 1);
    EXPECT_EQ(kb->TempGroupCount(), 2);
    EXPECT_EQ(kb->GetTempGroup(0), earlier);
    EXPECT_EQ(kb->GetTempGroup(1), later);
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("later")), nullptr) << "temporary groups are in no dictionary";
    EXPECT_THROW(kb->GetGoal(2), EArgumentOutOfRangeException);

    // A name already used by a group, in any case, is refused: the new group is not registered and
    // the caller must free it. After Free, alpha's parents are the three registered groups.
    DGoalGroupNode* refused = kb->CreateGroup(QStringLiteral("STORED"), goals, true, false);
    EXPECT_EQ(kb->GroupCount(), 1) << "a used name is refused, and the group is the caller's";
    refused->Free();
    EXPECT_EQ(alpha->ParentCount(), 3);

    // Removing a temporary group leaves the knowledge base clean, while removing the stored one
    // marks it dirty. The members stay, and alpha keeps only earlier as a parent.
    kb->SetDirty(false);
    EXPECT_TRUE(kb->RemoveTopic(later));
    EXPECT_FALSE(kb->IsDirty());
    EXPECT_TRUE(kb->RemoveTopic(stored));
    EXPECT_TRUE(kb->IsDirty());
    EXPECT_EQ(kb->GoalCount(), 2) << "the members stay";
    EXPECT_EQ(alpha->ParentCount(), 1);
}

TEST_F(GoalNodeTest, FreeingAKnowledgeBaseWithGroupsGoalsAndProxies)
{
    // Each member's network gets a variable holder sharing one argument and a holder of the group
    // itself, and a temporary group takes the first member. This leaves topics linked to one
    // another for the fixture's teardown to free.
    auto* v = Add<DSimpleVarNode>(QStringLiteral("v"));
    auto* arg = new DCrispArgNode(v);
    arg->AddOp(new DChoiceItem(5.0, QString(), QString(), KV_ArgumentOperators::LT));
    DGoalGroupNode* group = AddGroup({{0.5}, {0.2}}, true);
    for (int i = 0; i < group->ChildrenCount(); ++i) {
        auto* goal = static_cast<DGoalNode*>(group->GetChild(i));
        (new DVarHolderNode(v, goal->itsNetwork()))->AddArg(arg);
        new DGroupHolderNode(group, goal->itsNetwork());
    }
    DBossNodeList goals(false);
    goals.Add(static_cast<DBossNode*>(group->GetChild(0)));
    kb->CreateGroup(QStringLiteral("temporary"), goals, false, true);
    EXPECT_EQ(group->Evaluate(), 1);
    // The fixture frees the knowledge base; the sanitizers watch.
}

// Records

TEST_F(GoalNodeTest, GroupRecordIsDecodedByPythonStruct)
{
    DGoalGroupNode* group = AddGroup({{0.5}, {0.2}}, false);
    // Member ids are assigned at run time, so the expected fields are built from GetID.
    const QString id1 = QString::number(static_cast<DBossNode*>(group->GetChild(0))->GetID());
    const QString id2 = QString::number(static_cast<DBossNode*>(group->GetChild(1))->GetID());
    // Node part; the members' version, count and ids with a closing version;
    // the topic part with its three translated texts; the mode and version.
    const QStringList fields = DecodeRecord(
        Record(*group), QStringLiteral("i S i i d i i i i i i S S I I ? ? ? i i S i i S i i S i i ? i *"));
    ASSERT_EQ(fields.size(), 26) << fields.join(u'|').toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("1000"));
    EXPECT_EQ(fields.mid(5, 5), (QStringList{"0", "2", id1, id2, "0"}));
    EXPECT_EQ(fields.mid(23), (QStringList{"0", "0", "end"}));
}

TEST_F(GoalNodeTest, GoalRecordCarriesItsNetworkInPlaceOfAChildList)
{
    // The weight 0.5 makes the network easy to find: fields 5 to 12 are the OR network's own
    // record, class id 4003 with that weight, written where a group writes its member list.
    // Reading the record into another goal gives it one child, its network, carrying the weight.
    auto* goal = Add<DGoalNode>(QStringLiteral("goal"));
    goal->itsNetwork()->SetWeight(0.5);
    const QStringList fields = DecodeRecord(
        Record(*goal), QStringLiteral("i S i i d i  i S i i d i i i  i  S S I I ? ? ? i i S i i S i i S i i i *"));
    ASSERT_EQ(fields.size(), 28) << fields.join(u'|').toStdString();
    EXPECT_EQ(fields.mid(0, 1), QStringList{"1001"});
    EXPECT_EQ(fields.mid(5, 8), (QStringList{"4003", "0", "0", "0.5", "0", "0", "0", "0"}));
    EXPECT_EQ(fields.mid(25), (QStringList{"0", "0", "end"}));

    auto* copy = Add<DGoalNode>(QStringLiteral("copy"));
    ReadInto(copy, Record(*goal));
    EXPECT_EQ(copy->ChildrenCount(), 1);
    EXPECT_EQ(copy->itsNetwork()->Weight(), 0.5);
}

TEST_F(GoalNodeTest, GroupMembersAreReadBackByTheirIds)
{
    // Members are found by id in the knowledge base, so the copy bonds with the very same goals,
    // and each of them gains the copy as a parent.
    DGoalGroupNode* group = AddGroup({{0.5}, {0.2}}, false);
    auto* copy = Add<DGoalGroupNode>(QStringLiteral("copy"));
    ReadInto(copy, Record(*group));
    EXPECT_FALSE(copy->DiscreteGoals());
    ASSERT_EQ(copy->ChildrenCount(), 2);
    EXPECT_EQ(copy->GetChild(0), group->GetChild(0));
    EXPECT_EQ(copy->GetChild(1), group->GetChild(1));
    EXPECT_TRUE(group->GetChild(1)->IsParent(copy));
}

TEST_F(GoalNodeTest, AMemberGroupLeadingBackIsPassedOver)
{
    // b has a as a member, so reading a record that lists b, or a itself, into a would lead back
    // to a. Those members are skipped and only the goal bonds, while a stays not ignored. Each
    // writer is removed once its record is written, so the next case can reuse the name.
    auto* a = Add<DGoalGroupNode>(QStringLiteral("a"));
    auto* b = Add<DGoalGroupNode>(QStringLiteral("b"));
    b->Bond(a);
    DGoalNode* goal = AddGoal(QStringLiteral("goal"), 0.5);
    struct Case {
        DBossNode* member;
        bool bonded;
    } cases[] = {{b, false}, {a, false}, {goal, true}};
    for (const Case& c : cases) {
        DGoalGroupNode* writer = kb->CreateGroup(QStringLiteral("writer"), DBossNodeList(false), true, true);
        writer->Bond(c.member);
        const QByteArray record = Record(*writer);
        kb->RemoveTopic(writer);
        ReadInto(a, record);
        EXPECT_EQ(a->IsChild(c.member), c.bonded) << c.member->GetName().toStdString();
        EXPECT_FALSE(a->GetIgnore());
    }
}

TEST_F(GoalNodeTest, BadRecordsRaiseTheirMessages)
{
    DGoalGroupNode* group = AddGroup({{0.5}, {0.2}}, true);
    auto* goal = Add<DGoalNode>(QStringLiteral("goal"));
    // The children part starts after the node header: class id, link, document
    // count and version, weight, version.
    constexpr qsizetype children = 4 + 4 + 4 + 4 + 8 + 4;
    // With the 28-byte header the cases patch: children + 12, the second member id, set to 999,
    // which names no topic; children, the members' version; -4, the last int, which is the
    // record's own version; and, in a goal record, children, where the network's class id is
    // replaced by kvAND.
    struct Case {
        bool intoGoal;
        QByteArray record;
        const char* message;
        int children;
    } cases[] = {
        {false, WithInt(Record(*group), children + 8 + 4, 999), "copy could not find node from ID.", 0},
        {false, WithInt(Record(*group), children, 1),
         "ReadVersion out of bounds (1 vs 0) at \"DGoalGroupNode.ReadChildrenBin (1) (\"copy\")\".", 0},
        {false, WithInt(Record(*group), -4, 1),
         "ReadVersion out of bounds (1 vs 0) at \"DGoalGroupNode.ReadBin (\"copy\")\".", 2},
        {true, WithInt(Record(*goal), children, kvAND), "copy Child should be OR at DGoalNode::ReadChildrenBin.", 1},
        {true, WithInt(Record(*goal), -4, 1),
         "ReadVersion out of bounds (1 vs 0) at \"DGoalNode.ReadBin (\"copy\")\".", 1},
    };
    // Each copy is a fresh topic named copy, as the messages show. After the throw, a group holds
    // members only if their list was read whole, and a goal still holds the network it was built
    // with.
    int n = 0;
    for (const Case& c : cases) {
        DBossNode* copy = c.intoGoal ? static_cast<DBossNode*>(new DGoalNode(kb, QStringLiteral("copy")))
                                     : new DGoalGroupNode(kb, QStringLiteral("copy"));
        try {
            ReadInto(copy, c.record);
            ADD_FAILURE() << "case " << n << " must raise";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << n;
        }
        EXPECT_EQ(copy->ChildrenCount(), c.children) << n << ": members bond only with a whole member list";
        copy->Free();
        ++n;
    }
    // Every copy was freed, so the group's first goal is back to one parent, the group.
    EXPECT_EQ(group->GetChild(0)->ParentCount(), 1);
}

}  // namespace

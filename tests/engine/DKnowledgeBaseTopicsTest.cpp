/*
 * Tests of how the knowledge base handles goals, groups and topics used inside networks. Removing
 * a topic takes it out of every group and network that held it, and removing a group leaves its
 * member goals in place. Temporary groups are hidden from counts and saves but still reached by
 * knowledge-base-wide operations. Data and missing data are judged from the topics' own state.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"

namespace {

class DKnowledgeBaseTopicsTest : public TKnowledgeBaseTest {};

// A removed topic leaves the networks and groups that used it: none of them
// keeps a freed child (the sanitizers watch the evaluations).
TEST_F(DKnowledgeBaseTopicsTest, RemovingATopicTakesItOutOfItsParents)
{
    auto* member = Add<DGoalNode>(QStringLiteral("member"));
    auto* other = Add<DGoalNode>(QStringLiteral("other"));
    DBossNodeList goals(false);
    goals.Add(member);
    goals.Add(other);
    // The last argument chooses a temporary group; here it is false, so the group is counted and
    // saved.
    DGoalGroupNode* group = kb->CreateGroup(QStringLiteral("group"), goals, true, false);
    auto* v = Add<DSimpleVarNode>(QStringLiteral("v"));
    auto* user = Add<TMeanTopic>(QStringLiteral("user"));
    auto* network = new TMeanNode(user);
    network->Bond(v);
    // The network holds `v` and a leaf of 0.5, so once `v` goes the leaf alone decides the result.
    new TLeafNode(network, 0.5);
    ASSERT_EQ(group->ChildrenCount(), 2);

    // Clearing the flag first shows that the removal alone marks the knowledge base.
    kb->SetDirty(false);
    EXPECT_TRUE(kb->RemoveTopic(member));
    EXPECT_TRUE(kb->IsDirty());
    EXPECT_EQ(group->ChildrenCount(), 1);
    EXPECT_EQ(group->GetChild(0), other);
    group->Evaluate();
    EXPECT_TRUE(kb->RemoveTopic(v));
    EXPECT_EQ(network->ChildrenCount(), 1);
    EXPECT_EQ(user->Evaluate(), 0.5);

    // Removing the group frees only the group; `other` stays as a goal with no parent.
    EXPECT_TRUE(kb->RemoveTopic(group));
    EXPECT_EQ(kb->GoalCount(), 1) << "the members stay";
    EXPECT_EQ(other->ParentCount(), 0);
}

TEST_F(DKnowledgeBaseTopicsTest, TemporaryGroupsAreReachedButNeverCountedOrNamed)
{
    auto* goal = Add<DGoalNode>(QStringLiteral("goal"));
    DBossNodeList goals(false);
    goals.Add(goal);
    // "Goal" matches "goal" without case, yet the temporary group is still created.
    DGoalGroupNode* temp = kb->CreateGroup(QStringLiteral("Goal"), goals, true, true);
    EXPECT_EQ(kb->GroupCount(), 0);
    EXPECT_EQ(kb->TempGroupCount(), 1);
    temp->SetSkipped(true);
    // `UnskipAll` and `Reset` reach temporary groups as well.
    kb->UnskipAll();
    EXPECT_FALSE(temp->Skipped());
    temp->ForceValue(1.0);
    kb->Reset();
    double forced;
    EXPECT_FALSE(temp->Forced(forced));

    kb->SetDirty(false);
    EXPECT_TRUE(kb->RemoveTopic(temp));
    EXPECT_FALSE(kb->IsDirty()) << "a temporary group was never saved";
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("goal")), goal) << "only its own entry could go";
    EXPECT_EQ(kb->GoalCount(), 1);
}

TEST_F(DKnowledgeBaseTopicsTest, DataIsAskedOfTheTopics)
{
    EXPECT_FALSE(kb->HasData());
    EXPECT_FALSE(kb->HasMissingData()) << "no simple variable misses anything";
    auto* v = Add<DSimpleVarNode>(QStringLiteral("v"));
    auto* goal = Add<DGoalNode>(QStringLiteral("goal"));
    EXPECT_FALSE(kb->HasData());
    // A goal counts as missing data while a bare simple variable does not. Ignoring the goal is
    // enough for the knowledge base to report data.
    EXPECT_TRUE(kb->HasMissingData());
    goal->SetIgnore(true);
    EXPECT_TRUE(kb->HasData());
    goal->SetIgnore(false);
    const DChoiceItem item(2.0, QString(), QString(), KV_ArgumentOperators::EQ);
    v->SetValue(&item);
    EXPECT_TRUE(kb->HasData());
    EXPECT_FALSE(kb->HasMissingData());
}

}  // namespace

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"

namespace {

using DeepNetworkTest = TEngineTest;

constexpr int kGoals = 60000;

QString levelName(int aLevel)
{
    return QStringLiteral("level %1").arg(aLevel, 5, 10, QChar(u'0'));
}

// A chain of goals, each showing the one below through a goal holder, over a
// required variable tested by "> 5": far deeper than the stack holds as plain
// recursion. Built from the bottom up, so that each notice stays short.
QByteArray chainStream()
{
    DKnowledgeBase kb;
    auto* data = new DSimpleVarNode(&kb, QStringLiteral("data"));
    kb.AddTopic(data);
    data->SetRequired(true);
    auto* above = new DCrispArgNode(data);
    above->AddOp(new DChoiceItem(5.0, QString(), QString(), KV_ArgumentOperators::GT));
    DBossNode* below = data;
    for (int level = 1; level <= kGoals; ++level) {
        auto* goal = new DGoalNode(&kb, levelName(level));
        kb.AddTopic(goal);
        if (below == data) {
            auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, goal->itsNetwork(), data));
            holder->AddArg(above);
        } else {
            TCreateNode::CreateNode(kvGOALH, goal->itsNetwork(), below);
        }
        below = goal;
    }
    TMemoryStream stream;
    kb.WriteBin(stream);
    return stream.Data();
}

// Every walk over the network, from a stream and through the API, ends
// without running out of stack, and the chain writes back as it was read.
TEST_F(DeepNetworkTest, AChainOfTopicsDeeperThanTheStackIsWalkedWhole)
{
    const QByteArray saved = chainStream();
    TMemoryStream stream(saved);
    std::unique_ptr<DKnowledgeBase> kb = DSession::OpenKnowledgeBaseFromStream(stream);
    ASSERT_EQ(kb->GoalCount(), kGoals);
    DBossNode* top = kb->GetNamedObject(levelName(kGoals));
    auto* data = static_cast<DSimpleVarNode*>(kb->GetNamedObject(QStringLiteral("data")));

    EXPECT_EQ(top->Evaluate(), ERROR_FLAG) << "the required datum is missing";
    EXPECT_FALSE(top->GetIgnore());
    EXPECT_EQ(top->DataDissatisfaction(), 1);
    EXPECT_EQ(top->NextQuestion(nullptr, true), data);
    DBossNodeList ranked(false);
    top->CollectAntecedentImpact(ranked);
    EXPECT_EQ(ranked.Count(), kGoals);
    EXPECT_EQ(data->GetImpact(top), 1.0);

    const DChoiceItem ten(10.0, QString(), QString(), KV_ArgumentOperators::EQ);
    data->SetValue(&ten);
    EXPECT_TRUE(top->Dirty()) << "the notice climbed the whole chain";
    EXPECT_EQ(top->Evaluate(), 1);
    EXPECT_EQ(top->DataDissatisfaction(), 0);
    EXPECT_EQ(top->NextQuestion(nullptr, true), nullptr);

    DBossNodeList dependents(false);
    data->CollectDependents(dependents);
    EXPECT_EQ(dependents.Count(), kGoals + 1);
    DBossNodeList fired(false);
    top->CollectFiredAntecedents(fired);
    EXPECT_EQ(fired.Count(), kGoals + 1);
    EXPECT_EQ(top->GetHierarchyLevel(), kGoals);

    TMemoryStream again;
    kb->WriteBin(again);
    EXPECT_EQ(again.Data(), saved) << "values are not stored; the rest reads back byte for byte";
    kb.reset();
}

}  // namespace

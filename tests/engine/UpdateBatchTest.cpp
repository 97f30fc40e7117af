#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

// A goal that counts the notices that pass it.
using TCountingGoal = TNoticeCounting<DGoalNode>;

void set(DSimpleVarNode* aTopic, double aValue)
{
    const DChoiceItem item(aValue, QString(), QString(), KV_ArgumentOperators::EQ);
    aTopic->SetValue(&item);
}

// Data topics v (true from 50 on) and w, and a goal over a holder of each:
// "truth" true exactly when v is, "plain" showing w's value as it is; all
// evaluated, and the knowledge base tracking its changes.
struct TTwoGoals {
    TTwoGoals()
    {
        v = add<DSimpleVarNode>(QStringLiteral("v"));
        auto* atLeast50 = new DCrispArgNode(v);
        atLeast50->AddOp(new DChoiceItem(50.0, QString(), QString(), KV_ArgumentOperators::GE));
        w = add<DSimpleVarNode>(QStringLiteral("w"));
        truth = add<DGoalNode>(QStringLiteral("truth"));
        static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, truth->itsNetwork(), v))->AddArg(atLeast50);
        plain = add<DGoalNode>(QStringLiteral("plain"));
        plainHolder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, plain->itsNetwork(), w));
        plainHolder->SetCompareDirectly(true);
        set(w, 5);
        set(v, 90);
        truth->Evaluate();
        plain->Evaluate();
        kb.SetTrackChanges(true);
    }
    template <typename T>
    T* add(const QString& aName)
    {
        auto* topic = new T(&kb, aName);
        kb.AddTopic(topic);
        return topic;
    }

    DKnowledgeBase kb;
    DSimpleVarNode* v = nullptr;
    DSimpleVarNode* w = nullptr;
    DGoalNode* truth = nullptr;
    DGoalNode* plain = nullptr;
    DProxyNode* plainHolder = nullptr;
};

using UpdateBatchTest = TEngineTest;

// Whatever happens between two changes of v inside one batch, the second
// change reaches every listener it reaches without a batch.
TEST_F(UpdateBatchTest, TheLaterChangeReachesWhatHappenedBetween)
{
    struct TCase {
        const char* between;
        std::function<void(TTwoGoals&)> action;
        std::function<bool(TTwoGoals&)> holds;
    };
    quint64 mark = 0;
    const TCase cases[] = {
        {"a value read", [](TTwoGoals& n) { EXPECT_EQ(n.truth->Evaluate(), -1); },
         [](TTwoGoals& n) { return n.truth->Evaluate() == 1; }},
        {"a forced value above", [](TTwoGoals& n) { n.truth->itsNetwork()->ForceValue(0.25); },
         [](TTwoGoals& n) { return n.truth->Evaluate() == 1; }},
        {"a holder given to v", [](TTwoGoals& n) { n.plainHolder->SetItsBoss(n.v); },
         [](TTwoGoals& n) { return n.plain->Evaluate() == 90; }},
        {"an ignore state kept, then the ignore taken back",
         [](TTwoGoals& n) {
             n.v->SetIgnore(true);
             EXPECT_TRUE(n.truth->itsNetwork()->GetIgnore());
             n.v->SetIgnore(false);
         },
         [](TTwoGoals& n) { return !n.truth->itsNetwork()->GetIgnore(); }},
        {"the notice mark read", [&mark](TTwoGoals& n) { mark = n.kb.NoticeMark(); },
         [&mark](TTwoGoals& n) { return n.kb.NoticeMark() != mark; }},
        {"the data flag cleared", [](TTwoGoals& n) { n.kb.DirtyData(false); },
         [](TTwoGoals& n) { return n.kb.HasDirtyData(); }},
        {"the change lists cleared", [](TTwoGoals&) { DSession::ClearPendingChangeNotices(); },
         [](TTwoGoals& n) { return DSession::HasChange(KV_ChangeType::changed_data, n.v); }},
    };
    for (const TCase& c : cases) {
        TTwoGoals network;
        {
            const TUpdateBatch batch;
            set(network.v, 10);
            c.action(network);
            set(network.v, 90);
        }
        EXPECT_TRUE(c.holds(network)) << c.between;
    }
}

// Clearing many topics under one goal passes the goal once, not once per
// notice, and leaves the same values as clearing them one by one.
TEST_F(UpdateBatchTest, ClearingManyTopicsPassesTheGoalAboveThemOnce)
{
    TTwoGoals network;
    auto* counting = network.add<TCountingGoal>(QStringLiteral("counting"));
    DNode* all = TCreateNode::CreateNode(kvAND, counting->itsNetwork());
    std::vector<DSimpleVarNode*> inputs;
    for (int i = 0; i < 8; ++i) {
        inputs.push_back(network.add<DSimpleVarNode>(QStringLiteral("input %1").arg(i)));
        static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, all, inputs.back()))->SetCompareDirectly(true);
        set(inputs.back(), i);
    }
    counting->Evaluate();
    for (const bool batched : {false, true}) {
        for (DSimpleVarNode* input : inputs)
            set(input, 1);
        counting->Evaluate();
        counting->fNotices = 0;
        {
            std::optional<TUpdateBatch> batch;
            if (batched)
                batch.emplace();
            for (DSimpleVarNode* input : inputs)
                input->ClearValue();
        }
        // ClearValue sends two notices of values.
        EXPECT_EQ(counting->fNotices, batched ? 1 : 2 * 8);
        EXPECT_TRUE(counting->Dirty());
        EXPECT_EQ(counting->Evaluate(), ERROR_FLAG);
    }
}

}  // namespace

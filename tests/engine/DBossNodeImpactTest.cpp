/*
 * Tests how topic nodes rank the questions still open below a result. CollectAntecedentImpact
 * fills a list of antecedent topics, smallest impact first, and leaves each topic's GetImpact.
 * NextQuestion picks the first largest impact among unanswered variables, while PrepareImpacts
 * with CollectImpacts or CollectImpactsBelow give impacts without ranking. Networks are small and
 * hand-weighted or built in random layers, and plainImpact restates the impact rule along every
 * path as the reference for the memoized results. Other cases check that ranking leaves the change
 * list, the notice mark and the data flag as no answer would, and visits shared networks once per
 * node.
 */
#include "engine/core/DBossNode.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"

#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace {

// Evaluates its first child only, as the taken branch of a choice would.
class TFirstChildNode : public DNode {
public:
    explicit TFirstChildNode(DNode* aParent) : DNode(aParent) {}
    QString GetName() const override { return QStringLiteral("first"); }
    double Evaluate() override
    {
        // BeginEvaluation gates the work. Only child 0 is evaluated, so later children stay dirty
        // and count as not reached in the impact rule.
        if (BeginEvaluation())
            fValue = ChildrenCount() ? GetChild(0)->Evaluate() : 0;
        return fValue;
    }
};

// A proxy that counts how often the impact rule asks it.
class TCountingProxy : public DProxyNode {
public:
    // The counter is held by reference, so one int can total the asks of many proxies; it must
    // outlive them.
    TCountingProxy(DBossNode* aBoss, DNode* aParent, int& aCounter) : DProxyNode(aBoss, aParent), fCounter(aCounter) {}
    double Influencability() override
    {
        ++fCounter;
        return DProxyNode::Influencability();
    }

private:
    int& fCounter;
};

// The impact rule followed along every path, without a memo.
double plainImpact(DNode* aNode, const DNode* aTop)
{
    // A plain node gives 0 while it still has a dirt stamp or has no parent. Otherwise it gives
    // its parent's impact times its influencability and topology, following parent 0 only.
    if (!aNode->IsTopic()) {
        if (aNode->DirtStamp() != 0 || aNode->ParentCount() == 0)
            return 0;
        const double influencability = aNode->Influencability();
        if (influencability <= 0)
            return 0;
        return plainImpact(static_cast<DNode*>(aNode->GetParent(0)), aTop) * influencability * aNode->Topology();
    }
    auto* topic = static_cast<DBossNode*>(aNode);
    // A topic with a dirt stamp or raw data gives 0; the top itself or a required topic gives 1,
    // whatever lies above it.
    if (topic->DirtStamp() != 0 || topic->HasRawData())
        return 0;
    if (topic == aTop || topic->Required())
        return 1;
    const double influencability = topic->Influencability();
    if (influencability <= 0)
        return 0;
    // Any other topic sums each parent's impact weighted by its topology toward that parent and
    // adds its proxies' impacts unweighted, then scales the sum by its influencability. Nothing is
    // memoized, so a shared node is walked once per path.
    double sum = 0;
    for (int i = 0; i < topic->ParentCount(); ++i) {
        auto* parent = static_cast<DNode*>(topic->GetParent(i));
        sum += plainImpact(parent, aTop) * topic->Topology(parent);
    }
    for (int i = 0; i < topic->ProxyCount(); ++i)
        sum += plainImpact(topic->GetProxy(i), aTop);
    return sum * influencability;
}

class DBossNodeImpactTest : public TKnowledgeBaseTest {
protected:
    DSimpleVarNode* Var(const QString& aName) { return Add<DSimpleVarNode>(aName); }
    TMeanTopic* Topic(const QString& aName) { return Add<TMeanTopic>(aName); }
    static DProxyNode* Proxy(DBossNode* aBoss, DNode* aParent, double aWeight = 1)
    {
        auto* proxy = new DProxyNode(aBoss, aParent);
        proxy->SetWeight(aWeight);
        return proxy;
    }
    static void Answer(DSimpleVarNode* aVar, double aValue)
    {
        // The variable is answered by setting a choice item that holds the value with an EQ
        // operator.
        const DChoiceItem item(aValue, QString(), QString(), KV_ArgumentOperators::EQ);
        aVar->SetValue(&item);
    }
    static QStringList Names(const DBossNodeList& aList)
    {
        QStringList names;
        for (const DBossNode* topic : aList)
            names << topic->GetName();
        return names;
    }

    // Six layers of five topics (the last one variables), each topic's
    // network holding eight random topics of lower layers, as children or
    // through proxies; one variable required, one answered.
    std::vector<std::vector<DBossNode*>> RandomLayers()
    {
        // A fixed seed gives the same layers on every run, so the random tests repeat.
        std::mt19937 random(20240611);
        std::uniform_real_distribution<double> weight(0.1, 3.0);
        std::vector<std::vector<DBossNode*>> layers(6);
        for (int layer = 0; layer < 6; ++layer) {
            for (int i = 0; i < 5; ++i) {
                const QString name = QStringLiteral("t%1.%2").arg(layer).arg(i);
                // Layers 0 to 4 are mean topics; layer 5 holds the variables, which get no
                // network.
                layers[layer].push_back(layer == 5 ? static_cast<DBossNode*>(Var(name)) : Topic(name));
            }
        }
        for (int layer = 0; layer < 5; ++layer) {
            for (DBossNode* topic : layers[layer]) {
                // Each network is a mean over a first-child choice whose child 0 is a 0.5 leaf, so
                // links placed under the choice are never taken.
                auto* mean = new TMeanNode(topic);
                auto* choice = new TFirstChildNode(mean);
                new TLeafNode(choice, 0.5);
                for (int k = 0; k < 8; ++k) {
                    // The target layer runs from the next layer down to 5. For layer 0, 1 + random
                    // % 5 gives 1 to 5; for layer 4, only 5.
                    const auto& lower = layers[layer + 1 + random() % (5 - layer)];
                    DBossNode* target = lower[random() % lower.size()];
                    // The last two of the eight links go under the choice and so stay untaken.
                    DNode* at = k >= 6 ? static_cast<DNode*>(choice) : mean;
                    // About one link in three bonds the target as a child and puts a random weight
                    // on the topic itself. Any other link, or a target already bonded here, gets a
                    // proxy with its own weight.
                    if (random() % 3 == 0 && !at->IsChild(target)) {
                        at->Bond(target);
                        target->SetWeight(weight(random));
                    } else {
                        Proxy(target, at, weight(random));
                    }
                }
            }
        }
        // One variable is required, so its impact is 1, and one is answered, so its impact is 0.
        static_cast<DSimpleVarNode*>(layers[5][1])->SetRequired(true);
        Answer(static_cast<DSimpleVarNode*>(layers[5][2]), 1);
        return layers;
    }

    // goal -> first -> mean(a 5, b 2, d 3 answered) and, untaken, c.
    struct TRanked {
        TMeanTopic* goal;
        DSimpleVarNode *a, *b, *c, *d;
    };
    TRanked Ranked()
    {
        // a, b and d are proxied under the mean with weights 5, 2 and 3, and d is answered. c is a
        // weight-0 proxy under the choice, after its first child, so it is never evaluated.
        TRanked r{Topic(QStringLiteral("goal")), Var(QStringLiteral("a")), Var(QStringLiteral("b")),
                  Var(QStringLiteral("c")), Var(QStringLiteral("d"))};
        auto* choice = new TFirstChildNode(r.goal);
        auto* mean = new TMeanNode(choice);
        Proxy(r.a, mean, 5);
        Proxy(r.b, mean, 2);
        Proxy(r.d, mean, 3);
        Proxy(r.c, choice, 0);
        Answer(r.d, 1);
        return r;
    }
};

TEST_F(DBossNodeImpactTest, ImpactFollowsWeightsAndStopsAtDataAndUntakenBranches)
{
    TRanked r = Ranked();
    DBossNodeList ranked(false);
    r.goal->CollectAntecedentImpact(ranked);
    // The expected 0.5 and 0.2 are a's and b's weights over 5 + 2 + 3 = 10: d's weight still
    // counts, though its data keeps it out of the ranking.
    EXPECT_EQ(Names(ranked), (QStringList{"b", "a"})) << "smallest first; no data and no reach left out";
    EXPECT_EQ(r.a->GetImpact(r.goal), 0.5);
    EXPECT_EQ(r.b->GetImpact(r.goal), 0.2);
    EXPECT_EQ(r.c->GetImpact(r.goal), 0.0) << "the evaluation never reached it";
    EXPECT_EQ(r.d->GetImpact(r.goal), 0.0) << "it has data";
    EXPECT_EQ(r.goal->GetImpact(r.goal), 1.0);

    // Once required, b has impact 1, which puts it after a's 0.5, and it alone is required missing
    // data.
    r.b->SetRequired(true);
    r.goal->CollectAntecedentImpact(ranked);
    EXPECT_EQ(r.b->GetImpact(r.goal), 1.0) << "required, whatever the weights";
    EXPECT_EQ(Names(ranked), (QStringList{"a", "b"}));
    r.goal->CollectRequiredMissingData(ranked, false);
    EXPECT_EQ(Names(ranked), (QStringList{"b"}));

    r.a->ForceValue(3.0);
    r.b->SetIgnore(true);
    r.goal->CollectAntecedentImpact(ranked);
    EXPECT_TRUE(ranked.Count() == 0) << "forced and ignored topics have data";

    TMeanTopic* forced = Topic(QStringLiteral("forced"));
    new TLeafNode(forced, 0.5);
    EXPECT_EQ(forced->DataDissatisfaction(), -1.0) << "the leaf does not count";
    static_cast<TLeafNode*>(forced->GetChild(0))->fDissatisfaction = 0.25;
    EXPECT_EQ(forced->DataDissatisfaction(), 0.25);
    forced->ForceValue(1.0);
    EXPECT_EQ(forced->DataDissatisfaction(), -1.0) << "a forced topic does not count";
}

TEST_F(DBossNodeImpactTest, ATopicUsedTwiceAddsBothImpacts)
{
    TMeanTopic* goal = Topic(QStringLiteral("goal"));
    TMeanTopic* left = Topic(QStringLiteral("left"));
    DSimpleVarNode* v = Var(QStringLiteral("v"));
    // goal's mean splits 3 : 1 between left and v, giving 0.75 and 0.25. left's mean holds v
    // twice, as proxy and as bonded child, each with half.
    auto* top = new TMeanNode(goal);
    Proxy(left, top, 3);
    Proxy(v, top, 1);
    Proxy(v, new TMeanNode(left), 1);
    // One more place: as a child of the left network, beside the proxy.
    static_cast<DNode*>(left->GetChild(0))->Bond(v);

    DBossNodeList ranked(false);
    goal->CollectAntecedentImpact(ranked);
    // v reaches goal through left twice, 0.75 × 0.5 each time, plus its own 0.25.
    EXPECT_EQ(v->GetImpact(goal), 0.75 * 0.5 + 0.75 * 0.5 + 0.25);
    EXPECT_EQ(v->RateMissingData(goal), 0.75 * 0.5 + 0.25) << "proxies only, not parents";
    DBossNodeList results(false);
    results.Add(goal);
    results.Add(left);
    // Over a list, the rate is the sum of the rates toward each topic in it; a null list rates 0.
    EXPECT_EQ(v->RateMissingData(&results), v->RateMissingData(goal) + v->RateMissingData(left));
    EXPECT_EQ(v->RateMissingData(static_cast<const DBossNodeList*>(nullptr)), 0.0);
    Answer(v, 2);
    EXPECT_EQ(v->RateMissingData(goal), 0.0);
}

TEST_F(DBossNodeImpactTest, TheDataChangeListIsLeftAsItWasFound)
{
    TRanked r = Ranked();
    // Change tracking is switched on and pending notices are cleared, so the list starts empty.
    kb->SetTrackChanges(true);
    DSession::ClearPendingChangeNotices();
    DBossNodeList ranked(false);
    r.goal->CollectAntecedentImpact(ranked);
    EXPECT_FALSE(DSession::HasChanges(KV_ChangeType::changed_data));

    DSession::TrackChange(KV_ChangeType::changed_data, r.d);
    r.goal->CollectAntecedentImpact(ranked);
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_data, r.d));
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_data, r.a)) << "what the call added stays too";

    DSession::ClearChanges(KV_ChangeType::changed_data);
    r.goal->NextQuestion(nullptr, false);
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_data, r.a)) << "only the impact ranking restores the list";
}

TEST_F(DBossNodeImpactTest, TheNextQuestionIsTheFirstLargestImpact)
{
    TRanked r = Ranked();
    // a's 0.5 beats b's 0.2; with a passed on, b comes next.
    EXPECT_EQ(r.goal->NextQuestion(nullptr, false), r.a);
    DBossNodeList passOn(false);
    passOn.Add(r.a);
    EXPECT_EQ(r.goal->NextQuestion(&passOn, true), r.b);

    // With b's proxy weight at 5, a and b both get 5/13.
    r.b->GetProxy(0)->SetWeight(5);
    EXPECT_EQ(r.goal->NextQuestion(nullptr, true), r.a) << "a tie keeps the earlier candidate";
    auto* mean = static_cast<DNode*>(r.goal->GetChild(0)->GetChild(0));
    // A topic bonded under the mean is not a variable, so with a passed on the answer stays b.
    mean->Bond(Topic(QStringLiteral("result below")));
    EXPECT_EQ(r.goal->NextQuestion(&passOn, false), r.b) << "only variables are candidates";

    Answer(r.a, 1);
    Answer(r.b, 1);
    // a and b are answered, d already was, and c is never reached, so nothing is left to ask.
    EXPECT_EQ(r.goal->NextQuestion(nullptr, false), nullptr);
}

// The impact preparation makes the antecedents dirty; an ignore state kept
// from the last evaluation (the AND's) must not spare the calculated variable
// the evaluation that cleans the data below it.
TEST_F(DBossNodeImpactTest, KeptIgnoreStatesLeaveTheNextQuestionAsItWas)
{
    DSimpleVarNode* s = Var(QStringLiteral("S"));
    s->SetRequired(true);
    auto* c = Add<DCalcedVarNode>(QStringLiteral("C"));
    c->SetConditionalIgnore(true);
    TCreateNode::CreateNode(kvVARH, c->Equation(), s);
    auto* g = Add<DGoalNode>(QStringLiteral("G"));
    TCreateNode::CreateNode(kvVARH, TCreateNode::CreateNode(kvAND, g->itsNetwork()), c);
    kb->EvaluateAll();
    EXPECT_EQ(g->NextQuestion(nullptr, true), s) << "after the whole knowledge base was evaluated";
    // S is required, so its impact on G is 1.
    EXPECT_EQ(s->GetImpact(g), 1.0);
}

// The preparation alone leaves the impacts the ranking leaves, and the
// session's list of data changes as it found it.
TEST_F(DBossNodeImpactTest, PreparedImpactsAreThoseAfterTheRanking)
{
    const std::vector<std::vector<DBossNode*>> layers = RandomLayers();
    kb->SetTrackChanges(true);
    DSession::ClearPendingChangeNotices();
    for (DBossNode* top : layers[0]) {
        DBossNodeList antecedents(false);
        // PrepareImpacts fills the antecedents. CollectImpacts then gives one impact per listed
        // topic, in list order, to be compared with GetImpact after a full ranking.
        top->PrepareImpacts(antecedents);
        DBossNodeList topics(false);
        for (int layer = 1; layer < 6; ++layer) {
            for (DBossNode* topic : layers[layer])
                topics.Add(topic);
        }
        std::vector<double> prepared;
        top->CollectImpacts(topics, prepared);
        DBossNodeList ranked(false);
        top->CollectAntecedentImpact(ranked);
        for (int i = 0; i < topics.Count(); ++i)
            EXPECT_EQ(prepared[static_cast<std::size_t>(i)], topics[i]->GetImpact(top)) << topics[i]->GetName().toStdString();
        for (DBossNode* topic : ranked)
            EXPECT_TRUE(antecedents.Includes(topic)) << "every ranked topic is an antecedent";
        EXPECT_FALSE(antecedents.Includes(top));
    }
    EXPECT_FALSE(DSession::HasChanges(KV_ChangeType::changed_data));
}

// Without required topics only the part below a result bears on its
// impacts, so stamping that part alone gives the same impacts and leaves the
// results beside it as they were.
TEST_F(DBossNodeImpactTest, PreparingOnlyBelowGivesTheSameImpacts)
{
    const std::vector<std::vector<DBossNode*>> layers = RandomLayers();
    // Clearing the only required flag meets the condition the test's comment names.
    static_cast<DSimpleVarNode*>(layers[5][1])->SetRequired(false);
    DBossNodeList topics(false);
    for (int layer = 1; layer < 6; ++layer) {
        for (DBossNode* topic : layers[layer])
            topics.Add(topic);
    }
    for (DBossNode* top : layers[0]) {
        DBossNodeList antecedents(false);
        std::vector<double> everywhere;
        top->PrepareImpacts(antecedents, false);
        top->CollectImpacts(topics, everywhere);
        // EvaluateAll cleans the stamps of the first preparation so that the second starts from
        // the same state, and this time only the part below is stamped.
        kb->EvaluateAll();
        std::vector<double> below;
        top->PrepareImpacts(antecedents, true);
        top->CollectImpacts(topics, below);
        EXPECT_EQ(below, everywhere) << top->GetName().toStdString();
        // After the below-only preparation, no layer-0 topic is dirty, the top itself included.
        for (DBossNode* beside : layers[0])
            EXPECT_FALSE(beside->Dirty()) << beside->GetName().toStdString();
    }
}

// The ranking stamps only the part below the topic while no topic anywhere
// is required, with the same outcome as the full way.
TEST_F(DBossNodeImpactTest, WithoutRequiredTopicsRankingStampsOnlyBelowWithTheSameOutcome)
{
    const std::vector<std::vector<DBossNode*>> layers = RandomLayers();
    static_cast<DSimpleVarNode*>(layers[5][1])->SetRequired(false);
    DBossNodeList topics(false);
    for (const std::vector<DBossNode*>& layer : layers) {
        for (DBossNode* topic : layer)
            topics.Add(topic);
    }
    // The outcome gathers the ranked names, every topic's impact, the next question and the
    // impacts after asking for it, so the two ways can be compared whole.
    const auto outcome = [&](DBossNode* aTop) {
        DBossNodeList ranked(false);
        aTop->CollectAntecedentImpact(ranked);
        std::vector<double> impacts;
        aTop->CollectImpacts(topics, impacts);
        const DBossNode* next = aTop->NextQuestion(nullptr, false);
        std::vector<double> afterNext;
        aTop->CollectImpacts(topics, afterNext);
        return std::tuple(Names(ranked), impacts, next, afterNext);
    };
    for (DBossNode* top : layers[1]) {
        // A required topic that lies on no path changes no impact, but makes
        // the ranking stamp everything above the antecedents.
        DSimpleVarNode* elsewhere = Var(QStringLiteral("elsewhere"));
        elsewhere->SetRequired(true);
        ASSERT_TRUE(DBossNode::AnyRequired());
        const auto everywhere = outcome(top);
        // Removing the variable drops the last required flag, and EvaluateAll clears the stamps
        // the full way left before the below-only ranking.
        kb->RemoveTopic(elsewhere);
        ASSERT_FALSE(DBossNode::AnyRequired());
        kb->EvaluateAll();
        DBossNodeList ranked(false);
        top->CollectAntecedentImpact(ranked);
        // These tops lie in layer 1, so a below-only ranking must leave every layer-0 topic clean.
        for (DBossNode* above : layers[0])
            EXPECT_FALSE(above->Dirty()) << above->GetName().toStdString();
        EXPECT_EQ(outcome(top), everywhere) << top->GetName().toStdString();
    }
}

TEST_F(DBossNodeImpactTest, TheNoticeMarkMovesWithEveryChangeButNotWithTheImpactRanking)
{
    TRanked r = Ranked();
    DSimpleVarNode* spare = Var(QStringLiteral("spare"));
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"an answer", [&] { Answer(r.a, 2); }},
        {"a cleared value", [&] { r.a->ClearValue(); }},
        {"an ignore", [&] { r.c->SetIgnore(true); }},
        {"a required flag", [&] { r.b->SetRequired(true); }},
        {"a removed topic", [&] { kb->RemoveTopic(spare); }},
    };
    DBossNodeList ranked(false);
    for (const auto& [what, change] : changes) {
        // The first ranking settles the mark. Ranking again and asking NextQuestion must not move
        // it, while each listed change must.
        r.goal->CollectAntecedentImpact(ranked);
        const quint64 settled = kb->NoticeMark();
        r.goal->CollectAntecedentImpact(ranked);
        r.goal->NextQuestion(nullptr, false);
        EXPECT_EQ(kb->NoticeMark(), settled) << "ranking after " << what;
        change();
        EXPECT_NE(kb->NoticeMark(), settled) << what;
    }
}

// Ranking the questions stamps the topics below with notices of their own:
// the knowledge base's data flag stays as it was, set by an answer before
// and clear without one, as no answer changed.
TEST_F(DBossNodeImpactTest, TheImpactRankingChangesNoData)
{
    TRanked r = Ranked();
    DBossNodeList ranked(false);
    DBossNodeList antecedents(false);
    std::vector<double> impacts;
    std::vector<char> below;
    const auto rank = [&] {
        r.goal->CollectAntecedentImpact(ranked);
        r.goal->PrepareImpacts(antecedents);
        DBossNodeList goals(false);
        goals.Add(r.goal);
        DBossNode::CollectImpactsBelow(goals, ranked, impacts, below);
    };
    // The data flag is cleared before the first ranking, so any change the ranking made would
    // show.
    kb->DirtyData(false);
    rank();
    EXPECT_FALSE(kb->HasDirtyData());
    Answer(r.a, 2);
    ASSERT_TRUE(kb->HasDirtyData());
    rank();
    EXPECT_TRUE(kb->HasDirtyData());
}

// Twenty levels of diamonds: the bottom topic reaches the top by 2^20 paths.
TEST_F(DBossNodeImpactTest, SharedNetworksCostOneVisitPerNode)
{
    int asked = 0;
    std::vector<DBossNode*> levels{Topic(QStringLiteral("level 0"))};
    // Each level's mean holds two proxies to the same topic one level down, and the last level is
    // a variable.
    for (int level = 1; level <= 20; ++level) {
        DBossNode* below = level == 20 ? static_cast<DBossNode*>(Var(QStringLiteral("data")))
                                       : Topic(QStringLiteral("level %1").arg(level));
        auto* mean = new TMeanNode(levels.back());
        new TCountingProxy(below, mean, asked);
        new TCountingProxy(below, mean, asked);
        levels.push_back(below);
    }
    DBossNodeList ranked(false);
    levels.front()->CollectAntecedentImpact(ranked);
    // Levels 1 to 20 are all ranked. Each level gets 0.5 from each of its two proxies, so 1, and 1
    // × 1 carries down the chain.
    ASSERT_EQ(ranked.Count(), 20);
    for (DBossNode* below : ranked)
        EXPECT_EQ(below->GetImpact(levels.front()), 1.0) << below->GetName().toStdString();
    asked = 0;
    EXPECT_EQ(levels.front()->NextQuestion(nullptr, true), levels.back());
    // Twenty levels with two proxies each make 40 asks.
    EXPECT_EQ(asked, 40) << "every proxy once, not once per path";
}

// Random layered networks whose topics are shared through parents and
// proxies: the memo gives the plain rule's numbers to the bit.
TEST_F(DBossNodeImpactTest, TheMemoGivesThePlainRulesResultsExactly)
{
    const std::vector<std::vector<DBossNode*>> layers = RandomLayers();
    for (DBossNode* top : layers[0]) {
        DBossNodeList ranked(false);
        top->CollectAntecedentImpact(ranked);
        double previous = 0;
        int checked = 0;
        for (int layer = 1; layer < 6; ++layer) {
            for (DBossNode* topic : layers[layer]) {
                // plainImpact is the reference, and EXPECT_EQ on doubles demands the exact same
                // bits.
                const double expected = plainImpact(topic, top);
                EXPECT_EQ(topic->GetImpact(top), expected) << topic->GetName().toStdString();
                // Only topics with a positive reference impact are counted, and the ranking must
                // hold exactly that many.
                checked += expected > 0;
            }
        }
        EXPECT_EQ(ranked.Count(), checked);
        EXPECT_GE(checked, 8) << "the network reaches most topics";
        // The ranked order must not decrease in reference impact, smallest first.
        for (const DBossNode* topic : ranked) {
            const double impact = plainImpact(const_cast<DBossNode*>(topic), top);
            EXPECT_GE(impact, previous);
            previous = impact;
        }
    }
}

// Collected in one pass, every topic's impact is the one it gives alone:
// on shared networks, and on a cycle, where the walk's entry decides.
TEST_F(DBossNodeImpactTest, CollectedImpactsAreThoseOfEachTopicAlone)
{
    std::vector<std::vector<DBossNode*>> layers = RandomLayers();
    DBossNode* loop = layers[2][0];
    // A layer-0 topic is proxied with weight 2 under a layer-2 network, so it also lies below
    // other tops.
    Proxy(layers[0][1], static_cast<DNode*>(loop->GetChild(0)), 2);
    for (int cyclic = 0; cyclic < 2; ++cyclic) {
        for (DBossNode* top : layers[0]) {
            DBossNodeList topics(false);
            for (int layer = 1; layer < 6; ++layer) {
                for (DBossNode* topic : layers[layer])
                    topics.Add(topic);
            }
            // That topic is listed too, so its collected impact is checked as well.
            topics.Add(layers[0][1]);
            DBossNodeList ranked(false);
            top->CollectAntecedentImpact(ranked);
            std::vector<double> impacts;
            top->CollectImpacts(topics, impacts);
            ASSERT_EQ(impacts.size(), static_cast<std::size_t>(topics.Count()));
            for (int i = 0; i < topics.Count(); ++i)
                EXPECT_EQ(impacts[static_cast<std::size_t>(i)], topics[i]->GetImpact(top))
                    << topics[i]->GetName().toStdString() << (cyclic ? " on the cycle" : "");
        }
        // Before the second pass a layer-1 topic is proxied under a layer-4 network, linking a
        // lower network back up to a higher topic; the label marks that pass as the cycle.
        Proxy(layers[1][0], static_cast<DNode*>(layers[4][0]->GetChild(0)), 1.5);
    }
}

}  // namespace

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_ProxyNodes.h"
#include "engine/uKVEng_Session.h"
#include "tests/engine/EngineTest.h"

#include <optional>
#include <random>
#include <vector>

namespace {

// A random network of simple and calculated variables and goals, its goals
// showing variables, calculated variables and lower goals through holders,
// switches and fuzzy curves under AND, OR, SOR and NOT nodes (and now and
// then a variable right under such a node), with random ignore and required
// flags; and the operations that change it. Two copies built from one seed
// stay alike as long as they are given the same operations.
//
// Kinds of network: with required topics (switches never required), without
// (switches required at random), or steady: as without, but with no node that
// reads last values (SOR nodes, conditionally ignored goals).
enum class TNetworkKind { withRequired, withoutRequired, steady };

class TRandomNetwork {
public:
    TRandomNetwork(DKnowledgeBase& aKB, unsigned aSeed, TNetworkKind aKind = TNetworkKind::withRequired)
        : fKB(aKB), fRandom(aSeed), fKind(aKind)
    {
        for (int i = 0; i < 6; ++i)
            AddVariable(i);
        for (int i = 0; i < 3; ++i)
            AddCalculated(i);
        for (int i = 4; i >= 0; --i)
            AddGoal(i);
        DBossNodeList members(false);
        for (DGoalNode* goal : fGoals)
            members.Add(goal);
        fGroup = fKB.CreateGroup(QStringLiteral("group"), members, Chance(50), false);
    }

    // One random change, evaluation or structure edit.
    void Step(unsigned aChoice, unsigned aPick, unsigned aOther)
    {
        DSimpleVarNode* var = fVars[aPick % fVars.size()];
        DBossNode* topic = Topic(aPick);
        switch (aChoice % 11) {
        case 0: {
            const DChoiceItem item(static_cast<double>(aOther % 11), QString(), QString(), KV_ArgumentOperators::EQ);
            var->SetValue(&item);
            break;
        }
        case 1: var->ClearValue(); break;
        case 2: topic->SetIgnore(!topic->UserIgnore()); break;
        case 3: {
            if (fKind == TNetworkKind::withRequired)
                topic->SetRequired(!topic->Required());
            else if (!fSwitches.empty())
                fSwitches[aOther % fSwitches.size()]->SetRequired(aOther % 2 == 0);
            break;
        }
        case 4: {
            if (fKind != TNetworkKind::steady || topic->ClassID() != kvGOAL)
                topic->SetConditionalIgnore(!topic->ConditionalIgnore());
            break;
        }
        case 5: var->ForceValue(static_cast<double>(aOther % 11)); break;
        case 6: fKB.EvaluateAll(); break;
        case 7: fGoals[aPick % fGoals.size()]->Evaluate(); break;
        case 8: VariableHolder(fVars[aOther % fVars.size()], fInner[aPick % fInner.size()]); break;
        case 9: {
            if (fHolders.size() < 4)
                break;
            DProxyNode* holder = fHolders[aPick % fHolders.size()];
            std::erase(fHolders, holder);
            holder->UnBond(static_cast<DNode*>(holder->GetParent(0)));
            holder->Free();
            break;
        }
        case 10: fHolders[aPick % fHolders.size()]->SetItsBoss(fVars[aOther % fVars.size()]); break;
        }
    }

    // The goals' and the group's values and every topic's ignore state, as a
    // page shows them.
    QStringList Values()
    {
        QStringList values;
        for (DGoalNode* goal : fGoals)
            values << QString::number(goal->Evaluate(), 'g', 17) << QString::number(goal->GetDataQuality(), 'g', 17);
        values << QString::number(fGroup->Evaluate(), 'g', 17) << QString::number(fGroup->GetDataQuality(), 'g', 17);
        for (int i = 0; i < Topics(); ++i)
            values << QString::number(Topic(i)->GetIgnore());
        return values;
    }

    // The impacts of every topic on each result (the goals, the group, the
    // calculated variables): all results together, or each on its own as
    // an analysis asked them before.
    QStringList ImpactTable(bool aTogether)
    {
        DBossNodeList results(false);
        DBossNodeList topics(false);
        for (DGoalNode* goal : fGoals)
            results.Add(goal);
        results.Add(fGroup);
        for (DCalcedVarNode* calc : fCalcs)
            results.Add(calc);
        for (int i = 0; i < Topics(); ++i)
            topics.Add(Topic(i));
        std::vector<double> impacts;
        std::vector<char> below;
        if (aTogether) {
            DBossNode::CollectImpactsBelow(results, topics, impacts, below);
        } else {
            impacts.assign(static_cast<std::size_t>(results.Count() * topics.Count()), 0);
            below.assign(impacts.size(), 0);
            for (int r = 0; r < results.Count(); ++r) {
                DBossNodeList antecedents(false);
                results[r]->PrepareImpacts(antecedents, true);
                antecedents.Add(results[r]);
                DBossNodeList asked(false);
                for (DBossNode* topic : topics) {
                    if (antecedents.Includes(topic))
                        asked.Add(topic);
                }
                std::vector<double> own;
                results[r]->CollectImpacts(asked, own);
                for (int i = 0; i < asked.Count(); ++i) {
                    const auto at = static_cast<std::size_t>(r * topics.Count() + topics.IndexOf(asked[i]));
                    impacts[at] = own[static_cast<std::size_t>(i)];
                    below[at] = 1;
                }
            }
        }
        QStringList table;
        for (std::size_t i = 0; i < impacts.size(); ++i) {
            if (below[i])
                table << QStringLiteral("%1 %2").arg(i).arg(impacts[i], 0, 'g', 17);
        }
        return table;
    }

    // What every node holds now, without asking anything: its value, data
    // quality and whether it is dirty; then every node's ignore state.
    QStringList NodeStates()
    {
        QStringList states;
        // A clean node's data quality is held, not worked out.
        const auto held = [&](DNode* aNode) {
            states << QStringLiteral("%1 %2")
                          .arg(aNode->Value(), 0, 'g', 17)
                          .arg(aNode->Dirty() ? QStringLiteral("dirty") : QString::number(aNode->GetDataQuality(), 'g', 17));
        };
        for (int i = 0; i < Topics(); ++i)
            held(Topic(i));
        for (DNode* node : fInner)
            held(node);
        for (DProxyNode* holder : fHolders)
            held(holder);
        for (int i = 0; i < Topics(); ++i)
            states << QString::number(Topic(i)->GetIgnore());
        for (const DNode* node : fInner)
            states << QString::number(node->GetIgnore());
        for (const DProxyNode* holder : fHolders)
            states << QString::number(holder->GetIgnore());
        return states;
    }

    // The answers of every query a user of the network makes, in one order;
    // with aForget, whatever was kept is forgotten before each query.
    QStringList Results(bool aForget)
    {
        QStringList results;
        const auto number = [](double x) { return QString::number(x, 'g', 17); };
        const auto query = [&] {
            if (aForget)
                ForgetEverything();
        };
        for (DGoalNode* goal : fGoals) {
            query();
            const DBossNode* next = goal->NextQuestion(nullptr, false);
            results << (next ? next->GetName() : QStringLiteral("-"));
            query();
            DBossNodeList ranked(false);
            goal->CollectAntecedentImpact(ranked);
            for (DBossNode* topic : ranked) {
                query();
                results << topic->GetName() + u' ' + number(topic->GetImpact(goal));
            }
            query();
            results << number(goal->Evaluate()) << number(goal->GetDataQuality());
            query();
            results << number(goal->DataDissatisfaction());
        }
        query();
        results << QString::number(fGroup->Evaluate(), 'g', 17) << QString::number(fGroup->GetDataQuality(), 'g', 17);
        query();
        const DBossNode* best = fGroup->BestGoal();
        results << (best ? best->GetName() : QStringLiteral("-"));
        for (int i = 0; i < Topics(); ++i) {
            query();
            DBossNode* topic = Topic(i);
            // Whether a topic is dirty is cost, not an answer: the impact
            // operations leave the part beside the ranked topic as they found it.
            results << QStringLiteral("%1 %2").arg(topic->GetName()).arg(topic->GetIgnore());
        }
        for (DNode* node : fInner) {
            query();
            results << QString::number(node->GetIgnore());
        }
        for (DProxyNode* holder : fHolders) {
            query();
            results << QString::number(holder->GetIgnore());
        }
        return results;
    }

private:
    // A notice through every topic: nothing kept from before can answer.
    void ForgetEverything()
    {
        for (int i = 0; i < Topics(); ++i)
            Topic(i)->SetHint(Topic(i)->GetHint());
    }

    bool Chance(int aPercent) { return static_cast<int>(fRandom() % 100) < aPercent; }
    int Topics() const { return static_cast<int>(fVars.size() + fCalcs.size() + fGoals.size()); }
    DBossNode* Topic(unsigned anIndex)
    {
        const unsigned i = anIndex % static_cast<unsigned>(Topics());
        if (i < fVars.size())
            return fVars[i];
        if (i < fVars.size() + fCalcs.size())
            return fCalcs[i - fVars.size()];
        return fGoals[i - fVars.size() - fCalcs.size()];
    }
    void Flags(DBossNode* aTopic)
    {
        aTopic->SetRequired(Chance(12) && fKind == TNetworkKind::withRequired);
        aTopic->SetConditionalIgnore(Chance(35) && (fKind != TNetworkKind::steady || aTopic->ClassID() != kvGOAL));
        aTopic->SetPersistentIgnore(Chance(5));
    }

    void AddVariable(int anIndex)
    {
        auto* var = new DSimpleVarNode(&fKB, QStringLiteral("v%1").arg(anIndex));
        fKB.AddTopic(var);
        Flags(var);
        auto* above = new DCrispArgNode(var);
        above->AddOp(new DChoiceItem(static_cast<double>(fRandom() % 11), QString(), QString(),
                                     KV_ArgumentOperators::GT));
        auto* fuzzy = new DFuzzyArgNode(var);
        fuzzy->SetPoints({QStringLiteral("0"), QStringLiteral("10")}, {QStringLiteral("-1"), QStringLiteral("1")});
        fVars.push_back(var);
    }

    void AddCalculated(int anIndex)
    {
        auto* calc = new DCalcedVarNode(&fKB, QStringLiteral("c%1").arg(anIndex));
        fKB.AddTopic(calc);
        Flags(calc);
        DNode* sum = TCreateNode::CreateNode(kvADD, calc->Equation());
        for (int k = 0; k < 2; ++k) {
            DBossNode* source = anIndex > 0 && Chance(30) ? static_cast<DBossNode*>(fCalcs[fRandom() % fCalcs.size()])
                                                         : fVars[fRandom() % fVars.size()];
            fHolders.push_back(static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, sum, source)));
        }
        fCalcs.push_back(calc);
    }

    // Goals are made from the last to the first, so each may show later ones.
    void AddGoal(int anIndex)
    {
        auto* goal = new DGoalNode(&fKB, QStringLiteral("g%1").arg(anIndex));
        fKB.AddTopic(goal);
        Flags(goal);
        fInner.push_back(goal->itsNetwork());
        const int inputs = 1 + static_cast<int>(fRandom() % 3);
        for (int k = 0; k < inputs; ++k)
            Subnetwork(goal->itsNetwork(), 2);
        fGoals.insert(fGoals.begin(), goal);
    }

    void Subnetwork(DNode* aParent, int aDepth)
    {
        if (aDepth > 0 && Chance(10)) {
            DSimpleVarNode* var = fVars[fRandom() % fVars.size()];
            auto* choice = static_cast<DSwitchNode*>(TCreateNode::CreateNode(kvSWITCH, aParent, var));
            choice->AddArg(static_cast<const DVarNode*>(var)->GetArg(0));
            choice->SetRequired(Chance(50) && fKind != TNetworkKind::withRequired);
            fSwitches.push_back(choice);
            Subnetwork(choice, aDepth - 1);
            Subnetwork(choice, aDepth - 1);
            return;
        }
        if (Chance(5)) {
            aParent->Bond(fVars[fRandom() % fVars.size()]);
            return;
        }
        if (Chance(5)) {
            fHolders.push_back(static_cast<DProxyNode*>(
                TCreateNode::CreateNode(kvFCURVE, aParent, fVars[fRandom() % fVars.size()])));
            return;
        }
        if (aDepth > 0 && Chance(55)) {
            static constexpr qint32 kinds[] = {kvAND, kvOR, kvNOT, kvSOR};
            const qint32 kind = kinds[fRandom() % (fKind == TNetworkKind::steady ? 3 : 4)];
            DNode* node = TCreateNode::CreateNode(kind, aParent);
            fInner.push_back(node);
            const int children = kind == kvNOT ? 1 : 1 + static_cast<int>(fRandom() % 3);
            for (int k = 0; k < children; ++k)
                Subnetwork(node, aDepth - 1);
            return;
        }
        const unsigned leaf = fRandom() % 3;
        if (leaf == 0 || (leaf == 2 && fGoals.empty())) {
            VariableHolder(fVars[fRandom() % fVars.size()], aParent);
        } else if (leaf == 1) {
            auto* holder = static_cast<DProxyNode*>(
                TCreateNode::CreateNode(kvVARH, aParent, fCalcs[fRandom() % fCalcs.size()]));
            holder->SetCompareDirectly(true);
            fHolders.push_back(holder);
        } else {
            fHolders.push_back(static_cast<DProxyNode*>(
                TCreateNode::CreateNode(kvGOALH, aParent, fGoals[fRandom() % fGoals.size()])));
        }
    }

    void VariableHolder(DSimpleVarNode* aVar, DNode* aParent)
    {
        auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, aParent, aVar));
        holder->AddArg(static_cast<const DVarNode*>(aVar)->GetArg(static_cast<int>(fRandom() % 2)));
        fHolders.push_back(holder);
    }

    DKnowledgeBase& fKB;
    std::mt19937 fRandom;
    TNetworkKind fKind;
    DGoalGroupNode* fGroup = nullptr;
    std::vector<DSwitchNode*> fSwitches;
    std::vector<DSimpleVarNode*> fVars;
    std::vector<DCalcedVarNode*> fCalcs;
    std::vector<DGoalNode*> fGoals;
    std::vector<DNode*> fInner;
    std::vector<DProxyNode*> fHolders;
};

using DNodeCacheTest = TEngineTest;

// Two copies of each random network take the same operations and queries;
// one keeps whatever it cached and takes runs of operations as one batch of
// changes (with reads inside some), the other takes each operation on its
// own and has every kept state forgotten before each query. A cache or a
// batch may change the cost only, never an answer.
TEST_F(DNodeCacheTest, KeptStatesAnswerAsRecomputedOnes)
{
    for (unsigned seed = 1; seed <= 16; ++seed) {
        DKnowledgeBase keptKB;
        DKnowledgeBase freshKB;
        TRandomNetwork kept(keptKB, seed);
        TRandomNetwork fresh(freshKB, seed);
        std::mt19937 operations(seed * 7919);
        for (int step = 0; step < 40; ++step) {
            const unsigned run = operations() % 3 == 0 ? 2 + operations() % 6 : 1;
            {
                std::optional<TUpdateBatch> batch;
                if (run > 1)
                    batch.emplace();
                for (unsigned i = 0; i < run; ++i) {
                    const unsigned choice = operations();
                    const unsigned pick = operations();
                    const unsigned other = operations();
                    kept.Step(choice, pick, other);
                    fresh.Step(choice, pick, other);
                    if (run > 1 && operations() % 4 == 0) {
                        ASSERT_EQ(kept.Values(), fresh.Values()) << "seed " << seed << " step " << step << " read " << i;
                    }
                }
            }
            const QStringList keptResults = kept.Results(false);
            ASSERT_EQ(keptResults, fresh.Results(true)) << "seed " << seed << " step " << step;
        }
    }
}

// Two copies of each random network without required topics, steady or
// not, take the same operations; one works out the impacts of every topic on
// all results together, the other asks each result on its own.
TEST_F(DNodeCacheTest, ImpactsOnAllResultsTogetherAreThoseOfEachAlone)
{
    for (unsigned seed = 1; seed <= 32; ++seed) {
        const TNetworkKind kind = seed % 2 ? TNetworkKind::withoutRequired : TNetworkKind::steady;
        DKnowledgeBase togetherKB;
        DKnowledgeBase aloneKB;
        TRandomNetwork together(togetherKB, seed, kind);
        TRandomNetwork alone(aloneKB, seed, kind);
        std::mt19937 operations(seed * 104729);
        for (int step = 0; step < 40; ++step) {
            const unsigned choice = operations();
            const unsigned pick = operations();
            const unsigned other = operations();
            together.Step(choice, pick, other);
            alone.Step(choice, pick, other);
            ASSERT_EQ(together.ImpactTable(true), alone.ImpactTable(false)) << "seed " << seed << " step " << step;
        }
    }
}

// Two copies of each random network take the same operations and queries;
// goals in one evaluate their networks through compiled ones, in the other
// through the nodes. After every operation and query every node holds the
// same value, data quality, dirt and ignore state in both.
TEST_F(DNodeCacheTest, CompiledNetworksAnswerAsTheNodesDo)
{
    struct TCompilingScope {
        explicit TCompilingScope(DGoalNode::TCompiling aCompiling) { DGoalNode::SetCompiling(aCompiling); }
        ~TCompilingScope() { DGoalNode::SetCompiling(DGoalNode::TCompiling::whenFetchedAhead); }
    };
    for (unsigned seed = 1; seed <= 24; ++seed) {
        DKnowledgeBase compiledKB;
        DKnowledgeBase objectKB;
        TRandomNetwork compiled(compiledKB, seed, seed % 3 ? TNetworkKind::withRequired : TNetworkKind::steady);
        TRandomNetwork object(objectKB, seed, seed % 3 ? TNetworkKind::withRequired : TNetworkKind::steady);
        // Each side runs under its own path.
        const auto onBoth = [&](auto anAction) {
            TCompilingScope compiling(DGoalNode::TCompiling::always);
            auto compiledResult = anAction(compiled);
            DGoalNode::SetCompiling(DGoalNode::TCompiling::never);
            return std::make_pair(compiledResult, anAction(object));
        };
        std::mt19937 operations(seed * 6151);
        for (int step = 0; step < 60; ++step) {
            const unsigned choice = operations();
            const unsigned pick = operations();
            const unsigned other = operations();
            onBoth([&](TRandomNetwork& aNetwork) {
                aNetwork.Step(choice, pick, other);
                return 0;
            });
            const auto states = onBoth([](TRandomNetwork& aNetwork) { return aNetwork.NodeStates(); });
            ASSERT_EQ(states.first, states.second) << "seed " << seed << " step " << step << " after the operation";
            const auto values = onBoth([](TRandomNetwork& aNetwork) { return aNetwork.Values() + aNetwork.NodeStates(); });
            ASSERT_EQ(values.first, values.second) << "seed " << seed << " step " << step << " after evaluation";
            if (step % 5 == 0) {
                const auto results = onBoth([](TRandomNetwork& aNetwork) { return aNetwork.Results(false) + aNetwork.NodeStates(); });
                ASSERT_EQ(results.first, results.second) << "seed " << seed << " step " << step << " after the queries";
            }
        }
    }
}

// A fuzzy group over tens of thousands of goals fetches its members' compiled
// networks ahead while it reads them; with every input changed in turn it
// answers as a group whose goals evaluate through the nodes.
TEST_F(DNodeCacheTest, AWideGroupFetchingCompiledNetworksAnswersAsTheNodesDo)
{
    struct TWideGroup {
        explicit TWideGroup(int aGoals)
        {
            for (int i = 0; i < aGoals / 8; ++i) {
                auto* var = new DSimpleVarNode(&kb, QStringLiteral("v%1").arg(i));
                kb.AddTopic(var);
                (new DFuzzyArgNode(var))->SetPoints({QStringLiteral("0"), QStringLiteral("10")}, {QStringLiteral("-1"), QStringLiteral("1")});
                vars.push_back(var);
            }
            DBossNodeList members(false);
            for (int i = 0; i < aGoals; ++i) {
                auto* goal = new DGoalNode(&kb, QStringLiteral("g%1").arg(i));
                kb.AddTopic(goal);
                goal->SetWeight(1 + i % 3);
                DNode* both = TCreateNode::CreateNode(kvAND, goal->itsNetwork());
                for (int k = 0; k < 2; ++k) {
                    DSimpleVarNode* var = vars[static_cast<std::size_t>((i * 7 + k * 13) % vars.size())];
                    auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, both, var));
                    holder->AddArg(static_cast<const DVarNode*>(var)->GetArg(0));
                }
                members.Add(goal);
            }
            group = kb.CreateGroup(QStringLiteral("group"), members, false, false);
        }
        void Round(int aRound)
        {
            const TUpdateBatch batch;
            for (std::size_t i = 0; i < vars.size(); ++i) {
                const DChoiceItem item(static_cast<double>((i * 3 + static_cast<std::size_t>(aRound) * 5) % 11), QString(),
                                       QString(), KV_ArgumentOperators::EQ);
                vars[i]->SetValue(&item);
            }
        }
        QString Answer() { return QStringLiteral("%1 %2").arg(group->Evaluate(), 0, 'g', 17).arg(group->GetDataQuality(), 0, 'g', 17); }
        DKnowledgeBase kb;
        std::vector<DSimpleVarNode*> vars;
        DGoalGroupNode* group = nullptr;
    };
    TWideGroup compiled(DGoalGroupNode::kStagedFrom + 100);
    TWideGroup object(DGoalGroupNode::kStagedFrom + 100);
    for (int round = 0; round < 4; ++round) {
        DGoalNode::SetCompiling(DGoalNode::TCompiling::whenFetchedAhead);
        compiled.Round(round);
        const QString compiledAnswer = compiled.Answer();
        DGoalNode::SetCompiling(DGoalNode::TCompiling::never);
        object.Round(round);
        const QString objectAnswer = object.Answer();
        DGoalNode::SetCompiling(DGoalNode::TCompiling::whenFetchedAhead);
        ASSERT_EQ(compiledAnswer, objectAnswer) << "round " << round;
    }
}

}  // namespace

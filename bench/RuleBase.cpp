/*
 * Builds the benchmark's rule base and changes its inputs. BuildRuleBase makes every input first,
 * each with three fuzzy arguments from fuzzySets, so that the rules made next can point at them.
 * Each rule's AND node then gets two holders, each referring to one argument of an input picked at
 * random. InputValue alone fixes every input's value in a round, and the seed fixes the
 * conditions, so every run builds the same base. ChangeEveryInput goes over the inputs inside a
 * single update batch.
 */
#include "bench/RuleBase.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"

#include <algorithm>
#include <random>

namespace {

constexpr int kRulesPerInput = 10;

// The index is padded to six digits, so numbered("input", 42) gives "input 000042" and names sort
// in the order of their numbers.
QString numbered(const char* aKind, int anIndex)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(aKind)).arg(anIndex, 6, 10, QChar(u'0'));
}

void fuzzySets(DSimpleVarNode* anInput)
{
    // Each set is given as x points with their truth values, 1 for true and -1 for false; low, for
    // example, runs from 1 at 0 to -1 at 50.
    static const QStringList xs[kRuleSets] = {{"0", "50"}, {"0", "50", "100"}, {"50", "100"}};
    static const QStringList ys[kRuleSets] = {{"1", "-1"}, {"-1", "1", "-1"}, {"-1", "1"}};
    for (int set = 0; set < kRuleSets; ++set)
        (new DFuzzyArgNode(anInput))->SetPoints(xs[set], ys[set]);
}

}  // namespace

double RuleWeight(int aRule)
{
    // Cycles through 1, 2, 3: rule 3 weighs 1 again and rule 5 weighs 3.
    return 1 + aRule % 3;
}

double InputValue(int anInput, int aRound)
{
    // Always between 0 and 100; input 2 in round 1 gives (74 + 53) % 101 = 26.
    return static_cast<double>((anInput * 37 + aRound * 53) % 101);
}

TRuleBase BuildRuleBase(int aRules)
{
    TRuleBase result;
    result.kb = std::make_unique<DKnowledgeBase>();
    DKnowledgeBase& kb = *result.kb;
    // At least two inputs: 25 rules get 2, and 1000 rules get 100.
    const int inputs = std::max(2, aRules / kRulesPerInput);
    for (int i = 0; i < inputs; ++i) {
        auto* input = new DSimpleVarNode(&kb, numbered("input", i));
        kb.AddTopic(input);
        fuzzySets(input);
        const DChoiceItem value(InputValue(i, 0), QString(), QString(), KV_ArgumentOperators::EQ);
        input->SetValue(&value);
        result.inputs.push_back(input);
        // Counts the input and its three fuzzy arguments.
        result.nodes += 1 + kRuleSets;
    }
    std::mt19937 random(7);
    DBossNodeList rules(false);
    for (int r = 0; r < aRules; ++r) {
        auto* rule = new DGoalNode(&kb, numbered("rule", r));
        kb.AddTopic(rule);
        rule->SetWeight(RuleWeight(r));
        DNode* both = TCreateNode::CreateNode(kvAND, rule->itsNetwork());
        std::array<TRuleCondition, 2> conditions;
        for (TRuleCondition& condition : conditions) {
            // The modulo keeps the index among the inputs; both conditions of a rule may name the
            // same input.
            condition.input = static_cast<int>(random() % result.inputs.size());
            condition.set = static_cast<int>(random() % kRuleSets);
            DSimpleVarNode* input = result.inputs[static_cast<std::size_t>(condition.input)];
            auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, both, input));
            holder->AddArg(static_cast<const DVarNode*>(input)->GetArg(condition.set));
        }
        rules.Add(rule);
        result.rules.push_back(rule);
        result.conditions.push_back(conditions);
        result.nodes += 5;
    }
    result.group = kb.CreateGroup(QStringLiteral("rules"), rules, false, false);
    // Counts the group node.
    ++result.nodes;
    return result;
}

void ChangeInput(TRuleBase& aRuleBase, int anInput, int aRound)
{
    const DChoiceItem value(InputValue(anInput, aRound), QString(), QString(), KV_ArgumentOperators::EQ);
    aRuleBase.inputs[anInput]->SetValue(&value);
}

void ChangeEveryInput(TRuleBase& aRuleBase, int aRound)
{
    // The batch lives across the whole loop, so every input's change falls under it.
    const TUpdateBatch batch;
    for (int i = 0; i < static_cast<int>(aRuleBase.inputs.size()); ++i)
        ChangeInput(aRuleBase, i, aRound);
}

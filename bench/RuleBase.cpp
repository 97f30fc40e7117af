#include "bench/RuleBase.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"

#include <algorithm>
#include <random>

namespace {

constexpr int kRulesPerInput = 10;
constexpr int kSets = 3;

QString numbered(const char* aKind, int anIndex)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(aKind)).arg(anIndex, 6, 10, QChar(u'0'));
}

// Low, middle and high over 0 to 100.
void fuzzySets(DSimpleVarNode* anInput)
{
    static const QStringList xs[kSets] = {{"0", "50"}, {"0", "50", "100"}, {"50", "100"}};
    static const QStringList ys[kSets] = {{"1", "-1"}, {"-1", "1", "-1"}, {"-1", "1"}};
    for (int set = 0; set < kSets; ++set)
        (new DFuzzyArgNode(anInput))->SetPoints(xs[set], ys[set]);
}

double valueFor(int anInput, int aRound)
{
    return static_cast<double>((anInput * 37 + aRound * 53) % 101);
}

}  // namespace

TRuleBase BuildRuleBase(int aRules)
{
    TRuleBase result;
    result.kb = std::make_unique<DKnowledgeBase>();
    DKnowledgeBase& kb = *result.kb;
    const int inputs = std::max(2, aRules / kRulesPerInput);
    for (int i = 0; i < inputs; ++i) {
        auto* input = new DSimpleVarNode(&kb, numbered("input", i));
        kb.AddTopic(input);
        fuzzySets(input);
        const DChoiceItem value(valueFor(i, 0), QString(), QString(), KV_ArgumentOperators::EQ);
        input->SetValue(&value);
        result.inputs.push_back(input);
        result.nodes += 1 + kSets;
    }
    std::mt19937 random(7);
    DBossNodeList rules(false);
    for (int r = 0; r < aRules; ++r) {
        auto* rule = new DGoalNode(&kb, numbered("rule", r));
        kb.AddTopic(rule);
        DNode* both = TCreateNode::CreateNode(kvAND, rule->itsNetwork());
        for (int k = 0; k < 2; ++k) {
            DSimpleVarNode* input = result.inputs[random() % result.inputs.size()];
            auto* condition = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, both, input));
            condition->AddArg(static_cast<const DVarNode*>(input)->GetArg(static_cast<int>(random() % kSets)));
        }
        rules.Add(rule);
        result.nodes += 5;
    }
    result.group = kb.CreateGroup(QStringLiteral("rules"), rules, false, false);
    ++result.nodes;
    return result;
}

void ChangeInput(TRuleBase& aRuleBase, int anInput, int aRound)
{
    const DChoiceItem value(valueFor(anInput, aRound), QString(), QString(), KV_ArgumentOperators::EQ);
    aRuleBase.inputs[anInput]->SetValue(&value);
}

void ChangeEveryInput(TRuleBase& aRuleBase, int aRound)
{
    for (int i = 0; i < static_cast<int>(aRuleBase.inputs.size()); ++i)
        ChangeInput(aRuleBase, i, aRound);
}

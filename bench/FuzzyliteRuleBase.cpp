/*
 * Builds the rule base as a fuzzylite engine: an input per TRuleBase input with terms low, middle
 * and high, and a rule per condition pair ANDing two input terms with TBlendingConjunction. Each
 * rule concludes a constant output term for its weight, and WeightedAverage combines them.
 * ChangeInput or ChangeEveryInput set inputs, Process runs the engine, and LargestDifference
 * compares the last processed output and activations with aRules' own evaluation.
 */
#include "bench/FuzzyliteRuleBase.h"

#include "engine/core/DGoalNode.h"

#include <algorithm>
#include <cmath>
#include <fl/Headers.h>

namespace {

// The engine's AND of two truth values, on degrees: the minimum m, raised
// toward the mean by m times half the distance between the two.
class TBlendingConjunction final : public fl::TNorm {
public:
    std::string className() const override { return "BlendingConjunction"; }
    fl::Complexity complexity() const override { return fl::Complexity().comparison(1).arithmetic(4).function(1); }
    fl::scalar compute(fl::scalar a, fl::scalar b) const override
    {
        // Over degrees d = (t + 1) / 2 this equals TFlatNetwork::Conjunction's blend of two
        // equal-weight truths, m + (m + 1) / 2 × (mean − m). Example: 0.4 and 0.8 give 0.4 × 1.2 =
        // 0.48.
        return std::min(a, b) * (1 + std::fabs(a - b) / 2);
    }
    TBlendingConjunction* clone() const override { return new TBlendingConjunction(*this); }
};

fl::Proposition* proposition(fl::Variable* aVariable, fl::Term* aTerm)
{
    auto* result = new fl::Proposition();
    result->variable = aVariable;
    result->term = aTerm;
    return result;
}

}  // namespace

TFuzzyliteRuleBase::TFuzzyliteRuleBase(const TRuleBase& aRules) : fEngine(std::make_unique<fl::Engine>("rules"))
{
    for (std::size_t i = 0; i < aRules.inputs.size(); ++i) {
        auto* input = new fl::InputVariable("input" + std::to_string(i), 0, 100);
        input->addTerm(new fl::Ramp("low", 50, 0));
        input->addTerm(new fl::Triangle("middle", 0, 50, 100));
        // Added in this order so that a condition's set indexes them: 0 low, 1 middle, 2 high.
        input->addTerm(new fl::Ramp("high", 50, 100));
        fEngine->addInputVariable(input);
        fInputs.push_back(input);
    }
    ChangeEveryInput(0);

    fOutput = new fl::OutputVariable("group", 0, 4);
    fOutput->setDefuzzifier(new fl::WeightedAverage("TakagiSugeno"));
    fEngine->addOutputVariable(fOutput);
    auto* block = new fl::RuleBlock("rules");
    block->setConjunction(new TBlendingConjunction());
    block->setActivation(new fl::General());
    fEngine->addRuleBlock(block);
    for (std::size_t r = 0; r < aRules.conditions.size(); ++r) {
        // Named by the weight's integer part; rules with the same name share the Constant made for
        // the first of them.
        const std::string weight = std::to_string(static_cast<int>(RuleWeight(static_cast<int>(r))));
        if (!fOutput->hasTerm(weight))
            fOutput->addTerm(new fl::Constant(weight, RuleWeight(static_cast<int>(r))));
        auto* both = new fl::Operator();
        both->name = fl::Rule::andKeyword();
        const std::array<TRuleCondition, 2>& conditions = aRules.conditions[r];
        fl::InputVariable* first = fInputs[static_cast<std::size_t>(conditions[0].input)];
        fl::InputVariable* second = fInputs[static_cast<std::size_t>(conditions[1].input)];
        both->left = proposition(first, first->getTerm(static_cast<std::size_t>(conditions[0].set)));
        both->right = proposition(second, second->getTerm(static_cast<std::size_t>(conditions[1].set)));
        auto* antecedent = new fl::Antecedent();
        antecedent->setExpression(both);
        auto* consequent = new fl::Consequent();
        consequent->conclusions().push_back(proposition(fOutput, fOutput->getTerm(weight)));
        auto* rule = new fl::Rule();
        rule->setAntecedent(antecedent);
        rule->setConsequent(consequent);
        block->addRule(rule);
        // In condition order, so index r matches aRules.rules[r] in LargestDifference.
        fRules.push_back(rule);
    }
}

TFuzzyliteRuleBase::~TFuzzyliteRuleBase() = default;

void TFuzzyliteRuleBase::ChangeInput(int anInput, int aRound)
{
    fInputs[static_cast<std::size_t>(anInput)]->setValue(InputValue(anInput, aRound));
}

void TFuzzyliteRuleBase::ChangeEveryInput(int aRound)
{
    for (int i = 0; i < static_cast<int>(fInputs.size()); ++i)
        ChangeInput(i, aRound);
}

double TFuzzyliteRuleBase::Process()
{
    fEngine->process();
    return fOutput->getValue();
}

double TFuzzyliteRuleBase::LargestDifference(const TRuleBase& aRules) const
{
    double largest = std::fabs(fOutput->getValue() - aRules.group->Evaluate());
    for (std::size_t r = 0; r < fRules.size(); ++r) {
        // The program's truth t maps to the degree (t + 1) / 2: -1 to 0, 0.2 to 0.6, 1 to 1.
        const double degree = (aRules.rules[r]->Evaluate() + 1) / 2;
        largest = std::max(largest, std::fabs(fRules[r]->getActivationDegree() - degree));
    }
    // A NaN result reads as the largest possible difference.
    return std::isnan(largest) ? HUGE_VAL : largest;
}

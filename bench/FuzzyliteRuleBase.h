#pragma once
// The benchmarks' rule base (RuleBase.h) built again in fuzzylite, the
// fuzzy-logic library the rule-base figures are measured beside: the same
// inputs, sets, rules and values, so that both answer alike.
//
// Truth values map to degrees as (v + 1) / 2: the sets become ramps and a
// triangle, a rule's AND a conjunction that blends its minimum toward the
// mean as the engine's AND does, and the group's centroid the weighted
// average of the rules' weights (a Takagi-Sugeno output of constants).

#include "bench/RuleBase.h"

#include <memory>

namespace fl {
class Engine;
class InputVariable;
class OutputVariable;
class Rule;
}  // namespace fl

class TFuzzyliteRuleBase {
public:
    // Mirrors aRules as it was built, its inputs at their values of round 0.
    explicit TFuzzyliteRuleBase(const TRuleBase& aRules);
    ~TFuzzyliteRuleBase();
    TFuzzyliteRuleBase(const TFuzzyliteRuleBase&) = delete;
    TFuzzyliteRuleBase& operator=(const TFuzzyliteRuleBase&) = delete;

    void ChangeInput(int anInput, int aRound);
    void ChangeEveryInput(int aRound);
    // Works out every rule and the output; returns the output.
    double Process();

    // The largest difference from aRules after both were worked out with the
    // same inputs: over each rule's degree against its goal's value, and the
    // output against the group's value.
    double LargestDifference(const TRuleBase& aRules) const;

private:
    std::unique_ptr<fl::Engine> fEngine;
    std::vector<fl::InputVariable*> fInputs;
    std::vector<fl::Rule*> fRules;
    fl::OutputVariable* fOutput = nullptr;
};

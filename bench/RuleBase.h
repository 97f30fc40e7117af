#pragma once
// A rule base for the benchmarks: inputs (simple variables, one for every
// ten rules) with three fuzzy arguments each (low, middle, high); one goal
// per rule, whose network is an AND of two fuzzy conditions on random
// inputs, weighted 1 to 3 in turn; and a fuzzy goal group over every rule.
// Built through the engine's public operations, as an authoring program
// would build it. The caller owns the knowledge base.

#include "engine/core/DKnowledgeBase.h"

#include <array>
#include <memory>
#include <vector>

class DGoalGroupNode;
class DGoalNode;
class DSimpleVarNode;

// The sets of every input over 0 to 100, in order: low (true at 0, false
// from 50), middle (true at 50, false at 0 and 100), high (false up to 50,
// true at 100).
constexpr int kRuleSets = 3;

// One fuzzy condition of a rule: an input in one of its sets.
struct TRuleCondition {
    int input;
    int set;
};

struct TRuleBase {
    std::unique_ptr<DKnowledgeBase> kb;
    std::vector<DSimpleVarNode*> inputs;
    std::vector<DGoalNode*> rules;
    std::vector<std::array<TRuleCondition, 2>> conditions;
    DGoalGroupNode* group = nullptr;
    qint64 nodes = 0;
};

TRuleBase BuildRuleBase(int aRules);

// The weight of a rule, which the group's centroid takes as its position.
double RuleWeight(int aRule);
// The value of an input in a round of changes.
double InputValue(int anInput, int aRound);
// Gives every input a new value from aRound, with notices, as answers do.
void ChangeEveryInput(TRuleBase& aRuleBase, int aRound);
void ChangeInput(TRuleBase& aRuleBase, int anInput, int aRound);

#pragma once
// A rule base for the benchmarks: inputs (simple variables, one for every
// ten rules) with three fuzzy arguments each (low, middle, high); one goal
// per rule, whose network is an AND of two fuzzy conditions on random
// inputs; and a fuzzy goal group over every rule. Built through the
// engine's public operations, as an authoring program would build it.
// The caller owns the knowledge base.

#include "engine/core/DKnowledgeBase.h"

#include <memory>
#include <vector>

class DGoalGroupNode;
class DSimpleVarNode;

struct TRuleBase {
    std::unique_ptr<DKnowledgeBase> kb;
    std::vector<DSimpleVarNode*> inputs;
    DGoalGroupNode* group = nullptr;
    qint64 nodes = 0;
};

TRuleBase BuildRuleBase(int aRules);

// Gives every input a new value from aRound, with notices, as answers do.
void ChangeEveryInput(TRuleBase& aRuleBase, int aRound);
void ChangeInput(TRuleBase& aRuleBase, int anInput, int aRound);

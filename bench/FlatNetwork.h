#pragma once
// The floor of the evaluation figure: the arithmetic of a generated
// knowledge base's networks (variables, crisp arguments, holders, AND, OR,
// goals) over a flat array in evaluation order, each shared topic once.

#include "engine/core/DKnowledgeBase.h"

#include <unordered_map>
#include <vector>

class TFlatNetwork {
public:
    // Follows every goal of aKB down to its variables.
    explicit TFlatNetwork(DKnowledgeBase& aKB);

    // Evaluates every node in order; returns the sum of the goals' values.
    double Evaluate();

private:
    enum class TOp { variable, argument, variableHolder, goalHolder, conjunction, disjunction, goal };
    struct TFlatNode {
        TOp op;
        int first;  // into fChildren
        int count;
        double weight;
        double input;  // a variable's value, an argument's threshold
        double value;
        double quality;
    };

    int Add(DNode* aNode);
    int AddNode(TOp anOp, const std::vector<int>& aChildren, double aWeight, double anInput);
    void Conjunction(TFlatNode& aNode);
    void Disjunction(TFlatNode& aNode);

    std::vector<TFlatNode> fNodes;
    std::vector<int> fChildren;
    std::vector<int> fGoals;
    // The slot of every node added, while the array is built.
    std::unordered_map<const DNode*, int> fSlots;
};

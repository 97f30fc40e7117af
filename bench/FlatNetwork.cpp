/*
 * Copies the node graph under every goal of a knowledge base into one array and evaluates it in a
 * single forward pass. Add places a node's children before the node and memoizes slots in fSlots,
 * so a shared topic is stored and evaluated once and every child precedes its parent. Each node's
 * children are a run in fChildren starting at first. Evaluate fills value and quality in array
 * order, with Conjunction and Disjunction doing AND and OR, and sums the goals' values.
 */
#include "bench/FlatNetwork.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_NodeCodes.h"

#include <algorithm>

TFlatNetwork::TFlatNetwork(DKnowledgeBase& aKB)
{
    for (int i = 0; i < aKB.GoalCount(); ++i)
        fGoals.push_back(Add(aKB.GetGoal(i)));
    // The array keeps the indices; the map only served the build.
    fSlots.clear();
}

int TFlatNetwork::AddNode(TOp anOp, const std::vector<int>& aChildren, double aWeight, double anInput)
{
    // value and quality stay 0 until Evaluate sets them.
    fNodes.push_back({anOp, static_cast<int>(fChildren.size()), static_cast<int>(aChildren.size()), aWeight,
                      anInput, 0, 0});
    fChildren.insert(fChildren.end(), aChildren.begin(), aChildren.end());
    return static_cast<int>(fNodes.size()) - 1;
}

// Children first, so the array is in evaluation order.
int TFlatNetwork::Add(DNode* aNode)
{
    if (const auto found = fSlots.find(aNode); found != fSlots.end())
        return found->second;
    std::vector<int> children;
    TOp op;
    double input = 0;
    switch (aNode->ClassID()) {
    case kvGOAL:
        op = TOp::goal;
        children.push_back(Add(static_cast<DGoalNode*>(aNode)->itsNetwork()));
        break;
    case kvAND:
    case kvOR:
        op = aNode->ClassID() == kvAND ? TOp::conjunction : TOp::disjunction;
        for (int i = 0; i < aNode->ChildrenCount(); ++i)
            children.push_back(Add(aNode->GetChild(i)));
        break;
    case kvGOALH:
        op = TOp::goalHolder;
        children.push_back(Add(static_cast<DProxyNode*>(aNode)->ItsBoss()));
        break;
    case kvVARH: {
        op = TOp::variableHolder;
        auto* holder = static_cast<DProxyNode*>(aNode);
        // Argument first, boss second: Evaluate reads the variable at first + 1.
        children.push_back(Add(holder->GetArg(0)));
        children.push_back(Add(holder->ItsBoss()));
        break;
    }
    case kvCARG:
        op = TOp::argument;
        input = static_cast<DCrispArgNode*>(aNode)->GetOp(0)->AsFloat();
        // The single child is the parent topic whose value Evaluate compares with the threshold.
        children.push_back(Add(static_cast<DNode*>(aNode->GetParent(0))));
        break;
    default: {
        op = TOp::variable;
        const DChoiceItem* value = static_cast<DVarNode*>(aNode)->GetValue();
        // A variable without a value carries ERROR_FLAG, which Evaluate turns into quality 0.
        input = value ? value->AsFloat() : ERROR_FLAG;
        break;
    }
    }
    const int slot = AddNode(op, children, aNode->Weight(), input);
    fSlots[aNode] = slot;
    return slot;
}

double TFlatNetwork::Evaluate()
{
    for (TFlatNode& node : fNodes) {
        const TFlatNode* first = node.count ? &fNodes[fChildren[node.first]] : nullptr;
        switch (node.op) {
        case TOp::variable:
            node.value = node.input;
            node.quality = node.input == ERROR_FLAG ? 0 : 1;
            break;
        case TOp::argument:
            // Crisp test: 1 when the parent's value reaches the threshold, else -1.
            node.value = first->value >= node.input ? 1 : -1;
            node.quality = 1;
            break;
        case TOp::variableHolder: {
            const TFlatNode& variable = fNodes[fChildren[node.first + 1]];
            node.quality = variable.quality;
            // An erroneous variable makes the holder 0 rather than the error.
            node.value = variable.input != ERROR_FLAG ? std::max(-1.0, first->value) : 0;
            break;
        }
        case TOp::goalHolder:
        case TOp::goal:
            node.value = first->value;
            node.quality = first->quality;
            break;
        case TOp::conjunction: Conjunction(node); break;
        case TOp::disjunction: Disjunction(node); break;
        }
    }
    double sum = 0;
    for (const int goal : fGoals)
        sum += fNodes[goal].value;
    return sum;
}

void TFlatNetwork::Conjunction(TFlatNode& aNode)
{
    double quality = -1;
    double minimum = ERROR_FLAG;
    // anyFalse is tested first, so a false child decides the AND even beside an error child;
    // quality is then the best among the false children.
    bool anyFalse = false;
    bool anyError = false;
    double weights = 0;
    double values = 0;
    double qualities = 0;
    for (int i = 0; i < aNode.count; ++i) {
        const TFlatNode& child = fNodes[fChildren[aNode.first + i]];
        minimum = std::min(minimum, child.value);
        if (child.value == -1) {
            anyFalse = true;
            quality = std::max(quality, child.quality);
        }
        weights += child.weight;
        if (child.value == ERROR_FLAG) {
            anyError = true;
        } else {
            values += child.value * child.weight;
            qualities += child.quality * child.weight;
        }
    }
    if (anyFalse) {
        aNode.value = -1;
    } else if (anyError) {
        aNode.value = ERROR_FLAG;
        quality = 0;
    } else if (weights == 0) {
        aNode.value = 0;
    } else {
        // The minimum m raised toward the weighted mean by (m + 1) / 2 of the gap: children 0.2
        // and 0.6 of equal weight give m = 0.2, mean 0.4, value 0.2 + 0.6 × 0.2 = 0.32.
        aNode.value = minimum + (minimum + 1) / 2 * (values / weights - minimum);
        quality = qualities / weights;
    }
    // -1 means no quality was set, as with zero total weight, and counts as 1.
    aNode.quality = quality == -1 ? 1 : quality;
}

void TFlatNetwork::Disjunction(TFlatNode& aNode)
{
    double quality = -1;
    double maximum = -1;
    bool anyTrue = false;
    bool anyError = false;
    // The loop stops at the first error child, whose error then wins even over a child already at
    // 1.
    for (int i = 0; i < aNode.count && !anyError; ++i) {
        const TFlatNode& child = fNodes[fChildren[aNode.first + i]];
        if (child.value == ERROR_FLAG) {
            anyError = true;
        } else if (child.value > maximum) {
            maximum = child.value;
            // Quality is the best among children that raised the running maximum: for 0.3, -0.5,
            // 0.7, the first and the last.
            quality = std::max(quality, child.quality);
        }
        anyTrue = anyTrue || child.value == 1;
    }
    if (aNode.count == 0)
        aNode.value = 0;
    else if (anyError)
        aNode.value = ERROR_FLAG;
    else
        aNode.value = anyTrue ? 1 : maximum;
    aNode.quality = quality == -1 ? 1 : quality;
}

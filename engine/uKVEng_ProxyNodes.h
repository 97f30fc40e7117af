#pragma once
// The kinds of proxy: holders that show a goal, a goal group or a variable
// inside another topic's network, and the switch, which picks a branch
// network by the selected arguments of its variable.
//
// Like every proxy they borrow their topic and its arguments; a switch owns
// its branch networks (its children: one per selected argument, in order,
// then the default branch).

#include "engine/core/DProxyNode.h"

class DGoalHolderNode : public DProxyNode {
public:
    using DProxyNode::DProxyNode;

    qint32 ClassID() const override;
    KV_ShapeTypes ShapeCode() const override;
    // A goal holder always passes the goal's value on.
    void SetCompareDirectly(bool) override {}
};

class DGroupHolderNode : public DProxyNode {
public:
    using DProxyNode::DProxyNode;

    qint32 ClassID() const override;
    // A group holder always passes the group's value on.
    void SetCompareDirectly(bool) override {}
};

class DSwitchNode : public DProxyNode {
public:
    // Made reading the topic's arguments, never its value.
    DSwitchNode(DBossNode* aBoss, DNode* aParent);

    qint32 ClassID() const override;
    double Evaluate() override;
    KV_ShapeTypes ShapeCode() const override;
    double DataDissatisfaction() override;
    // A required switch gives no value, without asking, while its topic has no data.
    bool MayPassOver(const DBossNode*) const override { return GetRequired(); }
    void SetCompareDirectly(bool) override {}
    // Dependents are reached through the switch's own parent only.
    void WalkDependents(DBossNodeList& aList, DWalk& aWalk) override;
    void WalkDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk) override;

private:
    // The index of the branch the topic's arguments pick, or -1.
    int PickedBranch();
    void EvaluateUnchosenBranches();
};

class DVarHolderNode : public DProxyNode {
public:
    // Compares directly exactly when the parent expects plain numbers.
    DVarHolderNode(DBossNode* aBoss, DNode* aParent);

    qint32 ClassID() const override;
    double Evaluate() override;

private:
    double BestArgumentValue();
};

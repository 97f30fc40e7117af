#pragma once
// The nodes that combine truth values: AND, NOT, NULL, OR, SOR, XOR and union.
// Each computes one truth value in [-1, +1] (or ERROR_FLAG) and one data
// quality from its children, skipping ignored children. None stores anything
// beyond the plain node record; the class id alone tells them apart.
//
// Like every node they own their children (topics excepted) and borrow their
// chosen child. AND and OR follow the session's evaluation switches
// DSession::fFullEvaluate and DSession::fAndNodeCalcMethod.

#include "engine/core/DNode.h"

// The weakest child, blended toward the weighted mean as the minimum rises;
// false wins over missing.
//
// AND and OR compute over their children through Children (Count, Node,
// Ignore, Value, Weight, Quality): the node's own list, or its record in a
// compiled network (DCompiledNetwork.h), which calls the common kinds
// directly. Both give the same answers.
class DAndNode final : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    double Evaluate() override;
    template <typename Children>
    double EvaluateWith(const Children& someChildren);
    double DataDissatisfaction() override;
    double Influencability() override;
};

// The negated first child.
class DNotNode final : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    double Evaluate() override;
    int ChildLimit() const override { return 1; }
};

// Passes its first child on, value and weight, without a shape of its own.
class DNullNode final : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    double Weight() const override;
    double Evaluate() override;
    KV_ShapeTypes ShapeCode() const override { return KV_ShapeTypes::KV_NO_SHAPE; }
    int ChildLimit() const override { return 1; }
};

// The strongest child; a missing child makes it missing.
class DOrNode final : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    double Evaluate() override;
    template <typename Children>
    double EvaluateWith(const Children& someChildren);
    // Whether this is the network of a goal.
    bool IsTopNode() const override;
    double DataDissatisfaction() override;
    double Influencability() override;
};

// The first child whose data is complete enough for its weight, else the
// most complete one.
class DSorNode final : public DNode {
public:
    explicit DSorNode(DNode* aParent);

    qint32 ClassID() const override;
    double Evaluate() override;
    // As its parent: an SOR under a calculation delivers numbers.
    bool WantsBooleanChildren() const override;
    KV_ShapeTypes ShapeCode() const override { return KV_ShapeTypes::KV_SOR; }
    double DataDissatisfaction() override;
    // It picks a child by how much data the children's networks lack.
    bool ReadsLastValues() const override { return true; }
};

// True when exactly one of its two strongest children is true.
class DXorNode final : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    double Evaluate() override;
};

// The weighted mean of the children that have a value.
class DUnionNode final : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    double Evaluate() override;
};

#pragma once
// The nodes that compute plain numbers: the calculation base DCalcNode, the
// equation at the top of a calculated variable, sum, quotient, product,
// difference, the pass-through, the IF node and the function node with its
// twenty-five functions. Their values are numbers, not truth values;
// ERROR_FLAG stands for a missing or impossible result, never NaN or an
// infinity. Evaluation never raises.
//
// A calculation first checks its child count against ChildMinimum and
// ChildLimit; a count outside them yields ERROR_FLAG with data quality 0.
// The nodes own their children (topics excepted) and borrow their chosen
// child. Only the function node adds to the plain node record.

#include "engine/core/DNode.h"

class DCalcNode : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    bool HasBooleanOutput() const override { return false; }
    double Evaluate() override;
    bool WantsBooleanChildren() const override { return false; }
    // Passes to every child, ignored or not, whether or not this node was
    // evaluated.
    void WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk) override;
    int ChildMinimum() const override { return 1; }

    // Whether the child count is outside the node's limits.
    virtual bool GenericCalcError() const;

protected:
    // Computes fValue and fDataQuality of a node whose child count is valid.
    virtual void Calc() = 0;
};

// The value of the first child; the top of a calculated variable's network.
class DEquationNode final : public DCalcNode {
public:
    using DCalcNode::DCalcNode;

    qint32 ClassID() const override;
    bool IsTopNode() const override { return true; }
    int ChildLimit() const override { return 1; }

protected:
    void Calc() override;
};

class DAddNode final : public DCalcNode {
public:
    using DCalcNode::DCalcNode;

    qint32 ClassID() const override;

protected:
    void Calc() override;
};

// Child 0 divided by child 1; a divisor of 0 yields ERROR_FLAG.
class DDivNode final : public DCalcNode {
public:
    using DCalcNode::DCalcNode;

    qint32 ClassID() const override;
    int ChildLimit() const override { return 2; }
    int ChildMinimum() const override { return 2; }

protected:
    void Calc() override;
};

// The product; a factor 0 outweighs a missing factor.
class DMultNode final : public DCalcNode {
public:
    using DCalcNode::DCalcNode;

    qint32 ClassID() const override;
    int ChildMinimum() const override { return 2; }

protected:
    void Calc() override;
};

// Child 0 minus child 1, or the negated child of a single one.
class DSubNode final : public DCalcNode {
public:
    using DCalcNode::DCalcNode;

    qint32 ClassID() const override;
    int ChildLimit() const override { return 2; }

protected:
    void Calc() override;
};

// Passes its first child on, value and weight, without a shape of its own.
class DNullCalcNode final : public DCalcNode {
public:
    using DCalcNode::DCalcNode;

    qint32 ClassID() const override;
    double Weight() const override;
    KV_ShapeTypes ShapeCode() const override { return KV_ShapeTypes::KV_NO_SHAPE; }
    int ChildLimit() const override { return 1; }

protected:
    void Calc() override;
};

// Child 0 is the condition and its weight a threshold (one child) or a dead
// band around 0 (two to four children); children 1, 2 and 3 are the values
// for a positive, negative and zero condition.
class DIfNode final : public DCalcNode {
public:
    explicit DIfNode(DNode* aParent);

    qint32 ClassID() const override;
    // Whether every branch delivers a truth value.
    bool HasBooleanOutput() const override;
    int ChildLimit() const override { return 4; }

protected:
    void Calc() override;
};

// One of twenty-five functions of its children, chosen by its function code
// (kvABS..kvROUND). It always reports and stores the class id kvFUNC; its
// record adds the code and a placeholder. A node made from the bare class id
// carries the code -1 until its record is read, and evaluates to ERROR_FLAG.
class DFuncNode final : public DCalcNode {
public:
    DFuncNode(qint32 aFuncCode, DNode* aParent);

    qint32 ClassID() const override;
    // The function's name; raises KalvorinCreateNodeException for a code
    // outside the table.
    QString GetName() const override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    int ChildLimit() const override;
    int ChildMinimum() const override;

    qint32 FuncCode() const { return fFuncCode; }

protected:
    void Calc() override;

private:
    void CalcOneArgument();
    void CalcTwoArguments();
    void CalcAggregate();

    qint32 fFuncCode;
};

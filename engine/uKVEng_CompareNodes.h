#pragma once
// The nodes that turn two numbers into a truth value: less than, less or
// equal, equal, greater or equal, greater than and not equal. Child 0 is the
// left operand, child 1 the right one; an optional child 2 gives a fuzziness
// width that turns the crisp test into a linear ramp from true to false over
// the band where the crisp test fails.
//
// A wrong child count, an ignored operand or a missing operand yields 0 (not
// ERROR_FLAG) with data quality 1. The nodes own their children.

#include "engine/core/DNode.h"

class DCompareNode : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    double Evaluate() override;
    bool WantsBooleanChildren() const override { return false; }
    int ChildLimit() const override { return 3; }
    int ChildMinimum() const override { return 2; }

    // +1, -1 or a ramp value between them, from the operands and the width.
    virtual double Compare(double aLeft, double aRight, double aFuzziness) const = 0;

protected:
    // +1 at distance 0, 0 at half the width, -1 at the width; ERROR_FLAG for a
    // width of 0.
    static double ramp(double aDistance, double aFuzziness);
};

class DLTNode final : public DCompareNode {
public:
    using DCompareNode::DCompareNode;
    qint32 ClassID() const override;
    double Compare(double aLeft, double aRight, double aFuzziness) const override;
};

class DLENode final : public DCompareNode {
public:
    using DCompareNode::DCompareNode;
    qint32 ClassID() const override;
    double Compare(double aLeft, double aRight, double aFuzziness) const override;
};

class DEqualsNode final : public DCompareNode {
public:
    using DCompareNode::DCompareNode;
    qint32 ClassID() const override;
    double Compare(double aLeft, double aRight, double aFuzziness) const override;
};

class DGENode final : public DCompareNode {
public:
    using DCompareNode::DCompareNode;
    qint32 ClassID() const override;
    double Compare(double aLeft, double aRight, double aFuzziness) const override;
};

class DGTNode final : public DCompareNode {
public:
    using DCompareNode::DCompareNode;
    qint32 ClassID() const override;
    double Compare(double aLeft, double aRight, double aFuzziness) const override;
};

class DNotEqualsNode final : public DCompareNode {
public:
    using DCompareNode::DCompareNode;
    qint32 ClassID() const override;
    double Compare(double aLeft, double aRight, double aFuzziness) const override;
};

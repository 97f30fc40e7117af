#pragma once
// The leaves of networks that need no data: e, pi, true, false, undetermined,
// the error constant, and the named constant DKNode, whose value is its own
// name when that name is a number and otherwise the value of the constant of
// that name in its knowledge base's constant list.
//
// Their records depend on the file version of the stream: version 1 kept the
// value of every constant node, later versions keep only the named
// constant's. A named constant borrows its knowledge base's constant list and
// is registered there as a user while it holds it.

#include "engine/uKVEng_MathNodes.h"

class DConstantList;

class DConstantNode : public DCalcNode {
public:
    // A node without a value yet: dirty, data quality not set.
    explicit DConstantNode(DNode* aParent);
    // A fixed constant: clean from the start, data quality 1.
    DConstantNode(double aValue, DNode* aParent);

    qint32 ClassID() const override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    // The stored value; never recomputed.
    double Evaluate() override;
    KV_ShapeTypes ShapeCode() const override { return KV_ShapeTypes::KV_VALUE_ROUND_RECT; }
    int ChildMinimum() const override { return 0; }

protected:
    void Calc() override {}
};

class DENode final : public DConstantNode {
public:
    explicit DENode(DNode* aParent);
    qint32 ClassID() const override;
};

class DErrorNode final : public DConstantNode {
public:
    explicit DErrorNode(DNode* aParent);
    qint32 ClassID() const override;
};

class DFalseNode final : public DConstantNode {
public:
    explicit DFalseNode(DNode* aParent);
    qint32 ClassID() const override;
    bool HasBooleanOutput() const override { return true; }
};

class DPiNode final : public DConstantNode {
public:
    explicit DPiNode(DNode* aParent);
    qint32 ClassID() const override;
};

class DTrueNode final : public DConstantNode {
public:
    explicit DTrueNode(DNode* aParent);
    qint32 ClassID() const override;
    bool HasBooleanOutput() const override { return true; }
};

class DUndeterminedNode final : public DConstantNode {
public:
    explicit DUndeterminedNode(DNode* aParent);
    qint32 ClassID() const override;
    bool HasBooleanOutput() const override { return true; }
};

class DKNode final : public DConstantNode {
public:
    // A named constant called "k", as the node factory makes it before its
    // record is read. That placeholder name registers no constant.
    explicit DKNode(DNode* aParent);
    // Binds to the knowledge base of aParent, when there is one, then names
    // the node (SetName).
    DKNode(const QString& aName, DNode* aParent);
    ~DKNode() override;

    qint32 ClassID() const override;
    QString GetName() const override { return fName; }
    // Registers the name as a constant of the bound list (nothing for a
    // number or a name already there).
    void SetName(const QString& aName) override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    // Looks the value up on every call, whatever the dirt stamp.
    double Evaluate() override;

protected:
    void Calc() override;

private:
    void BindToKnowledgeBase();
    // The name read as a number once, when it is set.
    void ParseName();

    QString fName;
    DConstantList* fConstants = nullptr;
    bool fNameIsNumber = false;
    double fNameNumber = 0;
};

#pragma once
// An argument: a named condition on a variable's value. Arguments are the
// children of a variable topic; whenever the variable is evaluated it hands
// its value to each argument (CompareToVar), which stores the resulting
// truth value for the proxies and networks that read it.

#include "engine/core/DNode.h"

class DChoiceItem;

class DArgNode : public DNode {
public:
    explicit DArgNode(DNode* aParent);

    qint32 ClassID() const override;
    QString GetName() const override { return fName; }
    void SetName(const QString& aName) override { fName = aName; }
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    // The value the variable last pushed in; never recomputed here.
    double Evaluate() override;

    virtual void CompareToVar(double varValue) = 0;
    virtual void CompareToVar(const DChoiceItem& varValueItem) = 0;

protected:
    QString fName;
};

#pragma once
// Variable topics: topics that hold a value. A simple variable is the data
// topic a question asks; its value is a value item given by the user, a data
// link, a script or a forced value. A calculated variable takes the value of
// its equation (child 0) unless a value item overrides it. Both carry
// predefined choices, and own argument nodes that turn the value into truth
// values for the networks that use the variable through proxies.
//
// The variable owns its choices and the value item it was given by value
// (SetValue copies); a persistent value item (SetPersistentValue) is only
// borrowed from its data link or from the variable's own choices.

#include "engine/core/DBossNode.h"

class DChoiceItem;

class DVarNode : public DBossNode {
public:
    DVarNode(DKnowledgeBase* aKB, const QString& aName);
    ~DVarNode() override;

    qint32 ClassID() const override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    double Evaluate() override;
    void Reset() override;
    void WalkAntecedents(DBossNodeList& aList, DWalk& aWalk) override;
    void WalkAntecedents(DBossNodeList& aList, int anOrder, bool includeIgnored, DWalk& aWalk) override;
    void WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk) override;
    void ReadChildrenBin(TStream& aStream) override;
    void WriteChildrenBin(TStream& aStream) const override;
    void ClearValue() override;
    DArgNode* CloneArg(const DArgNode* anArg) override;
    void WriteIdBin(TStream& aStream) const override;
    void ReadIdBin(TStream& aStream) override;

    virtual void AddArg(DArgNode* anArg);
    virtual int ArgCount() const;
    virtual bool ArgRemovable(const DArgNode* anArg) const;
    virtual DArgNode* GetArg(int anIndex) const;
    virtual bool AlwaysNumeric() const = 0;
    virtual DNode* Equation() const;
    // The first argument named exactly aName; a name that none has and that
    // begins with a blank is read as a legacy crisp argument, made here.
    virtual DArgNode* GetArg(const QString& aName);

    bool HasRawData() const override;

    // Value
    void SetValue(const DChoiceItem* aValueItem);
    void SetPersistentValue(DChoiceItem* aValueItem);
    void PersistentValueChanged();
    DChoiceItem* GetValue() const { return fValueItem; }

    // Choices
    void AddChoice(DChoiceItem* aChoice);
    void RemoveChoice(DChoiceItem* aChoice);
    void ClearChoices();
    int ChoicesCount() const { return fChoices ? fChoices->Count() : 0; }
    DChoiceItem* GetChoice(int anIndex) const;
    DChoiceItem* GetChoice(const QString& anIndex) const;

protected:
    void BeforeDestruction() override;
    // Frees an owned value item and forgets the item.
    void DropValue();
    // Takes an item the variable owns from now on.
    void TakeValue(DChoiceItem* aValueItem);
    void PushToArgs(double aValue);
    void PushToArgs(const DChoiceItem& aValueItem);

    std::unique_ptr<DChoiceItemList> fChoices;
    DChoiceItem* fValueItem = nullptr;
    bool fOwnsValue = false;
    // While the equation is being evaluated.
    bool fEvaluating = false;
    int fFirstArg = 0;
};

// The variable a topic is, or null; by class id, since proxies ask it on
// every evaluation.
DVarNode* AsVariable(DBossNode* aTopic);
const DVarNode* AsVariable(const DBossNode* aTopic);

class DSimpleVarNode : public DVarNode {
public:
    DSimpleVarNode(DKnowledgeBase* aKB, const QString& aName);

    qint32 ClassID() const override;
    bool GetIgnore() const override;
    void ForceValue(double aValue) override;
    void ForceValue(const QString& s) override;
    double DataDissatisfaction() override;
    bool AlwaysNumeric() const override;

protected:
    bool IgnoreFollowsValue() const override { return ConditionalIgnore(); }
};

class DCalcedVarNode : public DVarNode {
public:
    // Makes the equation node as child 0.
    DCalcedVarNode(DKnowledgeBase* aKB, const QString& aName);

    qint32 ClassID() const override;
    bool GetIgnore() const override;
    bool Forced(double& aValue) const override;
    double DataDissatisfaction() override;
    bool AlwaysNumeric() const override { return true; }
    DNode* Equation() const override;
    bool HasData() override;
};

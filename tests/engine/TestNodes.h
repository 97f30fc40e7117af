#pragma once
// Small node kinds for the engine's own tests: a leaf with a settable value,
// a mean of its children that counts how often it recomputes, and any kind
// counting the notices that pass it.

#include "engine/core/DNode.h"

class TLeafNode : public DNode {
public:
    explicit TLeafNode(DNode* aParent, double aValue = 0, double aQuality = 1) : DNode(aParent), fLeaf(aValue)
    {
        fDataQuality = aQuality;
    }
    QString GetName() const override { return fLabel; }
    double Evaluate() override
    {
        if (BeginEvaluation()) {
            ++fComputed;
            fValue = fLeaf;
        }
        return fValue;
    }
    double DataDissatisfaction() override { return fDissatisfaction; }
    void SetLeaf(double aValue)
    {
        fLeaf = aValue;
        Changed(KV_ChangeType::changed_data);
    }

    QString fLabel = QStringLiteral("leaf");
    double fLeaf;
    double fDissatisfaction = -1;
    int fComputed = 0;
};

class TMeanNode : public DNode {
public:
    explicit TMeanNode(DNode* aParent) : DNode(aParent) {}
    QString GetName() const override { return fLabel; }
    double Evaluate() override
    {
        if (!BeginEvaluation())
            return fValue;
        ++fComputed;
        double sum = 0;
        int count = 0;
        fChosenChild = nullptr;
        for (int i = 0; i < ChildrenCount(); ++i) {
            if (GetChild(i)->GetIgnore())
                continue;
            sum += GetChild(i)->Evaluate();
            if (!fChosenChild)
                fChosenChild = GetChild(i);
            ++count;
        }
        fValue = count ? sum / count : 0;
        fDataQuality = 1;
        return fValue;
    }

    QString fLabel = QStringLiteral("mean");
    int fComputed = 0;
};

// A node of the kind Base that counts the change notices passing it.
template <typename Base>
class TNoticeCounting : public Base {
public:
    using Base::Base;
    int fNotices = 0;

protected:
    void PropagateStep(KV_ChangeType aChangeType, quint64 aWalk) override
    {
        ++fNotices;
        Base::PropagateStep(aChangeType, aWalk);
    }
};

#include "engine/core/DBossNode.h"

// A topic whose value is the mean of its children's.
class TMeanTopic : public DBossNode {
public:
    TMeanTopic(DKnowledgeBase* aKB, const QString& aName) : DBossNode(aKB, aName) {}
    double Evaluate() override
    {
        if (!BeginEvaluation())
            return fValue;
        double sum = 0;
        for (int i = 0; i < ChildrenCount(); ++i)
            sum += GetChild(i)->Evaluate();
        fValue = ChildrenCount() ? sum / ChildrenCount() : 0;
        fDataQuality = 1;
        return fValue;
    }
};

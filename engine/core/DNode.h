#pragma once
// The node of a knowledge-base network: a documented object with ordered
// children, a weight, and a cached value with its data quality.
//
// Evaluation is lazy. A node whose dirt stamp is 0 returns its cache; any
// other node sets its stamp to 0 first (which also ends a cycle), recomputes
// from its children and caches the result. Change notices make nodes dirty
// again (DHierarchicalObject). A node that was not consulted keeps its stamp.
// A node also keeps its ignore state until a notice passes it.
//
// A node owns its children and frees them with itself, except topics, which
// belong to their knowledge base and are only unbonded. A parent list does
// not own: the parent link is borrowed.
//
// The collecting walks (antecedents, dependents, fired antecedents, search by
// name) pass each node once per call, so shared sub-networks cost linear time
// and a cycle ends, with exactly the results of walking every path.

#include "engine/core/DDocuObject.h"
#include "engine/core/DLists.h"
#include "engine/core/DNodeLinks.h"
#include "engine/uKVEng_Types.h"

#include <memory>
#include <unordered_set>

class DBossNode;
class TDbLinkInfo;

using DChildList = TNodeLinks<DNode>;

// The state of one collecting walk.
class DWalk {
public:
    DWalk();
    // Topics already in aList count as collected.
    explicit DWalk(const DBossNodeList& aList);

    quint64 Id() const { return fId; }
    // Whether the topic was in the list before the walk began.
    bool WasListed(const DBossNode* aTopic) const { return fListed.count(aTopic) > 0; }

private:
    quint64 fId;
    std::unordered_set<const DBossNode*> fListed;
};

class DNode : public DDocuObject {
public:
    explicit DNode(DNode* aParent);
    ~DNode() override;

    // DHierarchicalObject, DDocuObject
    DKnowledgeBase* GetItsKnowledgeBase() const override;
    qint32 ClassID() const override;
    QString GetName() const override;
    QString GetDisplayName() const override;
    void CollectDocNames(QStringList& aList) const override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;

    virtual bool GetIgnore() const;
    virtual void SetIgnore(bool anIgnorance);
    virtual TDbLinkInfo* NearestDbLink() const;
    virtual QString GetHint() const;
    virtual bool HasHint() const;
    virtual double Weight() const;
    virtual bool HasBooleanOutput() const;
    virtual double Evaluate();
    virtual void Reset();
    virtual void ResetAll();
    virtual void ForceValue(double aValue);
    virtual void ForceValue(const QString& s);
    virtual bool IsTopNode() const;
    virtual bool WantsBooleanChildren() const;
    virtual KV_ShapeTypes ShapeCode() const;
    void CollectAntecedents(DBossNodeList& aList);
    void CollectAntecedents(DBossNodeList& aList, int anOrder, bool IncludeIngored);
    void CollectDependents(DBossNodeList& aList);
    void CollectDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored);
    void CollectFiredAntecedents(DBossNodeList& aList);
    virtual DBossNode* FindFirstDependent() const;
    virtual double GetImpact(const DNode* aNode);
    virtual double DataDissatisfaction();
    DNode* FindAntecedent(const QString& s);
    virtual void ReadChildrenBin(TStream& aStream);
    virtual void WriteChildrenBin(TStream& aStream) const;
    virtual int ChildLimit() const;
    virtual int ChildMinimum() const;
    virtual double Influencability();
    double Topology() const;
    virtual double Topology(const DNode* aParent) const;
    // The same, given the parent's SubWeight.
    double TopologyUnder(double aParentSubWeight) const
    {
        return aParentSubWeight == 0 ? 0 : fWeight / aParentSubWeight;
    }

    // Topics are owned by their knowledge base, never by a parent node.
    virtual bool IsTopic() const { return false; }
    // The topic a proxy shows in this network; null for other nodes.
    virtual DBossNode* ShownTopic() const { return nullptr; }

    // Whether what this node answers (its value, its ignore state) may rest
    // on the last values of nodes below it that it does not evaluate first,
    // so that it depends on what was evaluated before.
    virtual bool ReadsLastValues() const { return false; }
    // Whether the network below this node answers alike whatever was
    // evaluated before: no node below reads last values, and no way down
    // leads back. Kept until a notice of structure passes.
    bool SteadyBelow();
    // Whether an evaluation of this node may leave aTopic (a child, or the
    // topic it shows) unasked; a topic asked by something else is clean all
    // the same.
    virtual bool MayPassOver(const DBossNode* aTopic) const;
    // Whether the node keeps its ignore state now.
    bool KeepsIgnore() const { return (fKept & kIgnoreAnswer) != kIgnoreUnknown; }
    // A notice has passed aChild on its way up to this node.
    virtual void ChildNoticed(const DNode*) {}

    // Structure
    void Bond(DNode* aChild);
    void UnBond(DNode* aParent);
    void AddChild(DNode* aChild);
    void RemoveChild(DNode* aChild);
    bool IsChild(const DNode* aChild) const;
    int ChildIndex(const DNode* aChild) const;
    // Null without children; raises for an index outside an existing list.
    DNode* GetChild(int anIndex) const { return fChildren ? (*fChildren)[anIndex] : nullptr; }
    int ChildrenCount() const { return fChildren ? fChildren->Count() : 0; }
    void MakeChildren();
    void DisposeChildren();
    void ReleaseChildren();
    void SetWeight(double aWeight);
    double SubWeight() const;

    // Caching
    double GetDataQuality()
    {
        if (fDirty != 0)
            Evaluate();
        return fDataQuality;
    }
    bool Dirty() const { return fDirty != 0; }
    double Value() const { return fValue; }
    DNode* ChosenChild() const { return fChosenChild; }

    // Colours for drawing, by the session's colour scheme.
    quint32 Color();
    quint32 Color(double x, double dd);

    // The steps of the collecting walks, for overriding; the Collect and
    // Find operations above start a walk and take its first step.
    virtual void WalkAntecedents(DBossNodeList& aList, DWalk& aWalk);
    virtual void WalkAntecedents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk);
    virtual void WalkDependents(DBossNodeList& aList, DWalk& aWalk);
    virtual void WalkDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk);
    virtual void WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk);
    virtual DNode* WalkFindAntecedent(const QString& s, DWalk& aWalk);

protected:
    // Starts the evaluation protocol: false when the cache stands; otherwise
    // clears the stamp and returns true, and the caller recomputes. Near the
    // end of the stack the evaluation is made on a fresh one here, and the
    // caller finds the cache standing.
    bool BeginEvaluation();
    // The answer being formed rests on a state that may change without a
    // notice (the last value of a node that is dirty, a question asked again
    // while it is open): no kept ignore state may rest on it.
    static void NoteUnsteady() { gUnsteady = true; }
    // The answer being formed rests on a value (a calculated variable's, the
    // data a goal's network lacks): value notices forget it.
    static void NoteValueRead() { gOnValues = true; }
    // Whether a walk reaches this node for the first time. With an order,
    // a node passed before with the same or a wider order is not passed again.
    bool FirstVisit(const DWalk& aWalk);
    bool FirstVisit(const DWalk& aWalk, int anOrder);
    // Takes aStep to every child in order, on a fresh stack when needed.
    template <typename Step>
    void WalkChildren(Step aStep)
    {
        TDeepCall::Run([&] {
            for (int i = 0; i < ChildrenCount(); ++i)
                aStep(GetChild(i));
        });
    }
    // The weighted mean of the children's data dissatisfaction.
    double ChildrenDissatisfaction();
    // The data dissatisfaction of a kind that picks a child: the chosen
    // child's, else the mean. The choice may change while the node is dirty.
    double ChosenChildDissatisfaction();

    std::unique_ptr<DChildList> fChildren;
    double fWeight = 1.0;
    double fValue = 0;
    double fDataQuality = 0;
    DNode* fChosenChild = nullptr;

private:
    bool FormIgnore() const;
    bool FormSteadyBelow(quint64 aWalk);
    // Frees the children; for destruction, where nothing above keeps a state.
    void FreeChildren();

    // Whether an unsteady state was met since the innermost ignore state
    // being formed began.
    static inline bool gUnsteady = false;
    // Whether a value was read since it began.
    static inline bool gOnValues = false;

    int fVisitOrder = 0;
};

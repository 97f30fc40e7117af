#pragma once
// The evaluation order of a goal's network compiled into contiguous records:
// each record names its node, its kind and the records of its children, so
// that an evaluation reads the structure in order and calls the common kinds
// (AND, OR, variable, goal and group holders) directly rather than through
// their virtual operations. Any other kind, and every topic, is evaluated
// through the object path as it stands; the network below it is not
// compiled.
//
// The records hold the structure alone: values, data qualities, dirt stamps
// and ignore states stay in the nodes, which both paths read and write, so
// the two answer alike and may be mixed freely. The goal owns its compiled
// network and drops it on any notice other than one of values and on a walk
// that forgets (DGoalNode): every change of structure sends the one or starts
// the other.

#include "engine/core/DNode.h"
#include "engine/uKVEng_LogicNodes.h"
#include "engine/uKVEng_ProxyNodes.h"

#include <vector>

class TCompiledNetwork {
public:
    // Compiles the network below aNetwork, which stays owned by its goal.
    explicit TCompiledNetwork(DNode* aNetwork);
    TCompiledNetwork(const TCompiledNetwork&) = delete;
    TCompiledNetwork& operator=(const TCompiledNetwork&) = delete;

    // The value of the network, as aNetwork->Evaluate() gives it.
    double Evaluate() const { return EvaluateRecord(0); }

    // A reader that evaluates many networks in turn fetches the memory of
    // those ahead in stages, each reading only what an earlier one fetched:
    // 0 this object, 1 its records and the list of what they read, 2 the
    // nodes, topics and arguments themselves. Fetching changes nothing.
    void FetchAhead(int aStage) const;

    // The children of a compiled AND or OR, in order, for the arithmetic
    // those kinds share with the object path.
    class TChildren {
    public:
        TChildren(const TCompiledNetwork& aNetwork, const int* aFirst, int aCount)
            : fNetwork(aNetwork), fFirst(aFirst), fCount(aCount)
        {
        }
        int Count() const { return fCount; }
        DNode* Node(int anIndex) const { return fNetwork.fRecords[fFirst[anIndex]].node; }
        bool Ignore(int anIndex) const { return fNetwork.IgnoreRecord(fFirst[anIndex]); }
        double Value(int anIndex) const { return fNetwork.EvaluateRecord(fFirst[anIndex]); }
        double Weight(int anIndex) const;
        double Quality(int anIndex) const { return Node(anIndex)->GetDataQuality(); }

    private:
        const TCompiledNetwork& fNetwork;
        const int* fFirst;
        int fCount;
    };

private:
    enum class TKind : quint8 { conjunction, disjunction, variableHolder, holder, other };
    struct TRecord {
        DNode* node;
        TKind kind;
        // The children's records, in fChildren; for AND and OR only.
        int first;
        int count;
    };

    static TKind KindOf(const DNode* aNode);
    double EvaluateRecord(int aRecord) const;
    bool IgnoreRecord(int aRecord) const;

    std::vector<TRecord> fRecords;
    std::vector<int> fChildren;
    // The nodes an evaluation reads, the holders' topics and selected
    // arguments among them.
    std::vector<const void*> fReads;
};

// Inline, so that the arithmetic of AND and OR compiled for these records
// calls the kinds' own operations without a call of its own between.

inline double TCompiledNetwork::EvaluateRecord(int aRecord) const
{
    const TRecord& record = fRecords[static_cast<std::size_t>(aRecord)];
    switch (record.kind) {
    case TKind::conjunction:
        return static_cast<DAndNode*>(record.node)
            ->EvaluateWith(TChildren(*this, fChildren.data() + record.first, record.count));
    case TKind::disjunction:
        return static_cast<DOrNode*>(record.node)
            ->EvaluateWith(TChildren(*this, fChildren.data() + record.first, record.count));
    case TKind::variableHolder:
        return static_cast<DVarHolderNode*>(record.node)->DVarHolderNode::Evaluate();
    case TKind::holder:
        return static_cast<DProxyNode*>(record.node)->DProxyNode::Evaluate();
    case TKind::other:
        break;
    }
    return record.node->Evaluate();
}

inline bool TCompiledNetwork::IgnoreRecord(int aRecord) const
{
    const TRecord& record = fRecords[static_cast<std::size_t>(aRecord)];
    switch (record.kind) {
    case TKind::conjunction:
    case TKind::disjunction:
        return record.node->DNode::GetIgnore();
    case TKind::variableHolder:
    case TKind::holder:
        return static_cast<const DProxyNode*>(record.node)->DProxyNode::GetIgnore();
    case TKind::other:
        break;
    }
    return record.node->GetIgnore();
}

inline double TCompiledNetwork::TChildren::Weight(int anIndex) const
{
    const TRecord& record = fNetwork.fRecords[static_cast<std::size_t>(fFirst[anIndex])];
    return record.kind == TKind::other ? record.node->Weight() : record.node->DNode::Weight();
}

#include "engine/core/DCompiledNetwork.h"

#include <typeinfo>

// The records are laid out depth first, each node's children side by side.
// A node is compiled only below the parent it names, so that a node listed
// by several parents, or one that leads back up, is compiled once and the
// records form a tree; elsewhere it is evaluated through the object path.
TCompiledNetwork::TCompiledNetwork(DNode* aNetwork)
{
    fRecords.push_back({aNetwork, KindOf(aNetwork), 0, 0});
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        if (fRecords[at].kind != TKind::conjunction && fRecords[at].kind != TKind::disjunction)
            continue;
        DNode* node = fRecords[at].node;
        const int count = node->ChildrenCount();
        const int first = static_cast<int>(fChildren.size());
        fRecords[at].first = first;
        fRecords[at].count = count;
        for (int i = 0; i < count; ++i) {
            DNode* child = node->GetChild(i);
            const bool own = !child->IsTopic() && child != aNetwork && child->GetParent(0) == node;
            const TKind kind = own ? KindOf(child) : TKind::other;
            fChildren.push_back(static_cast<int>(fRecords.size()));
            fRecords.push_back({child, kind, 0, 0});
        }
        for (int i = count - 1; i >= 0; --i)
            pending.push_back(fChildren[static_cast<std::size_t>(first + i)]);
    }
    for (const TRecord& record : fRecords) {
        fReads.push_back(record.node);
        if (record.kind != TKind::variableHolder && record.kind != TKind::holder)
            continue;
        const auto* holder = static_cast<const DProxyNode*>(record.node);
        if (holder->ItsBoss())
            fReads.push_back(holder->ItsBoss());
        for (int i = 0; i < holder->ArgCount(); ++i)
            fReads.push_back(holder->GetArg(i));
    }
}

// A node's first two lines hold what evaluation reads of it.
void TCompiledNetwork::FetchAhead(int aStage) const
{
    switch (aStage) {
    case 0:
        __builtin_prefetch(this);
        break;
    case 1:
        __builtin_prefetch(fRecords.data());
        __builtin_prefetch(fChildren.data());
        __builtin_prefetch(fReads.data());
        break;
    default:
        for (const void* read : fReads) {
            __builtin_prefetch(read);
            __builtin_prefetch(static_cast<const char*>(read) + 64);
        }
    }
}

TCompiledNetwork::TKind TCompiledNetwork::KindOf(const DNode* aNode)
{
    const std::type_info& type = typeid(*aNode);
    if (type == typeid(DAndNode))
        return TKind::conjunction;
    if (type == typeid(DOrNode))
        return TKind::disjunction;
    if (type == typeid(DVarHolderNode))
        return TKind::variableHolder;
    if (type == typeid(DGoalHolderNode) || type == typeid(DGroupHolderNode))
        return TKind::holder;
    return TKind::other;
}

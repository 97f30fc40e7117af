#include "engine/core/DHierarchicalObject.h"

#include "engine/core/DNode.h"
#include "engine/uKVEng_NodeCodes.h"

DHierarchicalObject::~DHierarchicalObject()
{
    fParent = nullptr;
}

void DHierarchicalObject::Free()
{
    BeforeDestruction();
    delete this;
}

DKnowledgeBase* DHierarchicalObject::GetItsKnowledgeBase() const
{
    return fParent ? fParent->GetItsKnowledgeBase() : nullptr;
}

qint32 DHierarchicalObject::ClassID() const
{
    return kvHIEROBJ;
}

void DHierarchicalObject::Changed(KV_ChangeType aChangeType)
{
    DSession::StateChanged();
    if (DSession::gReading)
        return;
    ++DSession::gNoticeCount;
    if (aChangeType == KV_ChangeType::changed_data)
        ++DSession::gLastDirt;
    PropagateChange(aChangeType);
}

void DHierarchicalObject::PropagateChange(KV_ChangeType aChangeType)
{
    DSession::StateChanged();
    PassChange(this, aChangeType, DSession::NextWalk());
}

void DHierarchicalObject::PropagateStep(KV_ChangeType aChangeType, quint64 aWalk)
{
    if ((aChangeType == KV_ChangeType::changed_data || aChangeType == KV_ChangeType::changed_struct) &&
        fDirty < DSession::gLastDirt)
        fDirty = DSession::gLastDirt;
    if (fParent) {
        PassChange(fParent, aChangeType, aWalk);
        return;
    }
    for (int i = 0; i < ParentCount(); ++i)
        PassChange(GetParent(i), aChangeType, aWalk);
}

DHierarchicalObject* DHierarchicalObject::GetParent(int) const
{
    return fParent;
}

bool DHierarchicalObject::IsParent(const DNode* aParent) const
{
    return fParent && fParent == aParent;
}

int DHierarchicalObject::ParentCount() const
{
    return fParent ? 1 : 0;
}

void DHierarchicalObject::AddParent(DNode* aParent)
{
    fParent = aParent;
}

void DHierarchicalObject::RemoveParent(DNode* aParent)
{
    if (fParent == aParent)
        fParent = nullptr;
}

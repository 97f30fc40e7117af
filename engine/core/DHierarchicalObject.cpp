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
    if (DSession::gReading)
        return;
    ++DSession::gNoticeCount;
    if (aChangeType == KV_ChangeType::changed_data)
        ++DSession::gLastDirt;
    DHierarchicalObject* const starts[] = {this};
    if (aChangeType != KV_ChangeType::changed_data || !DSession::InUpdate()) {
        PropagateFrom(starts, aChangeType, gValueNotice);
        return;
    }
    // A notice of values alone passes over what any notice of the batch has
    // passed; another passes over only what the others like it have passed,
    // since it makes objects forget more. One that starts where the batch has
    // passed has nothing left to do.
    const quint64 shared = DSession::UpdateWalk(gValueNotice);
    const quint64 full = DSession::UpdateFullWalk();
    if (fWalkMark == shared || fWalkMark == full)
        return;
    TWalk walk(shared, full);
    PropagateFrom(walk, starts, aChangeType, gValueNotice);
}

void DHierarchicalObject::ValueChanged()
{
    const bool outer = gValueNotice;
    gValueNotice = !IgnoreFollowsValue();
    Changed(KV_ChangeType::changed_data);
    gValueNotice = outer;
}

void DHierarchicalObject::PropagateChange(KV_ChangeType aChangeType)
{
    DHierarchicalObject* const starts[] = {this};
    PropagateFrom(starts, aChangeType, aChangeType == KV_ChangeType::changed_data);
}

namespace {

// One queue serves every walk; a walk started while another runs (nothing
// does so now) gets its own.
std::vector<DHierarchicalObject*> gSpareQueue;
bool gSpareInUse = false;

}  // namespace

DHierarchicalObject::TWalk::TWalk(quint64 anId, quint64 aPassed) : fId(anId), fPassed(aPassed), fOuter(gWalkQueue)
{
    fQueue = gSpareInUse ? new std::vector<DHierarchicalObject*>() : &gSpareQueue;
    gSpareInUse = true;
    gWalkQueue = fQueue;
}

DHierarchicalObject::TWalk::~TWalk()
{
    gWalkQueue = fOuter;
    if (fQueue == &gSpareQueue) {
        gSpareQueue.clear();
        gSpareInUse = false;
    } else {
        delete fQueue;
    }
}

void DHierarchicalObject::StampOnNotice(KV_ChangeType aChangeType)
{
    ForgetOnNotice();
    if ((aChangeType == KV_ChangeType::changed_data || aChangeType == KV_ChangeType::changed_struct) &&
        fDirty < DSession::gLastDirt)
        fDirty = DSession::gLastDirt;
}

void DHierarchicalObject::PropagateStep(KV_ChangeType aChangeType, quint64 aWalk)
{
    StampOnNotice(aChangeType);
    if (fParent) {
        PassChange(fParent, aChangeType, aWalk);
        return;
    }
    for (int i = 0; i < ParentCount(); ++i)
        PassChange(GetParent(i), aChangeType, aWalk);
}

void DHierarchicalObject::ForgetKeptStates()
{
    TWalk walk;
    Queue(this);
    walk.Run([](DHierarchicalObject* anObject, quint64 anId) { anObject->ForgetStep(anId); });
}

void DHierarchicalObject::ForgetStep(quint64 aWalk)
{
    fKept = kIgnoreUnknown;
    if (fParent) {
        PassForget(fParent, aWalk);
        return;
    }
    for (int i = 0; i < ParentCount(); ++i)
        PassForget(GetParent(i), aWalk);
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

// The notices of a batch so far have not passed the new parent.
void DHierarchicalObject::AddParent(DNode* aParent)
{
    fParent = aParent;
    DSession::SplitUpdate();
}

void DHierarchicalObject::RemoveParent(DNode* aParent)
{
    if (fParent == aParent)
        fParent = nullptr;
}

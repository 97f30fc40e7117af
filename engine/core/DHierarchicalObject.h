#pragma once
// The root of everything that hangs in a knowledge base: one parent link, a
// class id, a name, and the change notice on which lazy evaluation rests.
//
// A change starts at an object with Changed and travels up through its
// parents (and, for topics, their proxies and knowledge base), raising each
// dirt stamp it passes to the session's change counter. Each walk visits an
// object at most once, so shared sub-networks cost one visit and a cycle
// ends; the stamps and notices are those of visiting every path.
//
// Every notice also makes the objects it passes forget the ignore state they
// keep (DNode), so a kept state stands exactly until something it rests on
// changes. A change that sends no notice (a proxy given another topic, a
// child list dropped) forgets along the same paths.
//
// Objects are freed with Free(), which runs the teardown that needs the
// overrides of derived classes before the C++ destructors run.

#include "engine/core/DDeepCall.h"
#include "engine/core/DNodeArena.h"
#include "engine/uKVEng_Session.h"
#include "engine/uKVEng_Types.h"

#include <QString>

class DKnowledgeBase;
class DNode;

class DHierarchicalObject : public DTrackable {
public:
    DHierarchicalObject() = default;
    ~DHierarchicalObject() override;

    // Teardown through the overrides, then deletion.
    void Free();

    // Objects made while a knowledge base is read lie in its arena; every
    // object is freed on its own all the same.
    static void* operator new(std::size_t aBytes) { return TNodeArena::Allocate(aBytes); }
    static void operator delete(void* aMemory, std::size_t aBytes) noexcept { TNodeArena::Release(aMemory, aBytes); }

    virtual DKnowledgeBase* GetItsKnowledgeBase() const;
    virtual qint32 ClassID() const;
    virtual QString GetName() const = 0;
    virtual QString GetDisplayName() const = 0;

    // Starts a notice: counts data changes, then propagates. Does nothing
    // while a knowledge base is being read.
    virtual void Changed(KV_ChangeType aChangeType);
    // Stamps this object and everything above it, without counting.
    void PropagateChange(KV_ChangeType aChangeType);

    virtual DHierarchicalObject* GetParent(int anIndex) const;
    virtual bool IsParent(const DNode* aParent) const;
    virtual int ParentCount() const;
    virtual void AddParent(DNode* aParent);
    virtual void RemoveParent(DNode* aParent);

    quint32 DirtStamp() const { return fDirty; }

protected:
    enum : quint8 { kIgnoreUnknown, kIgnoreFalse, kIgnoreTrue };

    // One step of a walk: the stamp, then the parents. Topics extend it.
    virtual void PropagateStep(KV_ChangeType aChangeType, quint64 aWalk);
    // Passes a walk on to aTarget unless the walk has been there already.
    static void PassChange(DHierarchicalObject* aTarget, KV_ChangeType aChangeType, quint64 aWalk)
    {
        if (aTarget->fWalkMark == aWalk)
            return;
        aTarget->fWalkMark = aWalk;
        TDeepCall::Run([&] { aTarget->PropagateStep(aChangeType, aWalk); });
    }
    // Makes this object and everything a notice from it would reach forget
    // their kept ignore states, without a notice.
    void ForgetKeptStates();
    // One step of that walk. Topics extend it.
    virtual void ForgetStep(quint64 aWalk);
    static void PassForget(DHierarchicalObject* aTarget, quint64 aWalk)
    {
        if (aTarget->fWalkMark == aWalk)
            return;
        aTarget->fWalkMark = aWalk;
        TDeepCall::Run([&] { aTarget->ForgetStep(aWalk); });
    }
    // Work a derived class must do before it is deleted; overrides call the
    // inherited teardown last.
    virtual void BeforeDestruction() {}

    quint32 fDirty = 0;
    // The ignore state a node keeps (DNode::GetIgnore).
    mutable quint8 fKeptIgnore = kIgnoreUnknown;
    DNode* fParent = nullptr;
    // The last walk (change propagation or collection) that passed here.
    quint64 fWalkMark = 0;
};

#pragma once
// The root of everything that hangs in a knowledge base: one parent link, a
// class id, a name, and the change notice on which lazy evaluation rests.
//
// A change starts at an object with Changed and travels up through its
// parents (and, for topics, their proxies and knowledge base), raising each
// dirt stamp it passes to the session's change counter. Each walk visits an
// object at most once, so shared sub-networks cost one visit and a cycle
// ends; the stamps and notices are those of visiting every path. A walk
// keeps the objects it has yet to visit in a queue, not on the stack: no
// depth of network runs out of stack, and the memory of the objects ahead
// is fetched while others are visited.
//
// Inside a batch of changes (DSession::BeginUpdate) the data notices share
// their walks: a notice passes over the objects an earlier one of the batch
// has passed, so the batch as a whole visits each object once (twice when it
// holds both notices of values alone and others).
//
// Every notice also makes the objects it passes forget the states they keep
// (DNode: the ignore state, and whether the network below is steady), so a
// kept state stands exactly until something it rests on changes. A notice
// that only values changed (ValueChanged, and the stamping of
// PropagateChange) leaves the states that rest on no value. A change that
// sends no notice (a proxy given another topic, a child list dropped)
// forgets along the same paths.
//
// Objects are freed with Free(), which runs the teardown that needs the
// overrides of derived classes before the C++ destructors run.

#include "engine/core/DDeepCall.h"
#include "engine/core/DNodeArena.h"
#include "engine/uKVEng_Session.h"
#include "engine/uKVEng_Types.h"

#include <QString>
#include <vector>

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
    // Changed(changed_data) for a change of values alone.
    void ValueChanged();
    // Stamps this object and everything above it, without counting; a data
    // stamp changes no value.
    void PropagateChange(KV_ChangeType aChangeType);

    virtual DHierarchicalObject* GetParent(int anIndex) const;
    virtual bool IsParent(const DNode* aParent) const;
    virtual int ParentCount() const;
    virtual void AddParent(DNode* aParent);
    virtual void RemoveParent(DNode* aParent);

    quint32 DirtStamp() const { return fDirty; }

protected:
    // The cached value stands from now on (the stamp becomes 0). A notice
    // of a batch must not pass over this object again as if it were dirty.
    void MarkClean()
    {
        fDirty = 0;
        DSession::SplitUpdate();
    }

    // The states a node keeps (fKept): its ignore state, and whether it rests
    // on a value (the last value of a calculated variable or the data a
    // goal's network lacks); and whether the network below it is steady
    // (DNode::SteadyBelow), which rests on its structure alone.
    enum : quint8 {
        kIgnoreUnknown = 0,
        kIgnoreFalse = 1,
        kIgnoreTrue = 2,
        kIgnoreAnswer = 3,
        kIgnoreOnValues = 4,
        kSteadyBelow = 8
    };

    // Whether the ignore state of this object follows its values as well
    // (a simple variable with a conditional ignore follows its value item):
    // then a change of values is no value notice.
    virtual bool IgnoreFollowsValue() const { return false; }
    // Forgets the kept states, except those that a value notice leaves.
    void ForgetOnNotice()
    {
        if (!gValueNotice)
            fKept = kIgnoreUnknown;
        else if (fKept & kIgnoreOnValues)
            fKept &= kSteadyBelow;
    }

    // The queue of the walk under way.
    class TWalk {
    public:
        TWalk() : TWalk(DSession::NextWalk()) {}
        // A walk that goes on with anId, passing over the objects marked
        // with it or with aPassed.
        explicit TWalk(quint64 anId) : TWalk(anId, anId) {}
        TWalk(quint64 anId, quint64 aPassed);
        ~TWalk();
        TWalk(const TWalk&) = delete;
        TWalk& operator=(const TWalk&) = delete;
        // Visits every queued object once, in queue order, with aStep.
        template <typename Step>
        void Run(Step aStep)
        {
            for (std::size_t next = 0; next < fQueue->size(); ++next) {
                DHierarchicalObject* object = (*fQueue)[next];
                if (object->fWalkMark == fId || object->fWalkMark == fPassed)
                    continue;
                object->fWalkMark = fId;
                aStep(object, fId);
            }
        }

    private:
        quint64 fId;
        quint64 fPassed;
        std::vector<DHierarchicalObject*>* fQueue;
        std::vector<DHierarchicalObject*>* fOuter;
    };
    static void Queue(DHierarchicalObject* anObject)
    {
        __builtin_prefetch(anObject, 1);
        gWalkQueue->push_back(anObject);
    }
    static inline std::vector<DHierarchicalObject*>* gWalkQueue = nullptr;

    // One step of a walk: the stamp, then the parents. Topics extend it.
    virtual void PropagateStep(KV_ChangeType aChangeType, quint64 aWalk);
    // The stamp of that step.
    void StampOnNotice(KV_ChangeType aChangeType);
    // The walks whose marks bound a notice walk (PropagateFrom): it passes
    // only to objects that one of the walks first to last has marked, and no
    // other walk since. Walk ids are issued in order, so the collecting walks
    // of several topics, made one after the other, bound the stamping of
    // their parts together. Without a first walk the notice is unbounded.
    struct TWithin {
        quint64 first;
        quint64 last;
        bool Holds(quint64 aMark) const { return first == 0 || (aMark >= first && aMark <= last); }
    };
    // Passes the walk under way on to aTarget; a target the walk has been at
    // already is passed over when its turn comes, and so is one outside the
    // walk's bounds.
    static void PassChange(DHierarchicalObject* aTarget, KV_ChangeType, quint64)
    {
        // An unbounded walk leaves the target untouched until its turn, so
        // that the fetch Queue starts has time to arrive.
        if (gWithin.first == 0 || gWithin.Holds(aTarget->fWalkMark))
            Queue(aTarget);
    }
    // A notice walk from each of someStarts at once; a value notice or not.
    template <typename Starts>
    static void PropagateFrom(const Starts& someStarts, KV_ChangeType aChangeType, bool aValuesOnly,
                              TWithin aWithin = {})
    {
        TWalk walk;
        PropagateFrom(walk, someStarts, aChangeType, aValuesOnly, aWithin);
    }
    template <typename Starts>
    static void PropagateFrom(TWalk& aWalk, const Starts& someStarts, KV_ChangeType aChangeType, bool aValuesOnly,
                              TWithin aWithin = {})
    {
        const bool outer = gValueNotice;
        const TWithin outerWithin = gWithin;
        gValueNotice = aValuesOnly;
        gWithin = aWithin;
        for (DHierarchicalObject* start : someStarts)
            Queue(start);
        aWalk.Run([aChangeType](DHierarchicalObject* anObject, quint64 anId) { anObject->PropagateStep(aChangeType, anId); });
        gValueNotice = outer;
        gWithin = outerWithin;
    }
    // Makes this object and everything a notice from it would reach forget
    // their kept ignore states, without a notice.
    void ForgetKeptStates();
    // One step of that walk. Topics extend it.
    virtual void ForgetStep(quint64 aWalk);
    static void PassForget(DHierarchicalObject* aTarget, quint64) { Queue(aTarget); }
    // Work a derived class must do before it is deleted; overrides call the
    // inherited teardown last.
    virtual void BeforeDestruction() {}

    // Whether the notice under way changes values only.
    static inline bool gValueNotice = false;
    // The bounds of the walk under way (PropagateFrom).
    static inline TWithin gWithin;

    quint32 fDirty = 0;
    // The states a node keeps (DNode::GetIgnore, DNode::SteadyBelow).
    mutable quint8 fKept = kIgnoreUnknown;
    DNode* fParent = nullptr;
    // The last walk (change propagation or collection) that passed here.
    quint64 fWalkMark = 0;
};

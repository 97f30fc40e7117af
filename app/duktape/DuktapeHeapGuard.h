#pragma once
// The bounds of one Duktape heap: how much memory its scripts may allocate
// and how long a run may take. The guard's allocation functions and its
// address (as the heap's udata) are handed to duk_create_heap; a refused
// allocation and a run past its time make Duktape raise a RangeError inside
// the script, which ends the run cleanly.
//
// Bytecode meets the time limit at Duktape's interrupt check, but one call
// of a built-in (a join, a regular expression, the compiler) may run far
// longer than the interval of that check. So the deadline is also checked
// where built-ins come back to us: every allocation is refused once the time
// is up, and the native stack check (made on every call and every step of
// recursion in the regular-expression matcher, JSON and the number
// conversions) fails too.
//
// The owner of the heap owns the guard, which must outlive the heap.

#include <chrono>
#include <cstddef>

struct duk_hthread;

class TDuktapeHeapGuard {
public:
    TDuktapeHeapGuard(std::size_t aMemoryLimit, std::chrono::milliseconds aTimeLimit);

    // The allocation functions of the heap, with the guard as udata.
    static void* Alloc(void* aGuard, std::size_t aSize);
    static void* Realloc(void* aGuard, void* aBlock, std::size_t aSize);
    static void Free(void* aGuard, void* aBlock);
    // The heap made with these functions, once duk_create_heap returned it.
    void SetHeap(duk_hthread* aHeap);

    // A run starts the clock and stops it (once) at its end; while the
    // clock runs, time past the limit makes the time-out checks fire. The
    // guard whose clock runs is the one the native stack check asks; a run
    // in another heap inside a run of this one hands it back when it stops.
    void StartClock();
    void StopClock();
    // Time the host spends waiting for the user (a message box) does not count.
    void PauseClock(std::chrono::steady_clock::duration aPause) { fDeadline += aPause; }
    bool TimeIsUp();
    // TimeIsUp where Duktape raises the time-out as soon as it is told: the
    // allocations that build its error are let through.
    bool AnnounceTimeOut();
    // AnnounceTimeOut at Duktape's interrupt check, between two bytecode
    // instructions.
    bool InterruptTimeOut();
    // AnnounceTimeOut for the guard of the run under way on this thread, at
    // the native stack check: asked very often, it reads the clock only
    // every so many calls, and after a time-out it fires once until the
    // next interrupt check.
    static bool RunningTimeIsUp();

    // Memory the host keeps for the heap's scripts outside it: the heap
    // gets only what is left of the limit beside it.
    void SetHostMemory(std::size_t aBytes) { fHostBytes = aBytes; }
    // Whether the heap and the host together may keep aBytes more; when not,
    // the memory counts as refused.
    bool MemoryFits(std::size_t aBytes);

    bool TimedOut() const { return fTimedOut; }
    bool MemoryRefused() const { return fMemoryRefused; }
    std::size_t MemoryLimit() const { return fMemoryLimit; }
    std::chrono::milliseconds TimeLimit() const { return fTimeLimit; }

private:
    void* Reserve(void* aBlock, std::size_t aOldSize, std::size_t aSize);

    duk_hthread* fHeap = nullptr;
    std::size_t fMemoryLimit;
    std::size_t fAllocated = 0;
    std::size_t fHostBytes = 0;
    std::chrono::milliseconds fTimeLimit;
    std::chrono::steady_clock::time_point fDeadline;
    bool fClockRunning = false;
    bool fTimedOut = false;
    bool fMemoryRefused = false;
    int fErrorAllocations = 0;
    bool fNativeCheckArmed = true;
    TDuktapeHeapGuard* fOuterRun = nullptr;
};

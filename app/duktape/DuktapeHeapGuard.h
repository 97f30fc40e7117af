#pragma once
// The bounds of one Duktape heap: how much memory its scripts may allocate
// and how long a run may take. The guard's allocation functions and its
// address (as the heap's udata) are handed to duk_create_heap; a refused
// allocation and a run past its time make Duktape raise a RangeError inside
// the script, which ends the run cleanly.
//
// The owner of the heap owns the guard, which must outlive the heap.

#include <chrono>
#include <cstddef>

class TDuktapeHeapGuard {
public:
    TDuktapeHeapGuard(std::size_t aMemoryLimit, std::chrono::milliseconds aTimeLimit);

    // The allocation functions of the heap, with the guard as udata.
    static void* Alloc(void* aGuard, std::size_t aSize);
    static void* Realloc(void* aGuard, void* aBlock, std::size_t aSize);
    static void Free(void* aGuard, void* aBlock);

    // A run starts the clock; while the clock runs, time past the limit
    // makes the time-out check fire.
    void StartClock();
    void StopClock() { fClockRunning = false; }
    // Time the host spends waiting for the user (a message box) does not count.
    void PauseClock(std::chrono::steady_clock::duration aPause) { fDeadline += aPause; }
    bool TimeIsUp();

    bool TimedOut() const { return fTimedOut; }
    bool MemoryRefused() const { return fMemoryRefused; }
    std::size_t MemoryLimit() const { return fMemoryLimit; }
    std::chrono::milliseconds TimeLimit() const { return fTimeLimit; }

private:
    void* Reserve(void* aBlock, std::size_t aOldSize, std::size_t aSize);

    std::size_t fMemoryLimit;
    std::size_t fAllocated = 0;
    std::chrono::milliseconds fTimeLimit;
    std::chrono::steady_clock::time_point fDeadline;
    bool fClockRunning = false;
    bool fTimedOut = false;
    bool fMemoryRefused = false;
};

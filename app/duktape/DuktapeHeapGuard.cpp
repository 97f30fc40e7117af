#include "DuktapeHeapGuard.h"

#include "duktape.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// In DuktapeSource.cpp, beside the declaration of the heap: whether ctx's
// heap is collecting garbage or building an error, and turning off its
// compaction of objects.
bool TDuktapeHeapGuard_HeapIsBusy(duk_context* ctx);
void TDuktapeHeapGuard_NeverCompact(duk_context* ctx);

namespace {

// Every block carries its size in front, so the guard can count what is
// freed; the header keeps the block's alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

char* BaseOf(void* aBlock)
{
    return static_cast<char*>(aBlock) - kHeader;
}

std::size_t SizeOf(void* aBlock)
{
    return *reinterpret_cast<std::size_t*>(BaseOf(aBlock));
}

// The lowest address this thread's stack may reach before Duktape must stop
// recursing: a quarter of the stack (at least 256 KiB) stays free for
// raising the error and for the host's own frames.
std::uintptr_t StackFloor()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known)
        return 0;
    const std::size_t reserve = std::max<std::size_t>(size / 4, 256 * 1024);
    return reinterpret_cast<std::uintptr_t>(low) + std::min(reserve, size);
}

// The monotonic clock of steady_clock, read at the resolution of the
// scheduler's tick: a few nanoseconds a read, which every allocation can
// afford, and a few milliseconds late at most.
std::chrono::steady_clock::time_point CoarseNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                                 std::chrono::nanoseconds(now.tv_nsec));
}

// The guard whose run is under way on this thread, if any.
thread_local TDuktapeHeapGuard* gRunningGuard = nullptr;

// The native stack check is made on every call and every recursion step of
// the regular-expression matcher: reading the clock on every one of them
// would cost more than the check itself.
constexpr unsigned kChecksPerClockRead = 64;

// Once the time is up, allocations are refused, but a host callback must
// still build the error that ends the run: each announcement of the time-out
// lets this many allocations through.
constexpr int kErrorAllocations = 32;

} // namespace

duk_bool_t TDuktapeHeapGuard_TimeIsUp(void* udata)
{
    return static_cast<TDuktapeHeapGuard*>(udata)->InterruptTimeOut() ? 1 : 0;
}

duk_bool_t TDuktapeHeapGuard_MustUnwind(void)
{
    thread_local const std::uintptr_t floor = StackFloor();
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < floor)
        return 1;
    return TDuktapeHeapGuard::RunningTimeIsUp() ? 1 : 0;
}

TDuktapeHeapGuard::TDuktapeHeapGuard(std::size_t aMemoryLimit, std::chrono::milliseconds aTimeLimit)
    : fMemoryLimit(aMemoryLimit), fTimeLimit(aTimeLimit)
{
}

void TDuktapeHeapGuard::SetHeap(duk_hthread* aHeap)
{
    fHeap = aHeap;
    // When an allocation is refused, Duktape collects garbage up to ten
    // times, compacting every object from the third time on: on a large
    // heap that costs seconds after a time-out, and gains little memory.
    TDuktapeHeapGuard_NeverCompact(aHeap);
}

void* TDuktapeHeapGuard::Alloc(void* aGuard, std::size_t aSize)
{
    return static_cast<TDuktapeHeapGuard*>(aGuard)->Reserve(nullptr, 0, aSize);
}

void* TDuktapeHeapGuard::Realloc(void* aGuard, void* aBlock, std::size_t aSize)
{
    if (!aBlock)
        return Alloc(aGuard, aSize);
    if (aSize == 0) {
        Free(aGuard, aBlock);
        return nullptr;
    }
    return static_cast<TDuktapeHeapGuard*>(aGuard)->Reserve(aBlock, SizeOf(aBlock), aSize);
}

void TDuktapeHeapGuard::Free(void* aGuard, void* aBlock)
{
    if (!aBlock)
        return;
    static_cast<TDuktapeHeapGuard*>(aGuard)->fAllocated -= SizeOf(aBlock);
    std::free(BaseOf(aBlock));
}

void* TDuktapeHeapGuard::Reserve(void* aBlock, std::size_t aOldSize, std::size_t aSize)
{
    if (aSize == 0)
        return nullptr;
    // After a time-out only the work that ends the run gets memory: garbage
    // collection, the error Duktape raises, and the few allocations after
    // each announcement of the time-out.
    if (fClockRunning && TimeIsUp() && !TDuktapeHeapGuard_HeapIsBusy(fHeap)) {
        if (fErrorAllocations == 0)
            return nullptr;
        --fErrorAllocations;
    }
    if (aSize > aOldSize && !MemoryFits(aSize - aOldSize))
        return nullptr;
    void* base = std::realloc(aBlock ? BaseOf(aBlock) : nullptr, aSize + kHeader);
    if (!base)
        return nullptr;
    *static_cast<std::size_t*>(base) = aSize;
    fAllocated = fAllocated - aOldSize + aSize;
    return static_cast<char*>(base) + kHeader;
}

bool TDuktapeHeapGuard::MemoryFits(std::size_t aBytes)
{
    const std::size_t used = fAllocated + fHostBytes;
    if (used > fMemoryLimit || aBytes > fMemoryLimit - used) {
        fMemoryRefused = true;
        return false;
    }
    return true;
}

void TDuktapeHeapGuard::StartClock()
{
    fDeadline = CoarseNow() + fTimeLimit;
    fClockRunning = true;
    fTimedOut = false;
    fMemoryRefused = false;
    fErrorAllocations = 0;
    fNativeCheckArmed = true;
    fOuterRun = gRunningGuard;
    gRunningGuard = this;
}

void TDuktapeHeapGuard::StopClock()
{
    if (!fClockRunning)
        return;
    fClockRunning = false;
    gRunningGuard = fOuterRun;
    fOuterRun = nullptr;
}

bool TDuktapeHeapGuard::TimeIsUp()
{
    if (fClockRunning && !fTimedOut && CoarseNow() >= fDeadline)
        fTimedOut = true;
    return fClockRunning && fTimedOut;
}

bool TDuktapeHeapGuard::AnnounceTimeOut()
{
    if (!TimeIsUp())
        return false;
    fErrorAllocations = kErrorAllocations;
    return true;
}

bool TDuktapeHeapGuard::InterruptTimeOut()
{
    fNativeCheckArmed = true;
    return AnnounceTimeOut();
}

bool TDuktapeHeapGuard::RunningTimeIsUp()
{
    thread_local unsigned checks = 0;
    TDuktapeHeapGuard* guard = gRunningGuard;
    if (!guard || !guard->fNativeCheckArmed || (!guard->fTimedOut && ++checks % kChecksPerClockRead != 0))
        return false;
    if (!guard->AnnounceTimeOut())
        return false;
    // Once is enough to end the built-in that was running, and the bytecode
    // around it then meets the interrupt check. Duktape's own protected
    // calls (finalizers, compacting objects while it collects garbage) catch
    // and drop the error, and would otherwise pay for one on every object.
    guard->fNativeCheckArmed = false;
    return true;
}

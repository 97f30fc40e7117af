#include "DuktapeHeapGuard.h"

#include "duktape.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

} // namespace

duk_bool_t TDuktapeHeapGuard_TimeIsUp(void* udata)
{
    return static_cast<TDuktapeHeapGuard*>(udata)->TimeIsUp() ? 1 : 0;
}

duk_bool_t TDuktapeHeapGuard_StackIsLow(void)
{
    thread_local const std::uintptr_t floor = StackFloor();
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < floor ? 1 : 0;
}

TDuktapeHeapGuard::TDuktapeHeapGuard(std::size_t aMemoryLimit, std::chrono::milliseconds aTimeLimit)
    : fMemoryLimit(aMemoryLimit), fTimeLimit(aTimeLimit)
{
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
    if (aSize > fMemoryLimit || fAllocated - aOldSize > fMemoryLimit - aSize) {
        fMemoryRefused = true;
        return nullptr;
    }
    void* base = std::realloc(aBlock ? BaseOf(aBlock) : nullptr, aSize + kHeader);
    if (!base)
        return nullptr;
    *static_cast<std::size_t*>(base) = aSize;
    fAllocated = fAllocated - aOldSize + aSize;
    return static_cast<char*>(base) + kHeader;
}

void TDuktapeHeapGuard::StartClock()
{
    fDeadline = std::chrono::steady_clock::now() + fTimeLimit;
    fClockRunning = true;
    fTimedOut = false;
    fMemoryRefused = false;
}

bool TDuktapeHeapGuard::TimeIsUp()
{
    if (fClockRunning && !fTimedOut && std::chrono::steady_clock::now() >= fDeadline)
        fTimedOut = true;
    return fClockRunning && fTimedOut;
}

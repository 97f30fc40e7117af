#pragma once
// The most bytes a call held on the heap at once, above what the heap held
// when it began: what a reader needs at its peak, freed or not by its end.
// Counted through AddressSanitizer's allocation hooks, so only in the
// sanitizer build; elsewhere HeapPeakOf gives -1.

#include <QtGlobal>
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime has these; GCC ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*aMalloc)(const volatile void*, std::size_t),
                                                         void (*aFree)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* aPointer);

namespace heap_peak {

struct TCounter {
    std::atomic<bool> on{false};
    std::atomic<qint64> held{0};
    std::atomic<qint64> peak{0};
};

inline TCounter& counter()
{
    static TCounter instance;
    return instance;
}

inline void allocated(const volatile void*, std::size_t aSize)
{
    TCounter& c = counter();
    if (!c.on.load(std::memory_order_relaxed))
        return;
    const qint64 held = c.held.fetch_add(qint64(aSize)) + qint64(aSize);
    qint64 peak = c.peak.load();
    while (held > peak && !c.peak.compare_exchange_weak(peak, held)) {
    }
}

inline void freed(const volatile void* aPointer)
{
    TCounter& c = counter();
    if (c.on.load(std::memory_order_relaxed) && aPointer)
        c.held.fetch_sub(qint64(__sanitizer_get_allocated_size(aPointer)));
}

}  // namespace heap_peak

template <typename TWork>
qint64 HeapPeakOf(TWork&& aWork)
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(heap_peak::allocated, heap_peak::freed);
    Q_UNUSED(installed);
    heap_peak::TCounter& c = heap_peak::counter();
    c.held = 0;
    c.peak = 0;
    c.on = true;
    aWork();
    c.on = false;
    return c.peak;
}
#else
template <typename TWork>
qint64 HeapPeakOf(TWork&& aWork)
{
    aWork();
    return -1;
}
#endif

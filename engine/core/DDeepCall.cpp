/*
 * Implements TDeepCall's two platform parts with POSIX threads. One finds the lowest stack address
 * the current thread may use. The other runs a body on a new thread whose large stack stands in
 * for the current one while the caller blocks in pthread_join.
 */
#include "engine/core/DDeepCall.h"

#include "foundation/ZorvExceptions.h"

#include <exception>
#include <pthread.h>

namespace {

// A fresh stack is reserved, not committed: only the pages used cost memory.
constexpr std::size_t kFreshStackBytes = std::size_t(256) << 20;
// The room left below a check for the calls until the next check.
constexpr std::uintptr_t kReserveBytes = std::uintptr_t(512) << 10;
// Assumed when the platform cannot tell a thread's stack.
constexpr std::uintptr_t kSmallestStackBytes = std::uintptr_t(1) << 20;

struct TFreshStackJob {
    void (*body)(void*);
    void* context;
    std::exception_ptr failure;
};

// Catches everything so that no exception unwinds out of the thread's start routine;
// RunOnFreshStack rethrows it on the waiting thread.
void* runJob(void* aJob)
{
    auto* job = static_cast<TFreshStackJob*>(aJob);
    try {
        job->body(job->context);
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

std::uintptr_t TDeepCall::LowestOfThisThread()
{
    pthread_attr_t attributes;
    void* base = nullptr;
    std::size_t size = 0;
    const bool known = pthread_getattr_np(pthread_self(), &attributes) == 0;
    if (known) {
        pthread_attr_getstack(&attributes, &base, &size);
        pthread_attr_destroy(&attributes);
    }
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // An unknown or small stack is taken as 1 MiB ending at this frame, so the limit sits 512 KiB
    // below here; otherwise it is 512 KiB above the stack's base, e.g. an 8 MiB stack at base B
    // gives B + 512 KiB.
    if (!known || size <= 2 * kReserveBytes)
        tLowest = here - kSmallestStackBytes + kReserveBytes;
    else
        tLowest = reinterpret_cast<std::uintptr_t>(base) + kReserveBytes;
    return tLowest;
}

void TDeepCall::RunOnFreshStack(void (*aBody)(void*), void* aContext)
{
    TFreshStackJob job{aBody, aContext, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kFreshStackBytes);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, &runJob, &job);
    pthread_attr_destroy(&attributes);
    if (failed != 0)
        throw Exception(QStringLiteral("The network is too deep for the memory left."));
    pthread_join(thread, nullptr);
    if (job.failure)
        std::rethrow_exception(job.failure);
}

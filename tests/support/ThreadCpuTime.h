#pragma once
// The processor time the calling thread has used, in seconds. Tests that
// compare the cost of two inputs use it rather than the clock on the wall,
// which other processes on a loaded machine stretch.

#include <ctime>

inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The thread's processor time that aWork takes.
template <typename TWork>
double ThreadCpuSecondsOf(TWork&& aWork)
{
    const double start = ThreadCpuSeconds();
    aWork();
    return ThreadCpuSeconds() - start;
}

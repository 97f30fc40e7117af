// How the memory guard reads what a page's process holds, and when it looks
// again. The machines the tests run on have no swap, so the swapped-out part
// is read from texts of /proc/<pid>/status as a kernel writes them; what a
// runaway page reaches before it is ended is shown with a real page in
// tests/window/HostilePagesTest.cpp.

#include "app/ui/uPageMemoryGuard.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr qint64 cMegabyte = qint64(1) << 20;

// A status text as the kernel writes it, with aFields in place of the
// memory lines.
QByteArray Status(const QByteArray& aFields)
{
    return "Name:\tQtWebEngineProc\nUmask:\t0022\nState:\tS (sleeping)\nPid:\t4242\nVmPeak:\t 9000000 kB\n"
           "VmSize:\t 8800000 kB\nVmHWM:\t  500000 kB\n" +
           aFields + "Threads:\t12\nSigCgt:\t0000000180014a02\n";
}

TEST(PageMemoryGuardTest, WhatAProcessHoldsIsItsResidentMemoryAndWhatWasSwappedOut)
{
    const struct {
        const char* what;
        QByteArray fields;
        qint64 expected;
    } cases[] = {
        {"resident alone", "VmRSS:\t  102400 kB\nRssAnon:\t   90000 kB\nVmSwap:\t       0 kB\n", 100 * cMegabyte},
        {"mostly swapped out", "VmRSS:\t   51200 kB\nVmSwap:\t 1048576 kB\n", 1074 * cMegabyte},
        {"all swapped out", "VmRSS:\t       0 kB\nVmSwap:\t 2097152 kB\n", 2048 * cMegabyte},
        {"a kernel that says nothing of swap", "VmRSS:\t    2048 kB\n", 2 * cMegabyte},
        {"an ending process, which has no memory lines", "", -1},
        {"a resident size that is no number", "VmRSS:\t   lots kB\nVmSwap:\t 1024 kB\n", -1},
        {"a resident size in another unit", "VmRSS:\t   1024 MB\n", -1},
        {"a negative size", "VmRSS:\t   -1024 kB\n", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPageMemoryGuard::HeldBytesInStatus(Status(c.fields)), c.expected) << c.what;
}

// The process of this test: what it holds grows by what it touches, and
// agrees with the resident size that /proc/<pid>/statm gives (no swap here).
TEST(PageMemoryGuardTest, AProcessHoldsWhatItTouches)
{
    const auto statmResident = [] {
        QFile statm(QStringLiteral("/proc/self/statm"));
        EXPECT_TRUE(statm.open(QIODevice::ReadOnly));
        return statm.readLine().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
    };
    const qint64 before = TPageMemoryGuard::HeldBytes(::getpid());
    EXPECT_NEAR(double(before), double(statmResident()), double(8 * cMegabyte));
    constexpr qint64 cTouched = 64 * cMegabyte;
    const auto block = std::make_unique<char[]>(cTouched);
    for (qint64 at = 0; at < cTouched; at += 4096)
        block[at] = char(at);
    const qint64 after = TPageMemoryGuard::HeldBytes(::getpid());
    EXPECT_GE(after - before, cTouched - 4 * cMegabyte);
    EXPECT_NEAR(double(after), double(statmResident()), double(8 * cMegabyte));
    EXPECT_EQ(TPageMemoryGuard::HeldBytes(0x7fffffff), -1) << "no such process";
}

TEST(PageMemoryGuardTest, TheGuardLooksSoonerTheNearerAProcessIsToTheBound)
{
    constexpr qint64 cGiB = qint64(1) << 30;
    const struct {
        const char* what;
        qint64 held;
        qint64 growthPerSecond;
        int expectedMs;
    } cases[] = {
        {"far below, calm", 100 * cMegabyte, 0, 200},
        {"far below, shrinking", 100 * cMegabyte, -cGiB, 200},
        // (1024 + 32 - 900) MB at 4 GB a second.
        {"near, calm", 900 * cMegabyte, 0, 38},
        {"near, growing slower than a page can", 900 * cMegabyte, cGiB, 38},
        {"near, growing twice as fast as counted on", 900 * cMegabyte, 8 * cGiB, 19},
        {"just below, calm", 1020 * cMegabyte, 0, 8},
        {"just below, growing fast", 1020 * cMegabyte, 16 * cGiB, 5},
        {"at the bound and the overshoot", cGiB + 32 * cMegabyte, 0, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPageMemoryGuard::NextCheckMs(c.held, c.growthPerSecond, cGiB), c.expectedMs) << c.what;
}

// Whatever a process holds below the bound, growing at most as fast as a
// page allocates or as it grew, it is within the overshoot at the next look,
// unless the guard already looks as often as it can.
TEST(PageMemoryGuardTest, ByTheNextLookAProcessIsWithinTheOvershoot)
{
    const qint64 bound = TPageMemoryGuard::cBound;
    for (qint64 held = 0; held <= bound; held += 7 * cMegabyte) {
        for (const qint64 growth : {qint64(0), TPageMemoryGuard::cFastestGrowthPerSecond / 3,
                                    TPageMemoryGuard::cFastestGrowthPerSecond * 5}) {
            const int waitMs = TPageMemoryGuard::NextCheckMs(held, growth, bound);
            const qint64 fastest = std::max(growth, TPageMemoryGuard::cFastestGrowthPerSecond);
            ASSERT_GE(waitMs, TPageMemoryGuard::cQuickestCheckMs);
            ASSERT_LE(waitMs, TPageMemoryGuard::cCalmCheckMs);
            if (waitMs > TPageMemoryGuard::cQuickestCheckMs) {
                EXPECT_LE(held + fastest * waitMs / 1000, bound + TPageMemoryGuard::cOvershoot)
                    << held << " bytes growing " << growth << " a second, next look after " << waitMs << " ms";
            }
        }
    }
}

}  // namespace

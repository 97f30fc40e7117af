// Where the renderers' shader caches may go: a folder whose disk has room,
// also one still to be made there, and not one on a disk that is full or
// mounted read-only. The program's start on such disks is tested on a
// desktop in tests/window/DesktopStartTest.cpp.

#include "app/ui/uRendererCaches.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(RendererCachesTest, TheCachesGoOnlyWhereTheDiskHasRoomAndCanBeWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount the small file systems of this test";
    TTempDir base;
    const QString cache = base.File(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(cache));
    TSmallDisk disk(cache, int(TRendererCaches::cRoom / 1024) + 4096);
    if (!disk.Mounted())
        GTEST_SKIP() << "this machine does not let root mount a small file system";
    const QString toBeMade = cache + QStringLiteral("/not/yet/made");
    EXPECT_TRUE(TRendererCaches::Fits(cache)) << "room";
    EXPECT_TRUE(TRendererCaches::Fits(toBeMade)) << "room where it would be made";
    disk.Fill();
    EXPECT_FALSE(TRendererCaches::Fits(cache)) << "full";
    EXPECT_FALSE(TRendererCaches::Fits(toBeMade)) << "full where it would be made";
    disk.Free();
    ASSERT_TRUE(TRendererCaches::Fits(cache));
    ASSERT_EQ(RunTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), cache}).exitCode, 0);
    EXPECT_FALSE(TRendererCaches::Fits(cache)) << "read-only";
    EXPECT_FALSE(TRendererCaches::Fits(toBeMade)) << "read-only where it would be made";
}

}  // namespace

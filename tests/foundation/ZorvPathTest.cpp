#include "foundation/ZorvPath.h"
#include "tests/foundation/TempUserFolders.h"

#include <gtest/gtest.h>
#include <filesystem>

namespace {

QString runningExecutable()
{
    return QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST(ZorvPath, NamesTheExecutableAndItsFolder)
{
    const QFileInfo exe(runningExecutable());
    EXPECT_EQ(TZorvPath::AppExeName(), QStringLiteral("quenlar_foundation_tests"));
    EXPECT_EQ(TZorvPath::GetAppFolder(), exe.absolutePath());
    EXPECT_FALSE(TZorvPath::GetAppFolder().endsWith(u'/'));
    EXPECT_EQ(TZorvPath::GetAppFileDeploymentFolder(), TZorvPath::GetAppFolder());
}

TEST(ZorvPath, TheUserFolderIsTheUsersDataFolderJoinedWithTheExecutablesName)
{
    const TTempUserFolders folders;
    EXPECT_EQ(TZorvPath::GetUserAppDataFolder(), folders.Folder("XDG_DATA_HOME") + QStringLiteral("/quenlar_foundation_tests"));
}

}  // namespace

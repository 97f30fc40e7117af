/*
 * Checks TZorvPath on Linux. It compares the executable's name and folder with /proc/self/exe and
 * expects the user data folder to be the XDG data folder plus the executable's name. It also
 * checks how SetUpUserHome fills HOME from the system's list of users when HOME is unset.
 * TTempUserFolders gives each test its own user folders.
 */
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvPath.h"
#include "tests/foundation/TempUserFolders.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

QString runningExecutable()
{
    // /proc/self/exe links to the running binary, so its target is the absolute path to compare
    // with.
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

// Without HOME the user's folders lie in the home the system's list of users
// gives the user; a home of "/" gives folders at the root, none beginning
// with "//".
TEST(ZorvPath, WithoutHomeTheUsersFoldersLieInTheHomeOfTheListOfUsers)
{
    const TTempUserFolders folders;
    // All four variables are cleared, so that only the list of users can supply the home.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qunsetenv(variable);
    TZorvPath::SetUpUserHome();
    // getpwuid on the effective user id gives the home recorded in the system's list of users.
    const QString home = QFile::decodeName(::getpwuid(::geteuid())->pw_dir);
    EXPECT_EQ(qEnvironmentVariable("HOME"), home);
    EXPECT_EQ(TZorvPath::GetUserAppDataFolder(), home + QStringLiteral("/.local/share/quenlar_foundation_tests"));
    EXPECT_EQ(TZorvFileUtils::GetDesktopPath(), home + QStringLiteral("/Desktop/"));

    // With a home of /, appending /.local/share to it would give a path starting with //; the
    // folders must start with a single slash.
    qputenv("HOME", "/");
    TZorvPath::SetUpUserHome();
    EXPECT_EQ(qEnvironmentVariable("HOME"), QStringLiteral("/")) << "a home that is set stays";
    EXPECT_EQ(TZorvPath::GetUserAppDataFolder(), QStringLiteral("/.local/share/quenlar_foundation_tests"));
    EXPECT_EQ(TZorvFileUtils::GetDesktopPath(), QStringLiteral("/Desktop/"));
    // Each of these locations must start with a single slash when the home is /.
    for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::GenericCacheLocation,
                                QStandardPaths::GenericDataLocation, QStandardPaths::DesktopLocation})
        EXPECT_FALSE(TZorvPath::UserFolder(location).startsWith(QStringLiteral("//"))) << TZorvPath::UserFolder(location).toStdString();
}

}  // namespace

#include "app/ui/uWebReach.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void Touch(const QString& aFile)
{
    QFile file(aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << aFile.toStdString();
}

// A file that does not exist yet is reached only where it would be made
// inside the folder: a link on its way that leads out would let a file made
// there between the check and the load be read.
TEST(WebReach, PathsThatDoNotExistYetAreCheckedWhereTheyWouldBeMade)
{
    TTempDir root;
    const QString www = root.File(QStringLiteral("www"));
    ASSERT_TRUE(QDir().mkpath(www + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(root.File(QStringLiteral("outside"))));
    Touch(www + QStringLiteral("/sub/page.html"));
    ASSERT_TRUE(QFile::link(root.File(QStringLiteral("outside")), www + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(www + QStringLiteral("/sub"), www + QStringLiteral("/in")));
    ASSERT_TRUE(QFile::link(root.File(QStringLiteral("outside/later.html")), www + QStringLiteral("/later.html")));
    ASSERT_TRUE(QFile::link(www + QStringLiteral("/sub/soon.html"), www + QStringLiteral("/soon.html")));
    ASSERT_TRUE(QFile::link(www + QStringLiteral("/loop"), www + QStringLiteral("/loop")));

    const TWebReach reach = TWebReach::Folder(www);
    const struct {
        QString path;
        bool allowed;
    } cases[] = {
        {www + QStringLiteral("/sub/page.html"), true},
        {www + QStringLiteral("/missing.html"), true},
        {www + QStringLiteral("/sub/new.html"), true},
        {www + QStringLiteral("/sub/new/deeper/page.html"), true},
        {www + QStringLiteral("/in/page.html"), true},
        {www + QStringLiteral("/in/new.html"), true},
        {www + QStringLiteral("/sub/page.html/below.html"), true},
        // Below a link that leads out of the folder.
        {www + QStringLiteral("/out/new.html"), false},
        {www + QStringLiteral("/out/new/deeper/page.html"), false},
        {www + QStringLiteral("/sub/../out/new.html"), false},
        // Links that lead nowhere yet, wherever they point.
        {www + QStringLiteral("/later.html"), false},
        {www + QStringLiteral("/soon.html"), false},
        {www + QStringLiteral("/loop"), false},
        {www + QStringLiteral("/loop/page.html"), false},
        // Outside by name.
        {www, false},
        {www + QStringLiteral("/../outside/new.html"), false},
        {root.File(QStringLiteral("www2/new.html")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(reach.Allows(QUrl::fromLocalFile(c.path)), c.allowed);
    }

    // Made now, the file below the link that leads out is refused as before.
    Touch(root.File(QStringLiteral("outside/new.html")));
    EXPECT_FALSE(reach.Allows(QUrl::fromLocalFile(www + QStringLiteral("/out/new.html"))));
}

// A folder that does not exist holds nothing, not even what is missing.
TEST(WebReach, AFolderThatDoesNotExistReachesNothing)
{
    TTempDir root;
    const QString www = root.File(QStringLiteral("www"));
    EXPECT_FALSE(TWebReach::Folder(www).Allows(QUrl::fromLocalFile(www + QStringLiteral("/page.html"))));
}

} // namespace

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

// A local page shows as a document only what the engine takes for an HTML
// file or a picture by the name's ending alone; a remote page whatever it
// reaches.
TEST(WebReach, ALocalPageShowsOnlyHtmlFilesAndPicturesAsDocuments)
{
    TTempDir root;
    const QString www = root.File(QStringLiteral("www"));
    ASSERT_TRUE(QDir().mkpath(www));
    const TWebReach reach = TWebReach::Folder(www);
    const auto inFolder = [&](const char* aName) { return QUrl::fromLocalFile(www + u'/' + QLatin1String(aName)).toString(); };
    const struct {
        QString address;
        bool shown;
    } cases[] = {
        {inFolder("page.html"), true},
        {inFolder("Page.HTM"), true},
        {inFolder("sub/picture.png"), true},
        {inFolder("photo.JPEG"), true},
        {inFolder("photo.jpg"), true},
        {inFolder("anim.gif"), true},
        {inFolder("photo.webp"), true},
        {inFolder("page.html") + QStringLiteral("?a=b#c"), true},
        // What the engine reads as XML, or may take for it by the system's
        // list of types or by the content.
        {inFolder("page.xhtml"), false},
        {inFolder("page.xht"), false},
        {inFolder("picture.svg"), false},
        {inFolder("picture.svgz"), false},
        {inFolder("data.xml"), false},
        {inFolder("style.xsl"), false},
        {inFolder("feed.rss"), false},
        {inFolder("archive.mhtml"), false},
        {inFolder("notes.txt"), false},
        {inFolder("page"), false},
        {inFolder("page.html.xhtml"), false},
        {inFolder("page.html/"), false},
        {inFolder("page.xhtml") + QStringLiteral("?.html"), false},
        {inFolder("page.xhtml") + QStringLiteral("#.html"), false},
        // Outside the folder, or made by a page.
        {QUrl::fromLocalFile(root.File(QStringLiteral("page.html"))).toString(), false},
        {QStringLiteral("blob:file:///0f38c729-1c6e-4189-b4f2-77c6e1006955"), false},
        {QStringLiteral("data:text/html,<p>page</p>"), false},
        {QStringLiteral("about:blank"), false},
        {QStringLiteral("https://example.org/page.html"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(reach.ShowsDocument(QUrl(c.address)), c.shown);
    }
    EXPECT_TRUE(TWebReach::Network().ShowsDocument(QUrl(QStringLiteral("https://example.org/page.xhtml"))));
    EXPECT_FALSE(TWebReach::Network().ShowsDocument(QUrl(inFolder("page.html"))));
    EXPECT_FALSE(TWebReach().ShowsDocument(QUrl(inFolder("page.html"))));
}

// A folder that does not exist holds nothing, not even what is missing.
TEST(WebReach, AFolderThatDoesNotExistReachesNothing)
{
    TTempDir root;
    const QString www = root.File(QStringLiteral("www"));
    EXPECT_FALSE(TWebReach::Folder(www).Allows(QUrl::fromLocalFile(www + QStringLiteral("/page.html"))));
}

} // namespace

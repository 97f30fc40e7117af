/*
 * Exercises the document viewer dialog and the document library's static helpers through their
 * public calls. TformDocViewer is built three ways: from pictures with a start index, from RTF
 * bytes, or from a local page address with its folder. Each test checks which of the Prev, Next
 * and Done buttons, the read-only text view or the web view comes out. The web tests poll with
 * WaitUntil, because page loads and history changes arrive after show() has returned. The
 * TDocumentLibrary tests feed case tables to its tree builder, its HTML address resolver and its
 * caption lookup, and compare the results as plain values or text.
 */
#include "app/ui/uDocViewer.h"
#include "app/ui/uDocumentLibrary.h"
#include "app/ui/uExternalWebView.h"
#include "tests/support/PngBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WebTestTools.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Finds the button by object name, so these tests rely on the viewer naming its buttons btnPrev,
// btnNext and btnDone; findChild returns nullptr when no child has that name.
QPushButton* Button(const TformDocViewer& aViewer, const char* aName)
{
    return aViewer.findChild<QPushButton*>(QString::fromLatin1(aName));
}

QList<QImage> Pictures(int aCount)
{
    QList<QImage> pictures;
    for (int i = 0; i < aCount; ++i) {
        // Each picture is one pixel wider than the one before (20, 21, 22 … wide, all 10 high), so
        // the pictures differ in size; all are filled blue.
        QImage picture(20 + i, 10, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        pictures << picture;
    }
    return pictures;
}

TEST(DocViewer, PicturesStepWithPreviousAndNext)
{
    // Starts on index 2, the last of three pictures, so Prev is enabled and Next is disabled. Two
    // Prev clicks step 2 → 1 → 0, where both states flip.
    TformDocViewer viewer(nullptr, QStringLiteral("Choice"), Pictures(3), 2);
    viewer.show();
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Choice"));
    EXPECT_EQ(viewer.ShownPicture(), 2);
    EXPECT_TRUE(Button(viewer, "btnPrev")->isEnabled());
    EXPECT_FALSE(Button(viewer, "btnNext")->isEnabled());
    QTest::mouseClick(Button(viewer, "btnPrev"), Qt::LeftButton);
    QTest::mouseClick(Button(viewer, "btnPrev"), Qt::LeftButton);
    EXPECT_EQ(viewer.ShownPicture(), 0);
    EXPECT_FALSE(Button(viewer, "btnPrev")->isEnabled());
    EXPECT_TRUE(Button(viewer, "btnNext")->isEnabled());

    // A start index past the end (5 with 3 pictures) falls back to the first picture, not the
    // last.
    TformDocViewer beyond(nullptr, QStringLiteral("Choice"), Pictures(3), 5);
    EXPECT_EQ(beyond.ShownPicture(), 0);
    // With a single picture there is nothing to step through, so both stepping buttons are hidden
    // rather than just disabled.
    TformDocViewer single(nullptr, QStringLiteral("Choice"), Pictures(1), 0);
    EXPECT_TRUE(Button(single, "btnPrev")->isHidden());
    EXPECT_TRUE(Button(single, "btnNext")->isHidden());
    EXPECT_EQ(single.PictureCount(), 1);
}

TEST(DocViewer, RtfDocumentsAreShownReadOnly)
{
    QFile fixture(QStringLiteral(QUENLAR_FIXTURES_DIR "/rtf/formatted.rtf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // Passing raw bytes selects the RTF view. It is read-only, has no visible stepping buttons and
    // creates no web view.
    TformDocViewer viewer(nullptr, QStringLiteral("formatted.rtf"), fixture.readAll());
    EXPECT_TRUE(viewer.DocumentView()->toPlainText().startsWith(QStringLiteral("Report heading\n")));
    EXPECT_TRUE(viewer.DocumentView()->isReadOnly());
    EXPECT_TRUE(Button(viewer, "btnPrev")->isHidden());
    EXPECT_TRUE(Button(viewer, "btnNext")->isHidden());
    EXPECT_EQ(viewer.WebView(), nullptr);

    // Bytes that are not RTF do not make construction fail; the text view shows an explanatory
    // message instead.
    TformDocViewer broken(nullptr, QStringLiteral("broken.rtf"), QByteArray("no rtf at all"));
    EXPECT_EQ(broken.DocumentView()->toPlainText(),
              QStringLiteral("This document cannot be shown: The document is not in RTF."));
}

TEST(DocViewer, DoneClosesWithItsCaption)
{
    TformDocViewer viewer(nullptr, QStringLiteral("Choice"), Pictures(2), 0);
    // The caption is set before opening. open() shows the dialog without blocking, so the click
    // can follow in the same test.
    viewer.SetDoneCaption(QStringLiteral("Fertig"));
    EXPECT_EQ(Button(viewer, "btnDone")->text(), QStringLiteral("Fertig"));
    viewer.open();
    ASSERT_TRUE(viewer.isVisible());
    // Done both hides and accepts the dialog, so result() reads QDialog::Accepted.
    QTest::mouseClick(Button(viewer, "btnDone"), Qt::LeftButton);
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_EQ(viewer.result(), QDialog::Accepted);
}

TEST(DocViewer, WebPagesMoveThroughTheirHistory)
{
    // second.html is written first so the link target exists. Both pages live in the temporary
    // folder that the viewer receives as its local folder.
    TTempDir folder;
    QFile second(folder.File(QStringLiteral("second.html")));
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    second.write("<body><p id=\"here\">second page</p></body>");
    second.close();
    QFile first(folder.File(QStringLiteral("first.html")));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write("<body><a id=\"go\" href=\"second.html\">to the second page</a></body>");
    first.close();

    // Passing a URL and a folder selects the web view; no RTF view is involved here.
    TformDocViewer viewer(nullptr, QStringLiteral("Guide"), QUrl::fromLocalFile(first.fileName()), folder.Path());
    viewer.show();
    TExternalWebView* web = viewer.WebView();
    ASSERT_NE(web, nullptr);
    // Polls until the link element exists, because show() returns before the engine has loaded the
    // page; '!!' turns the element or null into a boolean.
    ASSERT_TRUE(WaitUntil([web] { return RunPageScript(web->page(), QStringLiteral("!!document.getElementById('go')")).toBool(); }));
    EXPECT_FALSE(Button(viewer, "btnPrev")->isEnabled());
    ASSERT_TRUE(ClickElement(web, QStringLiteral("go")));
    // Prev turning on shows that the navigation entered the history; the view's URL may only catch
    // up afterwards.
    ASSERT_TRUE(WaitUntil([&] { return Button(viewer, "btnPrev")->isEnabled(); }));
    // The view's address may follow its history a moment later.
    EXPECT_TRUE(WaitUntil([&] { return web->url() == QUrl::fromLocalFile(second.fileName()); })) << web->url().toString().toStdString();
    // Going back creates a forward entry, so Next turning on shows that the step back happened.
    QTest::mouseClick(Button(viewer, "btnPrev"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Button(viewer, "btnNext")->isEnabled(); }));
    EXPECT_TRUE(WaitUntil([&] { return web->url() == QUrl::fromLocalFile(first.fileName()); })) << web->url().toString().toStdString();
}

// An ASSERT inside a void helper returns only from this helper, so a failed open shows up in the
// caller as a later failure. The file is flushed and closed when QFile goes out of scope.
void WriteFile(const QString& aFileName, const QByteArray& aBytes)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << aFileName.toStdString();
    file.write(aBytes);
}

// A local page goes on to a picture of its folder, but not to an XHTML page
// there, and an XHTML page is not shown at all.
TEST(DocViewer, ALocalPageGoesOnlyToHtmlFilesAndPictures)
{
    TTempDir folder;
    WriteFile(folder.File(QStringLiteral("page.xhtml")), "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>XML</body></html>");
    WriteFile(folder.File(QStringLiteral("picture.png")), PngBytes(5, 4));
    WriteFile(folder.File(QStringLiteral("first.html")),
              "<body><a id=\"xml\" href=\"page.xhtml\">XML</a> <a id=\"picture\" href=\"picture.png\">picture</a></body>");
    const QUrl xml = QUrl::fromLocalFile(folder.File(QStringLiteral("page.xhtml")));
    const QUrl first = QUrl::fromLocalFile(folder.File(QStringLiteral("first.html")));
    const QUrl picture = QUrl::fromLocalFile(folder.File(QStringLiteral("picture.png")));

    // A standalone view given the XHTML address refuses it outright: SetAddress returns false and
    // the URL stays empty.
    TExternalWebView refused;
    EXPECT_FALSE(refused.SetAddress(xml, folder.Path()));
    EXPECT_TRUE(refused.url().isEmpty());

    TformDocViewer viewer(nullptr, QStringLiteral("Guide"), first, folder.Path());
    viewer.show();
    TExternalWebView* web = viewer.WebView();
    ASSERT_TRUE(WaitUntil([web] { return RunPageScript(web->page(), QStringLiteral("!!document.getElementById('xml')")).toBool(); }));
    bool failedLoad = false;
    // Records whether any load finished unsuccessfully. Following the XHTML link must fail that
    // load while the view stays on first.html with its content still present.
    QObject::connect(web->page(), &QWebEnginePage::loadFinished, [&](bool anOk) { failedLoad = failedLoad || !anOk; });
    ASSERT_TRUE(ClickElement(web, QStringLiteral("xml")));
    ASSERT_TRUE(WaitUntil([&] { return failedLoad; }));
    EXPECT_EQ(web->url(), first);
    EXPECT_TRUE(RunPageScript(web->page(), QStringLiteral("!!document.getElementById('picture')")).toBool());

    // The picture link is allowed. The view moves to the PNG itself, which the engine shows as its
    // only image, with the natural width 5 that PngBytes(5, 4) wrote.
    ASSERT_TRUE(ClickElement(web, QStringLiteral("picture")));
    ASSERT_TRUE(WaitUntil([&] {
        return web->url() == picture &&
               RunPageScript(web->page(), QStringLiteral("document.images.length === 1 && document.images[0].naturalWidth")).toInt() == 5;
    })) << web->url().toString().toStdString();
}

// The tree as text: one line per item, indented by depth, "=id" on documents.
QStringList TreeLines(const QTreeWidget& aTree)
{
    QStringList lines;
    // A std::function lets the lambda call itself. For example, a branch Guides holding document
    // Use with id doc1 gives "[ Guides]" and then "  [Use]=doc1".
    std::function<void(const QTreeWidgetItem*, int)> add = [&](const QTreeWidgetItem* aItem, int aDepth) {
        // Branch items carry no document id, so their lines get no "=id" suffix.
        const QString id = TDocumentLibrary::DocumentId(*aItem);
        lines << QString(aDepth * 2, u' ') + QLatin1Char('[') + aItem->text(0) + QLatin1Char(']') +
                     (id.isEmpty() ? QString() : QLatin1Char('=') + id);
        for (int i = 0; i < aItem->childCount(); ++i)
            add(aItem->child(i), aDepth + 1);
    };
    for (int i = 0; i < aTree.topLevelItemCount(); ++i)
        add(aTree.topLevelItem(i), 0);
    return lines;
}

TEST(DocumentLibrary, DottedTitlesBecomeBranchesInIdOrder)
{
    struct TCase {
        QList<QPair<QString, QString>> documents;
        QStringList tree;
    };
    // Each case gives (id, title) pairs in an arbitrary order. Titles split at dots into branches,
    // and branch captions start with a space. In the first case Use (doc1) comes before Install
    // (doc2), which is not title order; A, b, C in the third case shows that the id order ignores
    // case. A title ending in a dot makes a leaf with an empty caption.
    const TCase cases[] = {
        {{{QStringLiteral("doc3"), QStringLiteral("Intro")},
          {QStringLiteral("doc1"), QStringLiteral("Guides.Use")},
          {QStringLiteral("doc2"), QStringLiteral("Guides.Install")}},
         {QStringLiteral("[ Guides]"), QStringLiteral("  [Use]=doc1"), QStringLiteral("  [Install]=doc2"),
          QStringLiteral("[Intro]=doc3")}},
        {{{QStringLiteral("x"), QStringLiteral("A.B.C")}, {QStringLiteral("y"), QStringLiteral("A.D")}},
         {QStringLiteral("[ A]"), QStringLiteral("  [ B]"), QStringLiteral("    [C]=x"), QStringLiteral("  [D]=y")}},
        {{{QStringLiteral("b"), QStringLiteral("Second")},
          {QStringLiteral("C"), QStringLiteral("Third")},
          {QStringLiteral("A"), QStringLiteral("First")}},
         {QStringLiteral("[First]=A"), QStringLiteral("[Second]=b"), QStringLiteral("[Third]=C")}},
        {{{QStringLiteral("d"), QStringLiteral("Guides.")}}, {QStringLiteral("[ Guides]"), QStringLiteral("  []=d")}},
    };
    // One tree is reused for every case, so each UpdateDocumentTree call must replace the previous
    // items rather than add to them.
    QTreeWidget tree;
    for (const TCase& c : cases) {
        TDocumentLibrary::UpdateDocumentTree(tree, c.documents, QIcon(), QIcon());
        EXPECT_EQ(TreeLines(tree), c.tree);
    }
}

TEST(DocumentLibrary, ManyDotsNestWithoutRecursion)
{
    QString title;
    // Builds "b.b.…b.leaf" with 20000 dots. Checking the depth with a loop, and not through the
    // recursive TreeLines, keeps the test itself from deep recursion.
    for (int i = 0; i < 20000; ++i)
        title += QStringLiteral("b.");
    QTreeWidget tree;
    TDocumentLibrary::UpdateDocumentTree(tree, {{QStringLiteral("deep"), title + QStringLiteral("leaf")}}, QIcon(), QIcon());
    int depth = 0;
    const QTreeWidgetItem* item = tree.topLevelItem(0);
    while (item->childCount() > 0) {
        item = item->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, 20000);
    EXPECT_EQ(TDocumentLibrary::DocumentId(*item), QStringLiteral("deep"));
}

TEST(DocumentLibrary, HtmlDocumentsAndTheirAddresses)
{
    // Only the .html extension counts, compared without regard to case; .htm and a name ending in
    // .rtf are not HTML.
    EXPECT_TRUE(TDocumentLibrary::IsHtmlDocument(QStringLiteral("Guide.HTML")));
    EXPECT_TRUE(TDocumentLibrary::IsHtmlDocument(QStringLiteral("sub/guide.html")));
    EXPECT_FALSE(TDocumentLibrary::IsHtmlDocument(QStringLiteral("guide.htm")));
    EXPECT_FALSE(TDocumentLibrary::IsHtmlDocument(QStringLiteral("guide.html.rtf")));

    TTempDir root;
    const QString www = root.File(QStringLiteral("www"));
    ASSERT_TRUE(QDir().mkpath(www + QStringLiteral("/sub")));
    QFile page(www + QStringLiteral("/sub/page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QFile outside(root.File(QStringLiteral("outside.html")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // A symlink inside www points back to root, so a path through link/ reads as inside the folder
    // but resolves outside it.
    ASSERT_TRUE(QFile::link(root.Path(), www + QStringLiteral("/link")));

    const QUrl pageUrl = QUrl::fromLocalFile(page.fileName());
    struct TCase {
        std::optional<QString> storedText;
        QString id;
        QUrl address;
    };
    // When storedText is present it decides the page instead of the id. It is trimmed, and
    // backslashes act as separators. A missing file inside the folder still gets an address.
    // Anything that resolves outside the folder (.., the symlink, a file URL with a host),
    // extensions read as XML, and schemes other than http(s) all give an empty QUrl.
    const TCase cases[] = {
        {QStringLiteral(" sub/page.html\r\n"), QStringLiteral("guide.html"), pageUrl},
        {std::nullopt, QStringLiteral("sub/page.html"), pageUrl},
        {QStringLiteral("sub\\page.html"), QStringLiteral("guide.html"), pageUrl},
        {QStringLiteral("https://example.org/guide.html"), QStringLiteral("guide.html"), QUrl(QStringLiteral("https://example.org/guide.html"))},
        {QStringLiteral("missing.html"), QStringLiteral("guide.html"), QUrl::fromLocalFile(www + QStringLiteral("/missing.html"))},
        // Documents the engine would read as XML.
        {QStringLiteral("sub/page.xhtml"), QStringLiteral("guide.html"), QUrl()},
        {QStringLiteral("sub/page.svg"), QStringLiteral("guide.html"), QUrl()},
        {QStringLiteral("sub/page.xml"), QStringLiteral("guide.html"), QUrl()},
        {QStringLiteral("../outside.html"), QStringLiteral("guide.html"), QUrl()},
        {std::nullopt, QStringLiteral("sub/../../outside.html"), QUrl()},
        {QStringLiteral("link/outside.html"), QStringLiteral("guide.html"), QUrl()},
        // Full addresses: local ones only inside the folder, remote ones only by http(s).
        {pageUrl.toString(), QStringLiteral("guide.html"), pageUrl},
        {QUrl::fromLocalFile(outside.fileName()).toString(), QStringLiteral("guide.html"), QUrl()},
        {QUrl::fromLocalFile(www + QStringLiteral("/link/outside.html")).toString(), QStringLiteral("guide.html"), QUrl()},
        {QStringLiteral("file://server") + page.fileName(), QStringLiteral("guide.html"), QUrl()},
        {QStringLiteral("ftp://example.org/guide.html"), QStringLiteral("guide.html"), QUrl()},
        {QStringLiteral("javascript://%0Aalert(1)"), QStringLiteral("guide.html"), QUrl()},
    };
    for (const TCase& c : cases) {
        // Labels each failure with whichever input decided the address.
        SCOPED_TRACE((c.storedText ? *c.storedText : c.id).toStdString());
        EXPECT_EQ(TDocumentLibrary::HtmlDocumentAddress(www, c.storedText, c.id), c.address);
    }
}

// A viewer is titled as the library shows the document; a document the
// library does not list, by the file-name part of its id.
TEST(DocumentLibrary, AViewersCaptionIsTheNameTheLibraryShows)
{
    // The caption is the last dotted part of the title, so "Original documents.A.B" gives "B".
    // "docs\\intro.rtf" is not the listed "intro.rtf": it gives its file-name part, not "About".
    const QMap<QString, QString> documents{{QStringLiteral("{03}meter-reading.rtf"), QStringLiteral("Guides.Reading your meters")},
                                           {QStringLiteral("intro.rtf"), QStringLiteral("About")},
                                           {QStringLiteral("a.rtf"), QStringLiteral("Original documents.A.B")}};
    EXPECT_EQ(TDocumentLibrary::ViewerCaption(documents, QStringLiteral("{03}meter-reading.rtf")), QStringLiteral("Reading your meters"));
    EXPECT_EQ(TDocumentLibrary::ViewerCaption(documents, QStringLiteral("intro.rtf")), QStringLiteral("About"));
    EXPECT_EQ(TDocumentLibrary::ViewerCaption(documents, QStringLiteral("a.rtf")), QStringLiteral("B"));
    EXPECT_EQ(TDocumentLibrary::ViewerCaption(documents, QStringLiteral("docs/guide.rtf")), QStringLiteral("guide.rtf"));
    EXPECT_EQ(TDocumentLibrary::ViewerCaption(documents, QStringLiteral("docs\\intro.rtf")), QStringLiteral("intro.rtf"));
}

}  // namespace

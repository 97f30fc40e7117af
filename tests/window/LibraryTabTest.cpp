// The library tab: the content's documents in a tree by their dotted titles;
// a click on an RTF document opens it in the document viewer, a click on a
// web document shows its page from the web folder, style sheet and picture
// included.

#include "app/ui/uDocViewer.h"
#include "app/ui/uDocumentLibrary.h"
#include "app/ui/uExternalWebView.h"
#include "tests/window/WindowTest.h"

#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {

class TLibraryTabTest : public TMainWindowTest {};

QTreeWidgetItem* FirstDocument(QTreeWidget& aTree, const QString& anExtension)
{
    for (QTreeWidgetItemIterator it(&aTree); *it; ++it) {
        if (TDocumentLibrary::DocumentId(**it).endsWith(anExtension))
            return *it;
    }
    return nullptr;
}

TEST_F(TLibraryTabTest, AClickOnADocumentOpensItInTheViewer)
{
    Start();
    ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainDocs"));
    auto* tree = Find<QTreeWidget>("tvDocuments");
    ASSERT_GT(tree->topLevelItemCount(), 0);
    tree->expandAll();
    QTreeWidgetItem* document = FirstDocument(*tree, QStringLiteral(".rtf"));
    ASSERT_NE(document, nullptr);

    QString caption;
    QString text;
    QString done;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_NE(viewer, nullptr);
        caption = viewer->windowTitle();
        text = viewer->DocumentView()->toPlainText();
        done = viewer->findChild<QWidget*>(QStringLiteral("btnDone"))->property("text").toString();
        viewer->accept();
    });
    tree->scrollToItem(document);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(document).center());
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.DialogsPending() == 0 && !caption.isEmpty(); }));
    EXPECT_EQ(caption, TDocumentLibrary::RtfCaption(TDocumentLibrary::DocumentId(*document)));
    EXPECT_FALSE(text.trimmed().isEmpty());
    EXPECT_EQ(done, QStringLiteral("Done"));
}

TEST_F(TLibraryTabTest, AClickOnAWebDocumentShowsItsPageWithItsStyleSheetAndPicture)
{
    Start();
    ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainDocs"));
    auto* tree = Find<QTreeWidget>("tvDocuments");
    tree->expandAll();
    QTreeWidgetItem* document = FirstDocument(*tree, QStringLiteral(".html"));
    ASSERT_NE(document, nullptr);

    QString shown;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_NE(viewer, nullptr);
        QWebEnginePage* page = viewer->WebView()->page();
        EXPECT_TRUE(WaitUntil([&] {
            return RunPageScript(page, QStringLiteral("(function (i) { return !!i && i.complete && i.naturalWidth > 0; })"
                                                      "(document.querySelector('figure img'))"))
                .toBool();
        }));
        shown = RunPageScript(page, QStringLiteral("getComputedStyle(document.querySelector('h1')).color")).toString();
        viewer->accept();
    });
    tree->scrollToItem(document);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(document).center());
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.DialogsPending() == 0 && !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringLiteral("rgb(31, 95, 139)")) << "the page's own style sheet applies";
}

}  // namespace

// The library tab in every language: the content's documents in a tree by
// their dotted titles, each folder once; a click on a document opens the
// viewer titled as the library names it, in the language of the title; RTF
// bullets line up their text with the lines below, and a web document shows
// its page from the web folder, style sheet and picture included.

#include "app/ui/uDocViewer.h"
#include "app/ui/uDocumentLibrary.h"
#include "app/ui/uExternalWebView.h"
#include "tests/window/WindowTest.h"

#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTreeWidget>

namespace {

class TLibraryTabTest : public TMainWindowTest {
protected:
    QTreeWidgetItem* Document(QTreeWidget& aTree, const QString& anIdEnd)
    {
        for (QTreeWidgetItemIterator it(&aTree); *it; ++it) {
            if (TDocumentLibrary::DocumentId(**it).endsWith(anIdEnd))
                return *it;
        }
        ADD_FAILURE() << "no document " << anIdEnd.toStdString();
        return nullptr;
    }

    // The library tab in the language aCode, every folder open.
    QTreeWidget& ShowLibraryIn(TformMain& aWindow, const char* aCode)
    {
        if (aWindow.App().LangCode() != QLatin1String(aCode)) {
            aWindow.InitLanguageChange(QString::fromLatin1(aCode));
            EXPECT_TRUE(WaitUntil([&] { return aWindow.App().LangCode() == QLatin1String(aCode); }));
        }
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainDocs"));
        auto* tree = Find<QTreeWidget>("tvDocuments");
        tree->expandAll();
        return *tree;
    }

    // Clicks a document of the tree and runs aLook on the viewer it opens.
    void Open(QTreeWidget& aTree, QTreeWidgetItem* aDocument, const std::function<void(TformDocViewer&)>& aLook)
    {
        bool looked = false;
        fBoxes.AnswerDialog([&](QWidget& aDialog) {
            auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
            ASSERT_NE(viewer, nullptr);
            aLook(*viewer);
            looked = true;
            viewer->accept();
        });
        aTree.scrollToItem(aDocument);
        QTest::mouseClick(aTree.viewport(), Qt::LeftButton, Qt::NoModifier, aTree.visualItemRect(aDocument).center());
        ASSERT_TRUE(WaitUntil([&] { return looked && fBoxes.DialogsPending() == 0; }));
    }
};

TEST_F(TLibraryTabTest, EachFolderOnceAndDocumentsOpenUnderTheirNames)
{
    TformMain& window = Start();
    for (const char* code : {"en", "de", "he"}) {
        SCOPED_TRACE(code);
        QTreeWidget* tree = &ShowLibraryIn(window, code);
        ASSERT_GT(tree->topLevelItemCount(), 0);

        QStringList folders;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (TDocumentLibrary::DocumentId(**it).isEmpty())
                folders << (*it)->text(0).trimmed();
        }
        QStringList unique = folders;
        unique.removeDuplicates();
        EXPECT_EQ(folders, unique) << folders.join(u'|').toStdString();

        for (const char* idEnd : {"heating-guide.rtf", "meter-reading.rtf", "saving-tips.html"}) {
            SCOPED_TRACE(idEnd);
            QTreeWidgetItem* document = Document(*tree, QString::fromLatin1(idEnd));
            ASSERT_NE(document, nullptr);
            QString caption;
            QString done;
            Open(*tree, document, [&](TformDocViewer& aViewer) {
                caption = aViewer.windowTitle();
                done = aViewer.findChild<QWidget*>(QStringLiteral("btnDone"))->property("text").toString();
            });
            EXPECT_EQ(caption, document->text(0));
            EXPECT_EQ(done, window.App().GetText(QStringLiteral("vocab.gui.done")));
        }
    }
}

// Each RTF document opens in the language its library title is in: its
// heading is that title.
TEST_F(TLibraryTabTest, RtfDocumentsReadInTheLanguageOfTheirTitles)
{
    TformMain& window = Start();
    for (const char* code : {"en", "de", "he"}) {
        SCOPED_TRACE(code);
        QTreeWidget* tree = &ShowLibraryIn(window, code);
        for (const char* idEnd : {"about-this-demo.rtf", "meter-reading.rtf", "heating-guide.rtf"}) {
            SCOPED_TRACE(idEnd);
            QTreeWidgetItem* document = Document(*tree, QString::fromLatin1(idEnd));
            ASSERT_NE(document, nullptr);
            QString heading;
            Open(*tree, document, [&](TformDocViewer& aViewer) {
                heading = aViewer.DocumentView()->document()->firstBlock().text();
            });
            EXPECT_EQ(heading, document->text(0));
        }
    }
}

// A bulleted paragraph hangs its bullet before the left indent: the text
// after the bullet's tab starts where the lines below it do.
TEST_F(TLibraryTabTest, RtfBulletsLineUpTheirTextWithTheLinesBelow)
{
    QTreeWidget* tree = &ShowLibraryIn(Start(), "en");
    int bullets = 0;
    Open(*tree, Document(*tree, QStringLiteral("heating-guide.rtf")), [&](TformDocViewer& aViewer) {
        QTextDocument* document = aViewer.DocumentView()->document();
        document->setTextWidth(aViewer.DocumentView()->viewport()->width());
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (!block.text().startsWith(QStringLiteral("\u2022\t")))
                continue;
            ++bullets;
            const QTextLine first = block.layout()->lineAt(0);
            EXPECT_NEAR(first.cursorToX(2), block.blockFormat().leftMargin(), 1) << block.text().toStdString();
            EXPECT_LT(first.cursorToX(0), first.cursorToX(2)) << "the bullet before it";
        }
    });
    EXPECT_GT(bullets, 1);
}

TEST_F(TLibraryTabTest, AClickOnAWebDocumentShowsItsPageWithItsStyleSheetAndPicture)
{
    QTreeWidget* tree = &ShowLibraryIn(Start(), "en");
    QString shown;
    Open(*tree, Document(*tree, QStringLiteral(".html")), [&](TformDocViewer& aViewer) {
        QWebEnginePage* page = aViewer.WebView()->page();
        EXPECT_TRUE(WaitUntil([&] {
            return RunPageScript(page, QStringLiteral("(function (i) { return !!i && i.complete && i.naturalWidth > 0; })"
                                                      "(document.querySelector('figure img'))"))
                .toBool();
        }));
        shown = RunPageScript(page, QStringLiteral("getComputedStyle(document.querySelector('h1')).color")).toString();
    });
    EXPECT_EQ(shown, QStringLiteral("rgb(31, 95, 139)")) << "the page's own style sheet applies";
}

}  // namespace

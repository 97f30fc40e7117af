// The library tab: the content's documents in a tree by their dotted titles;
// a click on an RTF document opens it in the document viewer.

#include "app/ui/uDocViewer.h"
#include "app/ui/uDocumentLibrary.h"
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

}  // namespace

/*
 * Builds SQL that changes the test content, with text quoted as a string literal and UTF-8 bytes
 * as a hex blob, and finds a document's item in the library tab's tree so a test can click it like
 * a user. LibraryItem must come first: it scrolls the item into view for ClickLibraryItem.
 */
#include "tests/window/HostileContent.h"

#include "app/ui/uDocumentLibrary.h"

#include <QTabWidget>
#include <QTreeWidget>

QString SqlText(const QString& aText)
{
    // Each quote is doubled, so "it's" becomes 'it''s'.
    return QLatin1Char('\'') + QString(aText).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString SqlBlob(const QString& aText)
{
    // "ü" becomes X'c3bc'.
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(aText.toUtf8().toHex()));
}

QString WebFileSql(const QString& anId, const QString& aText)
{
    return QStringLiteral("INSERT INTO wwws (id, www) VALUES (%1, %2);").arg(SqlText(anId), SqlBlob(aText));
}

QString AppSettingSql(const QString& anId, const QString& aValue)
{
    return QStringLiteral("UPDATE appsettings SET appsetting = %1 WHERE id = %2;").arg(SqlText(aValue), SqlText(anId));
}

QString WebDocumentSql(const QString& aDocumentId, const QString& aPageId)
{
    return QStringLiteral("INSERT INTO documents (id, lang, document) VALUES (%1, '', %2);").arg(SqlText(aDocumentId), SqlBlob(aPageId));
}

QTreeWidgetItem* THostileWindowTest::LibraryItem(const QString& anId)
{
    ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainDocs"));
    auto* tree = Find<QTreeWidget>("tvDocuments");
    // Expanded, so that nested items have a rectangle to scroll to and click.
    tree->expandAll();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TDocumentLibrary::DocumentId(**it) == anId) {
            tree->scrollToItem(*it);
            return *it;
        }
    }
    ADD_FAILURE() << "no document " << anId.toStdString();
    return nullptr;
}

void THostileWindowTest::ClickLibraryItem(QTreeWidgetItem* anItem)
{
    QTreeWidget* tree = anItem->treeWidget();
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport at its
    // centre.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(anItem).center());
}

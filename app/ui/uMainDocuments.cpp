// The library tab's document tree and the document viewer it and the pages'
// ShowDocument command open.

#include "app/ui/uCaptions.h"
#include "app/ui/uDocViewer.h"
#include "app/ui/uDocumentLibrary.h"
#include "app/ui/uIdleWork.h"
#include "app/ui/uMain.h"
#include "foundation/ZorvTextEncoding.h"

#include <QKeyEvent>
#include <QTreeWidget>

void TformMain::UpdateDocumentTree()
{
    QList<QPair<QString, QString>> documents;
    // The library's id-to-title map is copied into pairs, in the map's own iteration order.
    for (const auto& [id, title] : fApp->Documents().asKeyValueRange())
        documents.append({id, title});
    // Repainting is off while the tree is rebuilt, so it paints once afterwards instead of once
    // per item.
    tvDocuments->setUpdatesEnabled(false);
    TDocumentLibrary::UpdateDocumentTree(*tvDocuments, documents, IconOf(QStringLiteral("documents")),
                                         IconOf(QStringLiteral("document")));
    tvDocuments->setUpdatesEnabled(true);
}

void TformMain::tvDocumentsItemClick(QTreeWidgetItem* anItem)
{
    // Items without a document id are groups, and a click on one opens nothing.
    if (const QString id = TDocumentLibrary::DocumentId(*anItem); !id.isEmpty())
        ShowDocument(id);
}

bool TformMain::tvDocumentsKeyPress(const QKeyEvent& anEvent)
{
    const int key = anEvent.key();
    // Other keys return false, so the tree still handles them itself, for example arrow
    // navigation.
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
        return false;
    QTreeWidgetItem* item = tvDocuments->currentItem();
    // A key held down opens the document once.
    if (!item || anEvent.isAutoRepeat())
        return true;
    // Enter or Space on a group toggles it open or closed; on a document it behaves like a click.
    // Every handled key, repeats included, is reported as consumed.
    if (TDocumentLibrary::DocumentId(*item).isEmpty())
        item->setExpanded(!item->isExpanded());
    else
        tvDocumentsItemClick(item);
    return true;
}

void TformMain::ShowDocument(const QString& anId)
{
    // HTML documents are shown from a URL; all others are fetched as RTF bytes.
    if (TDocumentLibrary::IsHtmlDocument(anId)) {
        ShowHtmlDocument(anId);
        return;
    }
    const std::optional<QByteArray> rtf = fApp->GetDocument(anId);
    // Unlike the HTML route, a document the library cannot return is passed over without a
    // message.
    if (!rtf)
        return;
    // The viewer is a local modal dialog: exec blocks until it closes, and it is destroyed on
    // return.
    TformDocViewer viewer(this, TDocumentLibrary::ViewerCaption(fApp->Documents(), anId), *rtf);
    viewer.SetDoneCaption(fApp->GetText(QStringLiteral("vocab.gui.done")));
    // The guard lives exactly as long as the modal run.
    const TIdleGuard guard;
    viewer.exec();
}

void TformMain::ShowHtmlDocument(const QString& anId)
{
    // A link may name a document the library does not hold: say so.
    const auto title = fApp->Documents().constFind(anId);
    if (title == fApp->Documents().constEnd()) {
        Warn(Caption(QStringLiteral("TformMain.msgUnknownDocument"), QStringLiteral("The library holds no document \"%1\"."))
                 .arg(anId));
        return;
    }
    std::optional<QString> page;
    // When the library returns no bytes, page stays empty and HtmlDocumentAddress decides from the
    // id and the web folder alone. An empty URL from it leads to the warning below.
    if (const std::optional<QByteArray> stored = fApp->GetDocument(anId))
        page = TZorvTextEncoding::DecodeText(*stored);
    // The same folder goes both to the address and to the viewer.
    const QString webFolder = fApp->WebFolder();
    const QUrl address = TDocumentLibrary::HtmlDocumentAddress(webFolder, page, anId);
    if (address.isEmpty()) {
        Warn(Caption(QStringLiteral("TformMain.msgDocumentNotShown"), QStringLiteral("The document \"%1\" cannot be shown."))
                 .arg(anId));
        return;
    }
    TformDocViewer viewer(this, TDocumentLibrary::ViewerCaption(fApp->Documents(), anId), address, webFolder);
    viewer.SetDoneCaption(fApp->GetText(QStringLiteral("vocab.gui.done")));
    const TIdleGuard guard;
    viewer.exec();
}

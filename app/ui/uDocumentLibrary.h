#pragma once
// TDocumentLibrary: the library tab's tree of documents and the addresses
// and captions of the documents it opens.
//
// A display title's dots place a document in branches: "Guides.Install"
// shows as Install inside the branch Guides, and "A.B.C" as C in branch B
// inside branch A. Documents are placed in the order of their ids (locale
// collation, case ignored), so branches appear where their first document
// does. Branch items show a blank before their name; document items carry
// their id under DocumentIdRole.

#include <QIcon>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

class TDocumentLibrary {
public:
    static constexpr int DocumentIdRole = Qt::UserRole;

    // aDocuments: (document id, display title) pairs. The tree is cleared first.
    static void UpdateDocumentTree(QTreeWidget& aTree, const QList<QPair<QString, QString>>& aDocuments,
                                   const QIcon& aBranchIcon, const QIcon& aDocumentIcon);
    // The document id of a tree item; empty for a branch.
    static QString DocumentId(const QTreeWidgetItem& aItem);

    // Documents whose id ends ".html" (case ignored) are web pages.
    static bool IsHtmlDocument(const QString& aId);
    // The address of an HTML document: the "file://" address of the page its
    // stored text names, or else its id, under the web files folder. A text
    // holding "://" is a full address: an http(s) one stays as it is, a
    // "file://" one only when it names a page inside the folder. A page that
    // lies outside the folder, a local one that is no HTML file or picture
    // (TWebReach::ShowsDocument), or another kind of address, gives an empty
    // address.
    static QUrl HtmlDocumentAddress(const QString& aWwwFolder, const std::optional<QString>& aStoredText,
                                    const QString& aId);
    // The name a display title shows: the part after its last ".".
    static QString ShownTitle(const QString& aDisplayTitle);
    // A document viewer's caption: the name the library shows for the
    // document, or the file-name part of its id when the library does not
    // list it.
    static QString ViewerCaption(const QMap<QString, QString>& aDocuments, const QString& aId);
};

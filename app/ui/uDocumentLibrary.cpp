#include "app/ui/uDocumentLibrary.h"

#include "app/ui/uWebReach.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QDir>
#include <QHash>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

namespace {

// Builds the tree's items away from the tree, which then takes the top-level
// ones at once: a view updates its model for every item placed under a shown
// one, and that cost grows with the depth.
class TTreeBuilder {
public:
    explicit TTreeBuilder(const QIcon& aBranchIcon) : fBranchIcon(aBranchIcon) {}
    ~TTreeBuilder() { qDeleteAll(fTopLevel); }
    TTreeBuilder(const TTreeBuilder&) = delete;
    TTreeBuilder& operator=(const TTreeBuilder&) = delete;

    // A new item under aParent, or at the top when there is none.
    QTreeWidgetItem* Add(QTreeWidgetItem* aParent)
    {
        auto* item = new QTreeWidgetItem;
        if (aParent)
            aParent->addChild(item);
        else
            fTopLevel << item;
        return item;
    }

    // The branch of a dotted name, made with the branches above it on first
    // use. Walks the name's prefixes ("A", "A.B", "A.B.C") rather than
    // recursing, so a title with many dots cannot exhaust the stack.
    QTreeWidgetItem* GetBranch(const QString& aName)
    {
        QTreeWidgetItem* parent = nullptr;
        qsizetype start = 0;
        for (;;) {
            const qsizetype dot = aName.indexOf(QLatin1Char('.'), start);
            const QString part = aName.mid(start, (dot < 0 ? aName.size() : dot) - start);
            QTreeWidgetItem*& branch = fBranches[{parent, part}];
            if (!branch) {
                branch = Add(parent);
                branch->setText(0, QLatin1Char(' ') + part);
                branch->setIcon(0, fBranchIcon);
            }
            if (dot < 0)
                return branch;
            parent = branch;
            start = dot + 1;
        }
    }

    QList<QTreeWidgetItem*> TakeTopLevel() { return std::exchange(fTopLevel, {}); }

private:
    QIcon fBranchIcon;
    // A branch is known by its parent branch and its own part of the name,
    // which is the same as by its full dotted name.
    QHash<QPair<QTreeWidgetItem*, QString>, QTreeWidgetItem*> fBranches;
    QList<QTreeWidgetItem*> fTopLevel;
};

}  // namespace

void TDocumentLibrary::UpdateDocumentTree(QTreeWidget& aTree, const QList<QPair<QString, QString>>& aDocuments,
                                          const QIcon& aBranchIcon, const QIcon& aDocumentIcon)
{
    aTree.clear();
    QList<QPair<QString, QString>> documents = aDocuments;
    std::stable_sort(documents.begin(), documents.end(), [](const auto& a, const auto& b) {
        return TZorvTextCompare::LocaleCompare(a.first, b.first) < 0;
    });
    TTreeBuilder builder(aBranchIcon);
    for (const auto& [id, title] : documents) {
        const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
        QTreeWidgetItem* item = builder.Add(dot < 0 ? nullptr : builder.GetBranch(title.left(dot)));
        item->setText(0, ShownTitle(title));
        item->setIcon(0, aDocumentIcon);
        item->setData(0, DocumentIdRole, id);
    }
    aTree.addTopLevelItems(builder.TakeTopLevel());
}

QString TDocumentLibrary::DocumentId(const QTreeWidgetItem& aItem)
{
    return aItem.data(0, DocumentIdRole).toString();
}

bool TDocumentLibrary::IsHtmlDocument(const QString& aId)
{
    return aId.size() >= 5 && TZorvTextCompare::AsciiSame(QStringView(aId).right(5), u".html");
}

QUrl TDocumentLibrary::HtmlDocumentAddress(const QString& aWwwFolder, const std::optional<QString>& aStoredText,
                                           const QString& aId)
{
    const QString name = TZorvStringUtils::Trim(aStoredText ? *aStoredText : aId);
    // Pages written on Windows may separate folders with "\".
    const QUrl address = name.contains(QLatin1String("://"))
                             ? QUrl(name)
                             : QUrl::fromLocalFile(QDir::cleanPath(aWwwFolder + QLatin1Char('/') +
                                                                   QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    return TWebReach::OfPage(address, aWwwFolder).ShowsDocument(address) ? address : QUrl();
}

QString TDocumentLibrary::ShownTitle(const QString& aDisplayTitle)
{
    return aDisplayTitle.mid(aDisplayTitle.lastIndexOf(QLatin1Char('.')) + 1);
}

QString TDocumentLibrary::ViewerCaption(const QMap<QString, QString>& aDocuments, const QString& aId)
{
    if (const auto title = aDocuments.constFind(aId); title != aDocuments.constEnd())
        return ShownTitle(*title);
    const qsizetype delimiter = std::max(aId.lastIndexOf(QLatin1Char('/')), aId.lastIndexOf(QLatin1Char('\\')));
    return aId.mid(delimiter + 1);
}

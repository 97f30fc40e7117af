#include "app/ui/uWebReach.h"

#include "foundation/ZorvTextCompare.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace {

// The endings the engine types as HTML and as pictures by its own table.
constexpr const char16_t* cDocumentEndings[] = {u"html", u"htm", u"png", u"gif", u"jpg", u"jpeg", u"webp"};

}  // namespace

TWebReach TWebReach::Folder(const QString& aFolder)
{
    TWebReach reach;
    reach.fKind = TKind::Folder;
    reach.fFolder = QDir::cleanPath(aFolder);
    return reach;
}

TWebReach TWebReach::Network()
{
    TWebReach reach;
    reach.fKind = TKind::Network;
    return reach;
}

TWebReach TWebReach::OfPage(const QUrl& aPage, const QString& aLocalFolder)
{
    const bool remote = aPage.scheme() == u"http" || aPage.scheme() == u"https";
    return remote ? Network() : Folder(aLocalFolder);
}

bool TWebReach::Allows(const QUrl& aUrl) const
{
    switch (fKind) {
    case TKind::Nothing:
        break;
    case TKind::Folder:
        return aUrl.isLocalFile() && aUrl.host().isEmpty() && IsInsideFolder(aUrl.toLocalFile());
    case TKind::Network: {
        const QString scheme = aUrl.scheme();
        return scheme == u"http" || scheme == u"https" || scheme == u"ws" || scheme == u"wss";
    }
    }
    return false;
}

bool TWebReach::ShowsDocument(const QUrl& aUrl) const
{
    if (!Allows(aUrl))
        return false;
    if (fKind != TKind::Folder)
        return true;
    const QString ending = QFileInfo(aUrl.toLocalFile()).suffix();
    return std::any_of(std::begin(cDocumentEndings), std::end(cDocumentEndings),
                       [&](const char16_t* anEnding) { return TZorvTextCompare::AsciiSame(ending, anEnding); });
}

bool TWebReach::IsInsideFolder(const QString& aPath) const
{
    // Cleaned, the path holds no "." or ".." below the folder.
    const QString path = QDir::cleanPath(aPath);
    if (fFolder.isEmpty() || !path.startsWith(fFolder + u'/'))
        return false;
    const QString realFolder = QFileInfo(fFolder).canonicalFilePath();
    if (realFolder.isEmpty())
        return false;
    // A path that does not exist yet lies where its nearest existing parent
    // really is: a link on the way may lead out, and a file made there
    // before the page loads would be read. The walk ends at the folder.
    QString existing = path;
    QString missing;
    while (existing.size() > fFolder.size() && !QFileInfo::exists(existing)) {
        missing = existing;
        existing.truncate(existing.lastIndexOf(u'/'));
    }
    // A link that leads nowhere yet leads wherever its target is made.
    if (!missing.isEmpty() && QFileInfo(missing).isSymLink())
        return false;
    const QString real = QFileInfo(existing).canonicalFilePath();
    return real.startsWith(realFolder + u'/') || (!missing.isEmpty() && real == realFolder);
}

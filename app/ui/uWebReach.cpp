#include "app/ui/uWebReach.h"

#include <QDir>
#include <QFileInfo>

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

bool TWebReach::IsInsideFolder(const QString& aPath) const
{
    const QString path = QDir::cleanPath(aPath);
    if (fFolder.isEmpty() || !path.startsWith(fFolder + u'/'))
        return false;
    const QFileInfo file(path);
    if (!file.exists())
        return true;
    const QString realFolder = QFileInfo(fFolder).canonicalFilePath();
    return !realFolder.isEmpty() && file.canonicalFilePath().startsWith(realFolder + u'/');
}

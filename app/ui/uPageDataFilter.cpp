/*
 * Decides for each storage request whether the engine may keep data. The origins granted so far
 * are kept in a set that any engine thread reaches under fMutex.
 */
#include "app/ui/uPageDataFilter.h"

#include "app/ui/uWebReach.h"

#include <QMutexLocker>

namespace {

// Scheme, host and port: what Web Storage keeps apart.
QString OriginOf(const QUrl& aUrl)
{
    const QString scheme = aUrl.scheme();
    const int defaultPort = scheme == u"https" || scheme == u"wss" ? 443 : 80;
    return scheme + QStringLiteral("://") + aUrl.host() + u':' + QString::number(aUrl.port(defaultPort));
}

}  // namespace

bool TPageDataFilter::Keeps(const QWebEngineCookieStore::FilterRequest& aRequest)
{
    const TWebReach network = TWebReach::Network();
    if (aRequest.thirdParty || !network.Allows(aRequest.origin) ||
        !(aRequest.firstPartyUrl.isEmpty() || network.Allows(aRequest.firstPartyUrl)))
        return false;
    const QString origin = OriginOf(aRequest.origin);
    const QMutexLocker lock(&fMutex);
    if (fOrigins.contains(origin))
        return true;
    // Once the set is full, only origins already in it keep data.
    if (fOrigins.size() >= cOrigins)
        return false;
    fOrigins.insert(origin);
    return true;
}

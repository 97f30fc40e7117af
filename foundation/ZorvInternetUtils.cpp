/*
 * Holds one process-wide set of connectivity settings, which SetConnectivityEndpoint replaces as a
 * whole and HasInternetConnection reads field by field. HasInternetConnection issues a HEAD
 * request through TZorvHttpClient and turns any std::exception into false.
 */
#include "foundation/ZorvInternetUtils.h"

#include "foundation/ZorvHttpClient.h"

#include <exception>

namespace {

struct TConnectivitySettings {
    QString Url = QString::fromLatin1(TZorvInternetUtils::kDefaultEndpoint);
    int ConnectTimeoutMs = TZorvInternetUtils::kDefaultConnectTimeoutMs;
    int TotalTimeoutMs = TZorvInternetUtils::kDefaultTotalTimeoutMs;
};

TConnectivitySettings& settings()
{
    // A function-local static is built on first use, so the defaults hold until the first setter
    // call.
    static TConnectivitySettings current;
    return current;
}

}  // namespace

void TZorvInternetUtils::SetConnectivityEndpoint(const QString& aUrl, int aConnectTimeoutMs, int aTotalTimeoutMs)
{
    settings() = {aUrl, aConnectTimeoutMs, aTotalTimeoutMs};
}

bool TZorvInternetUtils::HasInternetConnection()
{
    try {
        TZorvHttpClient http;
        http.SetFollowRedirects(true);
        http.SetConnectTimeout(settings().ConnectTimeoutMs);
        http.SetTotalTimeout(settings().TotalTimeoutMs);
        http.Head(settings().Url);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/*
 * Wraps one libcurl easy handle that each request resets and configures anew. Post builds a MIME
 * form and Head asks for headers only; both go through Perform, which sets protocols, time-outs,
 * size limit, authentication and proxy, gathers the body through collectReply and turns libcurl's
 * result and the HTTP status into exceptions naming the address only as shownUrl gives it.
 * IsPrivateChannel reads addresses with the same libcurl parser, so its view of scheme and host
 * matches what a transfer uses.
 */
#include "foundation/ZorvHttpClient.h"

#include "foundation/ZorvCurl.h"

#include <QStringList>
#include <algorithm>

namespace {

using TMimeHandle = std::unique_ptr<curl_mime, TZorvCurlDeleter<curl_mime, curl_mime_free>>;
using TUrlHandle = std::unique_ptr<CURLU, TZorvCurlDeleter<CURLU, curl_url_cleanup>>;

struct TReply {
    QByteArray Body;
    bool TooLarge = false;
};

// Called from C: nothing may be thrown out of it. Answering less than was
// offered makes libcurl end the transfer.
size_t collectReply(char* aData, size_t aSize, size_t aCount, void* aReply)
{
    auto* reply = static_cast<TReply*>(aReply);
    const size_t bytes = aSize * aCount;
    // Checked before appending, so Body never exceeds kMaxReplyBytes; a reply of exactly the limit
    // is still taken.
    if (reply->Body.size() + static_cast<qint64>(bytes) > TZorvHttpClient::kMaxReplyBytes) {
        reply->TooLarge = true;
        return 0;
    }
    try {
        reply->Body.append(aData, static_cast<qsizetype>(bytes));
    } catch (...) {
        return 0;
    }
    return bytes;
}

// The scheme and host of a URL or a bare host name, as libcurl itself reads
// them; empty texts when it cannot read it.
struct TUrlParts {
    QString Scheme;
    QString Host;
};

TUrlParts urlParts(const QString& aUrl)
{
    TUrlHandle url(curl_url());
    TUrlParts parts;
    // CURLU_DEFAULT_SCHEME lets a bare host name parse with https as its scheme, the same default
    // Perform gives CURLOPT_DEFAULT_PROTOCOL.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, aUrl.toUtf8().constData(), CURLU_DEFAULT_SCHEME) != CURLUE_OK)
        return parts;
    for (auto [part, text] : {std::pair{CURLUPART_SCHEME, &parts.Scheme}, std::pair{CURLUPART_HOST, &parts.Host}}) {
        char* value = nullptr;
        if (curl_url_get(url.get(), part, &value, 0) == CURLUE_OK)
            *text = QString::fromUtf8(value).toLower();
        curl_free(value);
    }
    return parts;
}

// aUrl as a message may show it, read as libcurl reads it: without an
// account, query or fragment.
QString shownUrl(const QString& aUrl)
{
    TUrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, aUrl.toUtf8().constData(), CURLU_DEFAULT_SCHEME) != CURLUE_OK)
        return QStringLiteral("an address that cannot be read");
    // Clearing account, login options, query and fragment keeps credentials and form values out of
    // messages; scheme, host, port and path remain.
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY,
                                 CURLUPART_FRAGMENT})
        curl_url_set(url.get(), part, nullptr, 0);
    char* text = nullptr;
    QString shown;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) == CURLUE_OK)
        shown = QString::fromUtf8(text);
    curl_free(text);
    return shown;
}

bool isLoopbackHost(const QString& aHost)
{
    if (aHost == u"localhost" || aHost == u"[::1]")
        return true;
    const QStringList octets = aHost.split(u'.');
    if (octets.size() != 4)
        return false;
    for (const QString& octet : octets) {
        bool ok = false;
        if (octet.isEmpty() || octet.size() > 3 || octet.toUInt(&ok) > 255 || !ok)
            return false;
    }
    return octets[0] == u"127";
}

}  // namespace

TZorvHttpClient::TZorvHttpClient()
    : fCurl(TZorvCurlEasy::Make<EZorvHttpError>(QStringLiteral("The HTTP client could not be created.")))
{
}

TZorvHttpClient::~TZorvHttpClient() = default;

void TZorvHttpClient::SetBasicAuth(const QString& aUser, const QString& aPassword)
{
    fUser = aUser;
    fPassword = aPassword;
}

void TZorvHttpClient::SetProxy(const QString& aHost, int aPort, const QString& aUser, const QString& aPassword)
{
    fProxyHost = aHost;
    fProxyPort = aPort;
    fProxyUser = aUser;
    fProxyPassword = aPassword;
}

QByteArray TZorvHttpClient::Post(const QString& aUrl, const std::vector<TZorvFormPart>& aParts)
{
    fCurl->Reset();
    TMimeHandle mime(curl_mime_init(fCurl->Handle));
    for (const TZorvFormPart& part : aParts) {
        // libcurl copies the name, data, file name and type, so the UTF-8 temporaries may end with
        // their statement.
        curl_mimepart* mimePart = curl_mime_addpart(mime.get());
        curl_mime_name(mimePart, part.Name.toUtf8().constData());
        curl_mime_data(mimePart, part.Data.constData(), static_cast<size_t>(part.Data.size()));
        if (!part.FileName.isEmpty())
            curl_mime_filename(mimePart, part.FileName.toUtf8().constData());
        curl_mime_type(mimePart, part.ContentType.constData());
        if (!part.TransferEncoding.isEmpty())
            curl_mime_encoder(mimePart, part.TransferEncoding.constData());
    }
    fCurl->Set(CURLOPT_MIMEPOST, mime.get());
    const QByteArray reply = Perform(aUrl);
    fCurl->Reset();  // the handle must not outlive the form in its options
    return reply;
}

void TZorvHttpClient::Head(const QString& aUrl)
{
    fCurl->Reset();
    fCurl->Set(CURLOPT_NOBODY, 1L);
    Perform(aUrl);
}

QByteArray TZorvHttpClient::Perform(const QString& aUrl)
{
    TZorvCurlEasy& curl = *fCurl;
    curl.SetText(CURLOPT_URL, aUrl);
    curl.Set(CURLOPT_DEFAULT_PROTOCOL, "https");
    // Only http and https are allowed, for the first request and for redirects, so a redirect
    // cannot switch to another protocol.
    curl.Set(CURLOPT_PROTOCOLS_STR, "http,https");
    curl.Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.Set(CURLOPT_NOSIGNAL, 1L);
    // FAILONERROR turns a status of 400 or more into CURLE_HTTP_RETURNED_ERROR, which the status
    // check below reports with its number.
    curl.Set(CURLOPT_FAILONERROR, 1L);
    curl.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(fConnectTimeoutMs));
    curl.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(fTotalTimeoutMs));
    // The read time-out becomes a stall rule: the transfer ends after moving under 1 byte per
    // second for the rounded-up whole seconds; 20000 ms gives 20 s, 1500 ms gives 2 s. Zero or
    // less sets no rule.
    if (fReadTimeoutMs > 0) {
        curl.Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.Set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, (fReadTimeoutMs + 999) / 1000)));
    }
    curl.Set(CURLOPT_FOLLOWLOCATION, fFollowRedirects ? 1L : 0L);
    curl.Set(CURLOPT_MAXREDIRS, 10L);
    curl.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    if (!fUserAgent.isEmpty())
        curl.SetText(CURLOPT_USERAGENT, fUserAgent);
    if (!fCaFile.isEmpty())
        curl.SetText(CURLOPT_CAINFO, fCaFile);
    if (!fUser.isEmpty() || !fPassword.isEmpty()) {
        curl.Set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl.SetText(CURLOPT_USERNAME, fUser);
        curl.SetText(CURLOPT_PASSWORD, fPassword);
    }
    // An empty proxy also keeps libcurl from taking one from the environment.
    curl.SetText(CURLOPT_PROXY, fProxyHost);
    if (!fProxyHost.isEmpty()) {
        curl.Set(CURLOPT_PROXYPORT, static_cast<long>(fProxyPort));
        if (!fProxyUser.isEmpty() || !fProxyPassword.isEmpty()) {
            curl.Set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl.SetText(CURLOPT_PROXYUSERNAME, fProxyUser);
            curl.SetText(CURLOPT_PROXYPASSWORD, fProxyPassword);
        }
    }
    // Send the body at once rather than waiting for a "100 Continue".
    TZorvCurlList headers(curl_slist_append(nullptr, "Expect:"));
    curl.Set(CURLOPT_HTTPHEADER, headers.get());
    TReply reply;
    curl.Set(CURLOPT_WRITEFUNCTION, collectReply);
    curl.Set(CURLOPT_WRITEDATA, &reply);

    const CURLcode code = curl_easy_perform(curl.Handle);
    long status = 0;
    curl_easy_getinfo(curl.Handle, CURLINFO_RESPONSE_CODE, &status);
    // Detached before any throw below, so the handle never keeps a pointer to the header list
    // freed when this scope ends.
    curl.Set(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    // The checks run in order: size first, then a status outside 200 to 299 on a completed or
    // HTTP-failed transfer, then any other libcurl failure. A 500 reply gives
    // CURLE_HTTP_RETURNED_ERROR and a message with status 500; an unfollowed 302 gives CURLE_OK
    // and a message with status 302.
    const QString url = shownUrl(aUrl);
    // libcurl refuses an announced size above the limit before it reads the body.
    if (reply.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw EZorvHttpReplyTooLarge(
            QStringLiteral("The reply from %1 is larger than %2 bytes.").arg(url, QString::number(kMaxReplyBytes)));
    // A redirect that is not followed is no answer either.
    if ((code == CURLE_OK || code == CURLE_HTTP_RETURNED_ERROR) && (status < 200 || status >= 300))
        throw EZorvHttpError(QStringLiteral("HTTP request to %1 failed with status %2.").arg(url, QString::number(status)));
    if (code != CURLE_OK)
        throw EZorvHttpError(QStringLiteral("HTTP request to %1 failed: %2").arg(url, curl.ErrorText(code)));
    return reply.Body;
}

bool TZorvHttpClient::IsPrivateChannel(const QString& aUrl) const
{
    const TUrlParts parts = urlParts(aUrl);
    if (parts.Scheme == u"https")
        return true;
    if (parts.Scheme != u"http" || !isLoopbackHost(parts.Host))
        return false;
    // Plain http is private only to a loopback host, and only with no proxy or a loopback proxy;
    // an unreadable address has an empty scheme and already failed above.
    return fProxyHost.isEmpty() || isLoopbackHost(urlParts(fProxyHost).Host);
}

#pragma once
// The HTTP client of the library, on libcurl (through TZorvCurlEasy): a
// multipart form POST and a HEAD request, with connect, read and total
// time-outs, basic authentication, a proxy and a user agent.
//
// Settings stay until changed and apply to every later request. Only http and
// https are spoken, also across redirects; certificates are checked as
// libcurl does by default, against the system's authorities or a given
// file of them; proxies from the environment are never used. A request fails
// with EZorvHttpError when no reply arrives in time, the connection drops,
// the reply is too large, or the status is not 2xx; its message tells the
// address (without any account or query in it) and libcurl's reason or the
// status. The client is for one thread at a time; connections are kept for
// reuse.

#include "foundation/ZorvExceptions.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TZorvCurlEasy;

class EZorvHttpError : public Exception {
public:
    using Exception::Exception;
};

// A reply above TZorvHttpClient::kMaxReplyBytes: asking again would only
// fetch it again.
class EZorvHttpReplyTooLarge : public EZorvHttpError {
public:
    using EZorvHttpError::EZorvHttpError;
};

// One part of a multipart form: a field when FileName is empty, else a file.
struct TZorvFormPart {
    QString Name;
    QByteArray Data;
    QString FileName;
    QByteArray ContentType;
    // A Content-Transfer-Encoding header such as "8bit"; none when empty.
    QByteArray TransferEncoding;
};

class TZorvHttpClient {
public:
    // Replies above this size end the request.
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

    TZorvHttpClient();
    ~TZorvHttpClient();
    TZorvHttpClient(const TZorvHttpClient&) = delete;
    TZorvHttpClient& operator=(const TZorvHttpClient&) = delete;

    // Time-outs in milliseconds; 0 means none of our own. The read time-out
    // ends a transfer that moves less than a byte a second for that long
    // (whole seconds, at least one), so a long upload that keeps moving is
    // never cut off; libcurl averages the speed over a few seconds, so a
    // server that falls silent right after the request is given those too.
    void SetConnectTimeout(int aMilliseconds) { fConnectTimeoutMs = aMilliseconds; }
    void SetReadTimeout(int aMilliseconds) { fReadTimeoutMs = aMilliseconds; }
    void SetTotalTimeout(int aMilliseconds) { fTotalTimeoutMs = aMilliseconds; }
    int ConnectTimeout() const { return fConnectTimeoutMs; }
    int ReadTimeout() const { return fReadTimeoutMs; }

    void SetUserAgent(const QString& aUserAgent) { fUserAgent = aUserAgent; }
    // A PEM file of the authorities an https server's certificate must chain
    // to, in place of the system's; the system's when empty.
    void SetCaFile(const QString& aPemFile) { fCaFile = aPemFile; }
    void SetFollowRedirects(bool aFollow) { fFollowRedirects = aFollow; }
    // Basic authentication, sent with the first request, when either is not empty.
    void SetBasicAuth(const QString& aUser, const QString& aPassword);
    // No proxy when aHost is empty; basic authentication at the proxy when
    // the user or the password is not empty.
    void SetProxy(const QString& aHost, int aPort, const QString& aUser, const QString& aPassword);

    // The reply's body.
    QByteArray Post(const QString& aUrl, const std::vector<TZorvFormPart>& aParts);
    void Head(const QString& aUrl);

    // True when what is sent to aUrl cannot be read on the way: an https
    // address, or an http address that stays on this machine (a loopback
    // host: 127.0.0.0/8, ::1, localhost; reached directly or through a
    // loopback proxy).
    bool IsPrivateChannel(const QString& aUrl) const;

private:
    QByteArray Perform(const QString& aUrl);

    std::unique_ptr<TZorvCurlEasy> fCurl;
    int fConnectTimeoutMs = 0;
    int fReadTimeoutMs = 0;
    int fTotalTimeoutMs = 0;
    bool fFollowRedirects = false;
    QString fUserAgent;
    QString fCaFile;
    QString fUser;
    QString fPassword;
    QString fProxyHost;
    int fProxyPort = 0;
    QString fProxyUser;
    QString fProxyPassword;
};

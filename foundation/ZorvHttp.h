#pragma once
// Posts HTML forms to a data server. TZorvWebServerInfo collects form fields
// (permanent ones, sent with every post, and one-shot ones) and one-shot
// files, builds the address of a command under the server address, and posts
// the form as multipart/form-data over a borrowed TZorvHttpClient, up to three
// tries. The reply is appended to the caller's stream; a reply that begins
// with the error pattern counts as a failure and goes to ShowHtmlDialog.
//
// Secrets stay private: a server address without a scheme is reached over
// https, and a post that carries credentials (basic authentication at the
// server, the account set by SetUid and SetPwd, or a non-empty login field
// "user", "pwd" or "cred") is refused, sending nothing, over plain http to
// anything but this machine.

#include "foundation/ZorvHttpClient.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TStream;

class TZorvWebServerInfo {
public:
    static constexpr int kTries = 3;

    // Borrows the client and sets its connect time-out to 10 s and its read
    // time-out to 20 s.
    explicit TZorvWebServerInfo(TZorvHttpClient& aHttp);
    TZorvWebServerInfo(const TZorvWebServerInfo&) = delete;
    TZorvWebServerInfo& operator=(const TZorvWebServerInfo&) = delete;

    // The server address with its scheme (https when it names none) and a
    // trailing "/", then fn as given.
    QString BuildUrl(const QString& fn) const;
    // BuildUrl(fn) with the permanent fields as a percent-encoded query.
    QString BuildUrl2(const QString& fn) const;

    // Each appends the line key=value (or key=file name); duplicates are kept.
    void AddPermPostItem(const QString& key, const QString& value);
    void AddPostItem(const QString& key, const QString& value);
    void AddPostFile(const QString& key, const QString& fn);

    // Posts the form to BuildUrl(command). True when a reply arrived and does
    // not begin with the error pattern. The reply of the try that succeeded
    // is appended to inStream, which is left at position 0. The one-shot
    // fields and files are gone afterwards, whatever the outcome; a one-shot
    // file that cannot be read raises EFOpenError before anything is sent.
    bool DoPost(const QString& command, TStream& inStream);
    // The last DoPost sent nothing because its credentials would have gone
    // over a channel that others can read.
    bool Refused() const { return fRefused; }
    // Why the tries of the last DoPost failed, one line each in order, such
    // as "try 2 of 3: HTTP request to ... failed with status 500."; a reply
    // that begins with the error pattern adds a line. No line holds a form
    // field or an account. A reply too large to take ends the post at once.
    const QStringList& Failures() const { return fFailures; }
    // Called before each try of a post with its number, from 1 to kTries.
    void SetTryHandler(std::function<void(int aTry)> aHandler) { fTryHandler = std::move(aHandler); }

    // After every post, also a failed one, the stream goes to ShowHtmlDialog
    // as "Diagnostic:".
    bool Debug() const { return fDebug; }
    void SetDebug(bool aDebug) { fDebug = aDebug; }
    // Compared with the reply's start as UTF-8 text, case-sensitive, after a
    // byte-order mark; an empty pattern matches no reply.
    const QString& ErrorPattern() const { return fErrorPattern; }
    void SetErrorPattern(const QString& aPattern) { fErrorPattern = aPattern; }

    void SetServerURL(const QString& aUrl) { fServerURL = aUrl; }
    void SetServerUID(const QString& aUid) { fServerUID = aUid; }
    void SetServerPwd(const QString& aPwd) { fServerPwd = aPwd; }
    void SetProxyServer(const QString& aHost) { fProxyServer = aHost; }
    void SetProxyPort(int aPort) { fProxyPort = aPort; }
    void SetProxyUID(const QString& aUid) { fProxyUID = aUid; }
    void SetProxyPwd(const QString& aPwd) { fProxyPwd = aPwd; }
    void SetUid(const QString& aUid) { fUid = aUid; }
    void SetPwd(const QString& aPwd) { fPwd = aPwd; }

private:
    // The parts of the form, then the one-shot lists emptied.
    std::vector<TZorvFormPart> TakeFormParts();
    bool CarriesCredentials(const std::vector<TZorvFormPart>& aForm) const;
    bool BeginsWithErrorPattern(const QByteArray& aReply) const;

    TZorvHttpClient& fHttp;
    std::function<void(int aTry)> fTryHandler;
    QStringList fPermItems;
    QStringList fTempItems;
    QStringList fTempFileItems;
    bool fDebug = false;
    QString fErrorPattern = QStringLiteral("ERROR");
    QString fServerURL;
    QString fServerUID;
    QString fServerPwd;
    QString fProxyServer;
    int fProxyPort = 0;
    QString fProxyUID;
    QString fProxyPwd;
    QString fUid;
    QString fPwd;
    bool fRefused = false;
    QStringList fFailures;
};

#pragma once
// What the application's data post and the runtime module's upload share
// beside the protocol's rules (TZorvDataServer): a form post to a command of
// the data server on a client of its own, set up with the server's address,
// the authorities its certificate must chain to, a proxy, a user agent and
// the waits, which may tell a handler of each try (a window that cannot
// answer meanwhile shows it); and the two fallbacks when the post fails, a
// mail through an SMTP account and a text file on the user's desktop.

#include "foundation/ZorvHttp.h"
#include "foundation/ZorvHttpClient.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

struct TZorvMailAccount;

// The waits of the posts and the mail, in milliseconds; 0 means none.
struct TZorvDataServerTimeouts {
    int ConnectMs = 10000;
    // A post's try ends when the reply stalls this long.
    int ReadMs = 20000;
    // A post's try ends after this long in all.
    int PostTotalMs = 0;
    int MailTotalMs = 60000;
};

// Where the data server is and how it is reached.
struct TZorvDataServerAccess {
    // Without a scheme the server is reached over https.
    QString ServerUrl;
    // A PEM file of the authorities the server's certificate must chain to;
    // the system's when empty.
    QString CaFile;
    // No proxy when the host is empty.
    QString ProxyHost;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPwd;
    TZorvDataServerTimeouts Timeouts;
};

class TZorvDataServerPost {
public:
    enum class TOutcome {
        // A reply came that does not begin with the error pattern.
        Replied,
        // Nothing was sent: credentials would have gone over a channel that
        // others can read.
        Refused,
        // No good reply came; Failures tells why.
        Failed,
    };

    // No user agent when aUserAgent is empty. Diagnostic replies are shown
    // only while a debugger follows the process.
    TZorvDataServerPost(const TZorvDataServerAccess& anAccess, const QString& aUserAgent);

    // Hears of each try of a post: its number, from 1, and the number of
    // tries there may be.
    using TTryHandler = std::function<void(int aTry, int aTries)>;

    // Told before each try of every later post; none when empty.
    void SetTryHandler(const TTryHandler& aHandler);

    // Fields go in the order added.
    void AddField(const QString& aName, const QString& aValue) { fInfo.AddPostItem(aName, aValue); }
    // Posts the fields to aCommand under the server address; they are gone
    // afterwards. aReply is the reply read as UTF-8 when it Replied.
    TOutcome Post(const QString& aCommand, QString& aReply);
    // One line per failed try, never a field or an account.
    const QStringList& Failures() const { return fInfo.Failures(); }

private:
    TZorvHttpClient fClient;
    TZorvWebServerInfo fInfo{fClient};
};

class TZorvDataServerFallback {
public:
    TZorvDataServerFallback() = delete;

    static constexpr QStringView kMailSubject = u"Failed Remote Data Post";
    // Told to the user when a post was Refused, where the deployment has no
    // wording of its own.
    static const QString& NotPrivateText();

    // Mails aData from aSender to anAddress (subject kMailSubject, the body
    // "Manually post the following data:", two line breaks and aData);
    // raises EZorvSmtpError when the server does not take it.
    static void SendMail(const TZorvMailAccount& anAccount, const QString& aSender, const QString& anAddress,
                         const QString& aData, const TZorvDataServerTimeouts& aTimeouts);

    // <desktop folder>/<aBaseName made a valid file name>.txt
    static QString DesktopFileName(const QString& aBaseName);
    // The lines anEmailThis + " " + anAddress and an empty one (only when
    // anAddress is not empty, so that the file never names nobody),
    // aPostByHand followed by two line breaks, and aData, each ended by
    // CR LF, in UTF-8; the desktop folder is made when missing. Replaces the
    // file atomically; raises EFOpenError or EWriteError.
    static void WriteDesktopFile(const QString& aFileName, const QString& anEmailThis, const QString& anAddress,
                                 const QString& aPostByHand, const QString& aData);
};

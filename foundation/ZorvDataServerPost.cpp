/*
 * Sets up TZorvDataServerPost by copying the access settings' waits, certificate authorities and
 * user agent into its HTTP client, and the address and proxy into the TZorvWebServerInfo that
 * posts through that client. Post runs one post and maps what fInfo reports to an outcome.
 * TZorvDataServerFallback covers a failed post: it mails the data through an SMTP client under the
 * mail waits, or writes it to a text file on the desktop whose name DesktopFileName builds.
 */
#include "foundation/ZorvDataServerPost.h"

#include "foundation/ZorvApplicationAccess.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvSmtp.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"

#include <QDir>

TZorvDataServerPost::TZorvDataServerPost(const TZorvDataServerAccess& anAccess, const QString& aUserAgent)
{
    fClient.SetUserAgent(aUserAgent);
    fClient.SetConnectTimeout(anAccess.Timeouts.ConnectMs);
    fClient.SetReadTimeout(anAccess.Timeouts.ReadMs);
    fClient.SetTotalTimeout(anAccess.Timeouts.PostTotalMs);
    fClient.SetCaFile(anAccess.CaFile);
    // Diagnostic replies are switched on only while a debugger is attached.
    fInfo.SetDebug(TZorvApplicationAccess::DebuggerAttached());
    fInfo.SetServerURL(anAccess.ServerUrl);
    // Port and credentials are taken only when a proxy host is given; otherwise they are ignored.
    if (!anAccess.ProxyHost.isEmpty()) {
        fInfo.SetProxyServer(anAccess.ProxyHost);
        fInfo.SetProxyPort(anAccess.ProxyPort);
        fInfo.SetProxyUID(anAccess.ProxyUser);
        fInfo.SetProxyPwd(anAccess.ProxyPwd);
    }
}

void TZorvDataServerPost::SetTryHandler(const TTryHandler& aHandler)
{
    // An empty function clears the handler rather than being wrapped, so an empty std::function is
    // never called.
    if (!aHandler) {
        fInfo.SetTryHandler(nullptr);
        return;
    }
    // The wrapper holds its own copy of aHandler and adds the fixed count kTries to each try
    // number.
    fInfo.SetTryHandler([aHandler](int aTry) { aHandler(aTry, TZorvWebServerInfo::kTries); });
}

TZorvDataServerPost::TOutcome TZorvDataServerPost::Post(const QString& aCommand, QString& aReply)
{
    TMemoryStream reply;
    // aReply is changed only when DoPost succeeds.
    if (fInfo.DoPost(aCommand, reply)) {
        aReply = TZorvStringUtils::Utf8StreamToString(reply);
        return TOutcome::Replied;
    }
    // Refused and Failed are told apart by asking fInfo after the post has ended.
    return fInfo.Refused() ? TOutcome::Refused : TOutcome::Failed;
}

const QString& TZorvDataServerFallback::NotPrivateText()
{
    static const QString text = QStringLiteral(
        "The data server is not reached over a secure connection (https), so your user name and password were not "
        "sent.");
    return text;
}

void TZorvDataServerFallback::SendMail(const TZorvMailAccount& anAccount, const QString& aSender,
                                       const QString& anAddress, const QString& aData,
                                       const TZorvDataServerTimeouts& aTimeouts)
{
    TZorvSmtpClient smtp;
    smtp.SetConnectTimeout(aTimeouts.ConnectMs);
    smtp.SetTotalTimeout(aTimeouts.MailTotalMs);
    // The fields are sender, recipient, subject and body, in that order.
    smtp.Send(anAccount, {aSender, anAddress, kMailSubject.toString(),
                          QStringLiteral("Manually post the following data:\r\n\r\n") + aData});
}

QString TZorvDataServerFallback::DesktopFileName(const QString& aBaseName)
{
    const QString desktop = TZorvFileUtils::GetDesktopPath();
    const QString extension = QStringLiteral(".txt");
    // MakeValidFilename is given the folder and the extension; the folder is put before its result
    // and the extension after it here.
    return desktop + TZorvFileUtils::MakeValidFilename(desktop, aBaseName, extension, false) + extension;
}

void TZorvDataServerFallback::WriteDesktopFile(const QString& aFileName, const QString& anEmailThis,
                                               const QString& anAddress, const QString& aPostByHand,
                                               const QString& aData)
{
    QStringList lines;
    // The address line and its blank line are written only when there is an address.
    if (!anAddress.isEmpty())
        lines << anEmailThis + u' ' + anAddress << QString();
    // join puts CR LF between entries, so aPostByHand's own two breaks plus the joining one come
    // before aData.
    lines << aPostByHand + QStringLiteral("\r\n\r\n") << aData;
    // Creates the desktop folder first, so writing does not fail on a missing folder.
    QDir().mkpath(TZorvFileUtils::GetDesktopPath());
    TZorvStringUtils::SetTextFileContents(aFileName, lines.join(QStringLiteral("\r\n")));
}

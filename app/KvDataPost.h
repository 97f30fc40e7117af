#pragma once
// TKvDataPost: the application's side of the data server (README.md, "The
// data server"), without a window. It logs the user in with a multipart post
// to <server>/<app.guid>/login, stores the settings a login reply may carry,
// and sends the session report to <server>/<app.guid>/postsession with the
// fields user, pwd, PROJECT_GUID, TIMESTAMP, GUID_HASH, SESSION and, when the
// content names a report analysis, REPORT (its results as PDF in Base64).
// When that post fails, the report goes by mail through the deployment's
// SMTP account to "app.session_data_send_to_email_address", and when that
// fails too, into a text file on the user's desktop.
//
// It keeps the user settings "login_remember", "login_username",
// "login_password" (in protected form only), "session.reported" and
// "analysis.last_data_post", and shows its messages through TKvMessageBox.
// Posts and mail run synchronously on the calling thread; a handler the
// caller gives hears of each try of a post.
//
// Without a data server (an empty "app.dataserver.url") nothing is posted
// and nobody is asked to log in: the report goes straight to the fallbacks,
// and the user is told once where it went.
//
// Ownership: the application object is borrowed and must outlive this one.
// The report renderer is the caller's (the main window renders results
// pages); without one no report is sent.

#include "foundation/ZorvDataServerPost.h"

#include <QString>
#include <functional>
#include <memory>

class DKalvorinAnalysis;
class DKalvorinApp;
class QTemporaryFile;
struct TZorvMailAccount;

using TKvDataPostTimeouts = TZorvDataServerTimeouts;

class TKvDataPost {
public:
    // Writes the results page of the analysis as a PDF file of that name;
    // raises when it cannot.
    using TReportRenderer = std::function<void(DKalvorinAnalysis* anAnalysis, const QString& aFileName)>;

    explicit TKvDataPost(DKalvorinApp& anApp);
    ~TKvDataPost();
    TKvDataPost(const TKvDataPost&) = delete;
    TKvDataPost& operator=(const TKvDataPost&) = delete;

    using TTryHandler = TZorvDataServerPost::TTryHandler;

    void SetReportRenderer(TReportRenderer aRenderer) { fRenderReport = std::move(aRenderer); }
    void SetTryHandler(TTryHandler aHandler) { fTryHandler = std::move(aHandler); }
    // The content names a data server.
    bool HasServer();
    void SetTimeouts(const TKvDataPostTimeouts& aTimeouts) { fTimeouts = aTimeouts; }

    // "Remember me": the stored user name and password, or both cleared.
    bool LoginRemembered();
    QString RememberedUserName();
    // The empty text when none is stored or it cannot be opened.
    QString RememberedPassword();
    void RememberLogin(bool aRemember, const QString& aUserName, const QString& aPassword);

    // True when the server answered success; the settings of its reply are
    // stored. Otherwise the user is told why.
    bool Login(const QString& aUserName, const QString& aPassword);
    // True when the session report reached the data server or went by mail;
    // otherwise it is in the desktop file and the user is told so.
    bool PhoneHome(const QString& aUserName, const QString& aPassword);

    // The desktop fallback file: <desktop>/<app.title>_Data_To_Email.txt,
    // the title made a valid file name.
    QString DesktopFileName();

private:
    // Where the server is, with the proxy of the engine session and the time-outs.
    TZorvDataServerAccess ServerAccess();
    // Posts the form; on failure tells the user aFailure, or why nothing was
    // sent. The reply text when the post succeeded.
    bool Post(TZorvDataServerPost& aPost, const QString& aCommand, const QString& aFailure, QString& aReply);
    // True when the reply of aCommand says success; otherwise the user is
    // shown the reply, and the event log says the server refused.
    bool Accepted(const QString& aCommand, const QString& aReply);
    // Stores the settings of TZorvDataServer::ServerSettableKeys in one
    // write; any other key is left out, and the first of them are logged.
    void StoreReplySettings(const QString& aReply);
    // The results of the report analysis in a private temporary PDF file;
    // none when no report is configured or it could not be made.
    std::unique_ptr<QTemporaryFile> MakeReport();
    bool PostSession(const QString& aUserName, const QString& aPassword, const QString& aData,
                     std::unique_ptr<QTemporaryFile> aReport);
    bool MailSession(const QString& anAddress, const QString& aData);
    TZorvMailAccount MailAccount();
    void WriteDesktopFile(const QString& anAddress, const QString& aData);

    DKalvorinApp& fApp;
    TReportRenderer fRenderReport;
    TTryHandler fTryHandler;
    TKvDataPostTimeouts fTimeouts;
};

/*
 * Logs in to the content's data server and sends it the session data, keeping the login between
 * runs in user settings. PhoneHome leads the sending: it marks the session unreported, tries the
 * server with an optional PDF report, then tries mail to the configured address. If neither
 * succeeds, it writes a desktop file for the user to send. Each server post goes through Post,
 * which logs every failed try and shows one message, and then through Accepted, which shows a
 * refusal. Login stores only the reply settings the server may set.
 */
#include "app/KvDataPost.h"

#include "app/KvFixedFormat.h"
#include "app/KvMessageBox.h"
#include "app/uKVEng_App.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvDataServer.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvProtectedStore.h"
#include "foundation/ZorvSmtp.h"
#include "foundation/ZorvStringUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>

namespace {

// Sent as the user agent of the login post only; the session post passes none.
const QString kLoginUserAgent = QStringLiteral("KalvorinRuntimeModule");
const QString kEatenException = QStringLiteral("eaten exception");
const QString kDataServerEvent = QStringLiteral("data server");

// The user settings of this unit.
const QString kRemember = QStringLiteral("login_remember");
const QString kUserName = QStringLiteral("login_username");
const QString kPassword = QStringLiteral("login_password");
const QString kReported = QStringLiteral("session.reported");
const QString kLastDataPost = QStringLiteral("analysis.last_data_post");
const QString kMailPassword = QStringLiteral("mail.password");

// Shown when the form post refuses to send credentials over plain http; the
// content may word it in every language.
const QString kNotPrivateText = QStringLiteral("vocab.msg.dataserver_not_private");

// Said when the answers went into the desktop file because the content
// names no data server.
const QString kNoServerText = QStringLiteral("vocab.msg.nodataserver");
const QString kNoServerFallback =
    QStringLiteral("No data server is set up, so your answers were not sent. They are kept in a text file on your desktop.");

// A key of a refused reply setting is logged at most this long, and only
// the first keys are: a reply may hold millions of them, each a row.
constexpr qsizetype kLoggedKeyLength = 64;
// Example: with 15 refused keys, the first 10 are logged one by one, then a single line says 5
// more were refused.
constexpr int kLoggedRefusedKeys = 10;

// Ends the engine's progress display whatever happens.
class TProgressGuard {
public:
    TProgressGuard() = default;
    // Ending in the destructor covers early returns and exceptions alike; copying is deleted so
    // the end happens once per guard.
    ~TProgressGuard() { DSession::ProgressEnd(); }
    TProgressGuard(const TProgressGuard&) = delete;
    TProgressGuard& operator=(const TProgressGuard&) = delete;
};

}  // namespace

// Holds a reference, so the app must outlive this object.
TKvDataPost::TKvDataPost(DKalvorinApp& anApp) : fApp(anApp) {}

TKvDataPost::~TKvDataPost() = default;

// Remember me

bool TKvDataPost::LoginRemembered()
{
    // Only the exact text "1" counts; an empty or other setting means not remembered.
    return fApp.GetUserSetting(kRemember) == u"1";
}

QString TKvDataPost::RememberedUserName()
{
    return fApp.GetUserSetting(kUserName);
}

QString TKvDataPost::RememberedPassword()
{
    try {
        // A password that cannot be unprotected is logged and answered as empty, so a damaged
        // setting does not stop the caller.
        return TZorvProtectedStore::Unprotect(fApp.GetUserSetting(kPassword));
    } catch (const EProtectedStoreError&) {
        fApp.Log(kEatenException, QStringLiteral("remembered password"));
        return {};
    }
}

void TKvDataPost::RememberLogin(bool aRemember, const QString& aUserName, const QString& aPassword)
{
    fApp.SetUserSetting(kRemember, aRemember ? QStringLiteral("1") : QStringLiteral("0"));
    // Forgetting also empties the user name and password, so nothing of the old login is left.
    fApp.SetUserSetting(kUserName, aRemember ? aUserName : QString());
    QString stored;
    if (aRemember) {
        try {
            stored = TZorvProtectedStore::Protect(aPassword);
        } catch (const EProtectedStoreError&) {
            // If sealing fails, the password is stored empty rather than in plain text.
            fApp.Log(kEatenException, QStringLiteral("remembered password"));
        }
    }
    fApp.SetUserSetting(kPassword, stored);
}

// Posts

bool TKvDataPost::HasServer()
{
    // A URL made only of spaces counts as no server.
    return !TZorvStringUtils::Trim(fApp.GetAppSetting(QStringLiteral("app.dataserver.url"))).isEmpty();
}

TZorvDataServerAccess TKvDataPost::ServerAccess()
{
    TZorvDataServerAccess access;
    access.ServerUrl = fApp.GetAppSetting(QStringLiteral("app.dataserver.url"));
    access.CaFile = fApp.GetAppSetting(QStringLiteral("app.dataserver.cafile"));
    // Without gProxyUse, the proxy fields keep the defaults of TZorvDataServerAccess.
    if (DSession::gProxyUse) {
        access.ProxyHost = DSession::gProxyHost;
        access.ProxyPort = DSession::gProxyPort;
        access.ProxyUser = DSession::gProxyUser;
        access.ProxyPwd = DSession::gProxyPwd;
    }
    access.Timeouts = fTimeouts;
    return access;
}

bool TKvDataPost::Post(TZorvDataServerPost& aPost, const QString& aCommand, const QString& aFailure, QString& aReply)
{
    // The try handler is set on each post object, since every post builds a new
    // TZorvDataServerPost.
    aPost.SetTryHandler(fTryHandler);
    const TZorvDataServerPost::TOutcome outcome =
        aPost.Post(fApp.GetAppSetting(QStringLiteral("app.guid")) + aCommand, aReply);
    if (outcome == TZorvDataServerPost::TOutcome::Replied)
        return true;
    // The user sees one short message; the log tells why, try by try.
    for (const QString& failure : aPost.Failures())
        fApp.Log(kDataServerEvent, aCommand.mid(1) + QStringLiteral(", ") + failure);
    if (outcome == TZorvDataServerPost::TOutcome::Refused) {
        const QString text = fApp.GetText(kNotPrivateText);
        // The content's wording wins; an empty text means the content has none, and the built-in
        // wording is shown.
        TKvMessageBox::ShowMessage(text.isEmpty() ? TZorvDataServerFallback::NotPrivateText() : text);
    } else {
        TKvMessageBox::ShowMessage(aFailure);
    }
    return false;
}

bool TKvDataPost::Accepted(const QString& aCommand, const QString& aReply)
{
    if (TZorvDataServer::IsSuccessReply(aReply))
        return true;
    // The reply may repeat what the user typed: the log keeps none of it.
    fApp.Log(kDataServerEvent, aCommand.mid(1) + QStringLiteral(", refused by the server"));
    // The whole reply is the message the user sees.
    TKvMessageBox::ShowMessage(aReply);
    return false;
}

bool TKvDataPost::Login(const QString& aUserName, const QString& aPassword)
{
    TProgressGuard progress;
    TZorvDataServerPost post(ServerAccess(), kLoginUserAgent);
    post.AddField(QStringLiteral("user"), aUserName);
    post.AddField(QStringLiteral("pwd"), aPassword);
    DSession::Progress(1.0 / 3);
    DSession::Progress(2.0 / 3);
    QString reply;
    if (!Post(post, QStringLiteral("/login"), QStringLiteral("Login failed."), reply))
        return false;
    DSession::Progress(1);
    if (!Accepted(QStringLiteral("/login"), reply))
        return false;
    // Settings are stored only from a reply the server marked as a success.
    StoreReplySettings(reply);
    return true;
}

void TKvDataPost::StoreReplySettings(const QString& aReply)
{
    // The settings go into the user database in one write, the last of a key
    // holding, however many lines the reply repeats them on.
    QList<std::pair<QString, QString>> settings;
    qint64 refused = 0;
    TZorvDataServer::ForEachReplySetting(aReply, [&](const QString& aKey, const QString& aValue) {
        // Only keys in ServerSettableKeys are kept; the rest are counted for the log.
        if (!TZorvDataServer::ServerSettableKeys().contains(aKey)) {
            if (++refused <= kLoggedRefusedKeys)
                fApp.Log(kDataServerEvent, QStringLiteral("setting refused: ") + aKey.left(kLoggedKeyLength));
            return;
        }
        // A linear search keeps the first order and the last value: lines a=1, b=2, a=3 give
        // (a,3), (b,2).
        const auto kept = std::find_if(settings.begin(), settings.end(),
                                       [&aKey](const auto& aSetting) { return aSetting.first == aKey; });
        if (kept != settings.end())
            kept->second = aValue;
        else
            settings.append({aKey, aValue});
    });
    if (refused > kLoggedRefusedKeys)
        fApp.Log(kDataServerEvent, QStringLiteral("%1 more settings refused").arg(refused - kLoggedRefusedKeys));
    if (!settings.isEmpty())
        fApp.SetUserSettings(settings);
}

// Session data

bool TKvDataPost::PhoneHome(const QString& aUserName, const QString& aPassword)
{
    // Marked unreported before trying, so a run stopped midway leaves the session unreported.
    fApp.SetUserSetting(kReported, QStringLiteral("0"));
    const QString data = fApp.GetPhoneHomeData(true);
    bool sent = false;
    // An exception from the server or mail send is logged and counts as not sent, so the desktop
    // file is still written.
    try {
        if (HasServer())
            sent = PostSession(aUserName, aPassword, data, MakeReport());
        const QString address = fApp.GetAppSetting(QStringLiteral("app.session_data_send_to_email_address"));
        // Mail is tried only when an address is set and either the server post failed or there is
        // no server.
        if (!sent && !address.isEmpty())
            sent = MailSession(address, data);
    } catch (const std::exception&) {
        fApp.Log(kEatenException, QStringLiteral("remote data post"));
    }
    fApp.SetUserSetting(kReported, sent ? QStringLiteral("1") : QStringLiteral("0"));
    if (sent) {
        fApp.SetUserSettingAsDateTime(kLastDataPost, QDateTime::currentDateTime());
        return true;
    }
    // The address goes to the desktop file as it is, and is empty when none is set.
    WriteDesktopFile(fApp.GetAppSetting(QStringLiteral("app.session_data_send_to_email_address")), data);
    return false;
}

std::unique_ptr<QTemporaryFile> TKvDataPost::MakeReport()
{
    const QString setting = fApp.GetAppSetting(QStringLiteral("app.phonehomereport"));
    // There is no report without the setting or without a renderer; the post then goes without
    // one.
    if (setting.isEmpty() || !fRenderReport)
        return {};
    TZorvMemIniFile ini;
    ini.SetAsString(setting);
    // The analysis id is the key "analysis" of section "source" in the setting's INI text.
    const QString analysisId = TZorvStringUtils::Trim(ini.ReadString(QStringLiteral("source"), QStringLiteral("analysis"), {}));
    if (analysisId.isEmpty())
        return {};
    // A unique name that only this user may read, named by the time as the
    // fixed format writes it, digits only.
    QString stamp = TKvFixedFormat::DateTimeText(QDateTime::currentDateTime());
    stamp.remove(u' ').remove(u':').remove(u'.');
    // QTemporaryFile replaces XXXXXX with characters that make the name unique.
    auto report = std::make_unique<QTemporaryFile>(QDir::tempPath() + u'/' + stamp + QStringLiteral("_XXXXXX.pdf"));
    if (!report->open())
        return {};
    // Closed again so the renderer can write to the path by name; the object keeps the file until
    // it is destroyed.
    report->close();
    try {
        fRenderReport(fApp.GetAnalysis(analysisId), report->fileName());
    } catch (const std::exception&) {
        fApp.Log(kEatenException, QStringLiteral("remote data post report"));
        // On a render failure, the temporary file goes away with report, and the post is sent
        // without a report.
        return {};
    }
    return report;
}

bool TKvDataPost::PostSession(const QString& aUserName, const QString& aPassword, const QString& aData,
                              std::unique_ptr<QTemporaryFile> aReport)
{
    TZorvDataServerPost post(ServerAccess(), QString());
    const QString guid = fApp.GetAppSetting(QStringLiteral("app.guid"));
    const QString timeStamp =
        TZorvDataServer::TimeStamp(QDateTime::currentDateTimeUtc(), TFormatSettings::User().TimeSeparator);
    post.AddField(QStringLiteral("user"), aUserName);
    post.AddField(QStringLiteral("pwd"), aPassword);
    post.AddField(QStringLiteral("PROJECT_GUID"), guid);
    post.AddField(QStringLiteral("TIMESTAMP"), timeStamp);
    post.AddField(QStringLiteral("GUID_HASH"), TZorvDataServer::GuidHash(guid, timeStamp));
    post.AddField(QStringLiteral("SESSION"), aData);
    if (aReport) {
        QFile file(aReport->fileName());
        // An unreadable or empty report adds no REPORT field.
        const QByteArray pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        aReport.reset();  // removes the file before anything is sent
        if (!pdf.isEmpty())
            post.AddField(QStringLiteral("REPORT"), QString::fromLatin1(pdf.toBase64()));
    }
    QString reply;
    // Counts as sent only when the post replied and the server accepted it.
    return Post(post, QStringLiteral("/postsession"), QStringLiteral("Post Failed"), reply) &&
           Accepted(QStringLiteral("/postsession"), reply);
}

// Fallbacks

TZorvMailAccount TKvDataPost::MailAccount()
{
    TZorvMailAccount account;
    account.SetServer(fApp.GetAppSetting(QStringLiteral("app.mail.host")));
    account.User = fApp.GetAppSetting(QStringLiteral("app.mail.user"));
    account.CaFile = fApp.GetAppSetting(QStringLiteral("app.mail.cafile"));
    // A password provisioned in plain text is sealed the first time it is used.
    const QString stored = fApp.GetUserSetting(kMailPassword);
    account.Password = TZorvProtectedStore::Unprotect(stored);
    // Only a non-empty setting that is not yet protected is written back, sealed; a sealed or
    // empty setting is left as it is.
    if (!stored.isEmpty() && !TZorvProtectedStore::IsProtected(stored))
        fApp.SetUserSetting(kMailPassword, TZorvProtectedStore::Protect(account.Password));
    return account;
}

bool TKvDataPost::MailSession(const QString& anAddress, const QString& aData)
{
    try {
        TZorvDataServerFallback::SendMail(MailAccount(), fApp.GetAppSetting(QStringLiteral("app.mail.sender")),
                                          anAddress, aData, fTimeouts);
        // Any std::exception from sending counts as not sent.
        return true;
    } catch (const std::exception&) {
        fApp.Log(kEatenException, QStringLiteral("quicksend failed remote data post"));
        return false;
    }
}

QString TKvDataPost::DesktopFileName()
{
    // The name is built from the app.title setting with "_Data_To_Email" after it.
    return TZorvDataServerFallback::DesktopFileName(fApp.GetAppSetting(QStringLiteral("app.title")) +
                                                    QStringLiteral("_Data_To_Email"));
}

void TKvDataPost::WriteDesktopFile(const QString& anAddress, const QString& aData)
{
    try {
        TZorvDataServerFallback::WriteDesktopFile(
            DesktopFileName(), fApp.GetText(QStringLiteral("vocab.msg.emailthisdocument")), anAddress,
            fApp.GetText(QStringLiteral("vocab.msg.manuallypostdata")), aData);
    } catch (const Exception& e) {
        // A failed write shows its own message instead of the messages below.
        fApp.Log(kEatenException, QStringLiteral("desktop data file"));
        TKvMessageBox::ShowMessage(e.Message());
        return;
    }
    // With a server set up, the datanotsent text is shown; without one, the content's
    // kNoServerText or its built-in fallback is shown.
    if (HasServer()) {
        TKvMessageBox::ShowMessage(fApp.GetText(QStringLiteral("vocab.msg.datanotsent_emailfile")));
        return;
    }
    const QString noServer = fApp.GetText(kNoServerText);
    TKvMessageBox::ShowMessage(noServer.isEmpty() ? kNoServerFallback : noServer);
}

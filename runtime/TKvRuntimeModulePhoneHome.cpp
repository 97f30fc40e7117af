// Login at the data server and the upload of a finished session's data
// (README.md, "The data server", and the runtime module's variant there),
// with the fallbacks of a mail and of a text file on the desktop. The posts,
// the mail and the file are the foundation's, shared with the application's
// data post; what differs here is where the settings come from, the order of
// the fields, and that messages go through TZorvDialogs.

#include "engine/uKVEng_Session.h"
#include "foundation/ZorvApplicationAccess.h"
#include "foundation/ZorvDataServer.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvInternetUtils.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvProtectedStore.h"
#include "foundation/ZorvSmtp.h"
#include "foundation/ZorvStringUtils.h"
#include "runtime/TKvRuntimeModule.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <iterator>

namespace {

// Name of the session's main section; GetPhoneHomeData reads its values first and writes them
// under the "[.]" header.
const QString kDot = QStringLiteral(".");
// User agent of the login post only; PostSession passes an empty one.
const QString kLoginUserAgent = QStringLiteral("KalvorinRuntimeModule");
// Written instead of the value of each saved session variable whose name IsSecretVariable accepts,
// both in the data sent and in the debug data.
const QString kMask = QStringLiteral("******");
// The answer of a confirmation that lets the send go on.
constexpr quint8 kGoOn = 3;
// Passed to TZorvDialogs::Confirm as the buttons to offer; only the answer kGoOn leads on to
// PhoneHome.
constexpr quint16 kAskButtons = 24;
// The keys of "." about the page and the send, which the data sent leaves out.
constexpr QStringView kUnsentKeys[] = {u"session_reported", u"session_update_time", u"session_completed",
                                       u"session_onpage"};

// Shows the engine's progress display while it lives.
class TProgressDisplay {
public:
    // Starting in the constructor and ending in the destructor keeps ProgressStart and ProgressEnd
    // paired on every return from Login, including the early ones and a throw.
    explicit TProgressDisplay(const QString& aText) { DSession::ProgressStart(aText); }
    ~TProgressDisplay() { DSession::ProgressEnd(); }
    TProgressDisplay(const TProgressDisplay&) = delete;
    TProgressDisplay& operator=(const TProgressDisplay&) = delete;
};

// Marks a send as running while it lives.
class TSending {
public:
    // Binds to the module's fIsPhoningHome; clearing it in the destructor lets MaybePhoneHome send
    // again once PhoneHome has left, however it leaves.
    explicit TSending(bool& aFlag) : fFlag(aFlag) { fFlag = true; }
    ~TSending() { fFlag = false; }
    TSending(const TSending&) = delete;
    TSending& operator=(const TSending&) = delete;

private:
    bool& fFlag;
};

// Connection settings for both posts: the URL given, the CA file and timeouts of the deployment,
// and the session's proxy fields, which are copied only while gProxyUse is on.
TZorvDataServerAccess serverAccess(const QString& aServerUrl)
{
    TZorvDataServerAccess access;
    access.ServerUrl = aServerUrl;
    access.CaFile = TKvRuntimeModule::Deployment().DataServerCaFile;
    if (DSession::gProxyUse) {
        access.ProxyHost = DSession::gProxyHost;
        access.ProxyPort = DSession::gProxyPort;
        access.ProxyUser = DSession::gProxyUser;
        access.ProxyPwd = DSession::gProxyPwd;
    }
    access.Timeouts = TKvRuntimeModule::Deployment().Timeouts;
    return access;
}

// Posts the form; when no reply came, warns why. The reply when one came.
bool postTo(TZorvDataServerPost& aPost, const QString& aCommand, QString& aReply)
{
    // Replied is the only outcome that returns true; Refused has its own warning, and every other
    // outcome gets the generic post-failed warning, so callers only need the bool.
    switch (aPost.Post(aCommand, aReply)) {
    case TZorvDataServerPost::TOutcome::Replied:
        return true;
    case TZorvDataServerPost::TOutcome::Refused: {
        const QString key = QStringLiteral("msgDataServerNotPrivate");
        const QString text = t::GetTranslation(key);
        // A translation equal to its key counts as missing, and the foundation's own not-private
        // text is shown instead.
        TZorvDialogs::Warn(text == key ? TZorvDataServerFallback::NotPrivateText() : text);
        return false;
    }
    default:
        TZorvDialogs::Warn(t::GetTranslation(QStringLiteral("msgPostFailed")));
        return false;
    }
}

// Mails from the deployment's account, with its stored password unprotected first; any
// std::exception on the way, Unprotect's included, makes it return false rather than throw.
bool mailSession(const QString& anAddress, const QString& aData)
{
    const TKvRuntimeDeployment& deployment = TKvRuntimeModule::Deployment();
    try {
        TZorvMailAccount account;
        account.SetServer(deployment.MailHost);
        account.User = deployment.MailUser;
        account.Password = TZorvProtectedStore::Unprotect(deployment.MailPassword);
        account.CaFile = deployment.MailCaFile;
        TZorvDataServerFallback::SendMail(account, deployment.MailUser, anAddress, aData, deployment.Timeouts);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// One deployment shared by every module; Login, PostSession and the mail read it through
// Deployment(), so SetDeployment has to come before them.
TKvRuntimeDeployment TKvRuntimeModule::gDeployment;

void TKvRuntimeModule::SetDeployment(const TKvRuntimeDeployment& aDeployment)
{
    gDeployment = aDeployment;
}

const TKvRuntimeDeployment& TKvRuntimeModule::Deployment()
{
    return gDeployment;
}

bool TKvRuntimeModule::Login(const QString& userID, const QString& userPwd)
{
    const TProgressDisplay progress(t::GetTranslation(QStringLiteral("msgLoggingIn")));
    TZorvDataServerPost post(serverAccess(fPropPhoneHomeUrl.Value()), kLoginUserAgent);
    post.AddField(QStringLiteral("user"), userID);
    post.AddField(QStringLiteral("pwd"), userPwd);
    DSession::Progress(1.0 / 3);
    DSession::Progress(2.0 / 3);
    QString reply;
    // The command is the project GUID followed by "/login"; postTo has already warned on failure,
    // so Login only returns false.
    if (!postTo(post, fPropProjectGuid.Value() + QStringLiteral("/login"), reply))
        return false;
    DSession::Progress(1);
    // A reply that is not a success reply is itself shown as the error text.
    if (!TZorvDataServer::IsSuccessReply(reply)) {
        TZorvDialogs::ShowError(reply);
        return false;
    }
    // Only names found in ServerSettableKeys become session variables; any other setting in the
    // reply is dropped.
    TZorvDataServer::ForEachReplySetting(reply, [this](const QString& aName, const QString& aValue) {
        if (TZorvDataServer::ServerSettableKeys().contains(aName))
            SetSessionVariableAsString(aName, aValue);
    });
    return true;
}

void TKvRuntimeModule::MaybePhoneHome()
{
    // Nothing is sent before session_completed is true, during a running send, without a current
    // section, or on a data section.
    if (!fSession || fIsPhoningHome || !fCurrSection || fCurrSection->StreamType() == rstData ||
        !fSession->ReadBool(kDot, QStringLiteral("session_completed"), false))
        return;
    // Data equal to what the last attempt took means nothing changed since then, so it is not
    // offered again, even when that attempt failed.
    if (GetPhoneHomeData(true) == fPhoneHomeData)
        return;
    // Only the low byte of the action property counts; 0 turns sending off, as do an empty URL and
    // no internet connection.
    const int action = fPropPhoneHomeAction.AsInteger() & 0xFF;
    if (action == 0 || fPropPhoneHomeUrl.Value().isEmpty() || !TZorvInternetUtils::HasInternetConnection())
        return;
    // Outside dev mode, any action other than 1 sends without asking; in dev mode, and for action
    // 1, the user is asked first.
    if (!DevMode() && action != 1) {
        PhoneHome(true);
        return;
    }
    // The question names the tag's text; with no tag it names the URL, and with a tag whose text
    // is empty it names the tag itself.
    const QString tag = fPropPhoneHomeDestination.Value();
    QString destination = tag.isEmpty() ? QString() : GetTagText(tag);
    if (destination.isEmpty())
        destination = tag.isEmpty() ? fPropPhoneHomeUrl.Value() : tag;
    if (TZorvDialogs::Confirm(t::FormattedTranslation(QStringLiteral("msgSendSessionDataToX"), {destination}),
                              kAskButtons) == kGoOn)
        PhoneHome(false);
}

bool TKvRuntimeModule::PhoneHome(bool)
{
    // The flag stays set until the return, so calls to MaybePhoneHome in between do nothing.
    const TSending sending(fIsPhoningHome);
    if (fSession) {
        // Saving as unreported before trying leaves the stored session unreported if the send
        // never gets to finish.
        fSession->WriteBool(kDot, QStringLiteral("session_reported"), false);
        SaveSession();
    }
    // Kept before the attempt so that MaybePhoneHome compares against it whether or not the send
    // works; GetPhoneHomeData(true) leaves session_reported out, so the flag writes here do not
    // change it.
    fPhoneHomeData = GetPhoneHomeData(true);
    bool posted = false;
    bool sent = false;
    try {
        posted = PostSession(fPhoneHomeData);
        sent = posted;
        // Mail is tried only when the post failed and an address is set, and a throw from either
        // way ends the attempt as not sent.
        if (!sent && !fPropPhoneHomeEmail.Value().isEmpty())
            sent = mailSession(fPropPhoneHomeEmail.Value(), fPhoneHomeData);
    } catch (const std::exception&) {
        // The attempt ends as not sent; the desktop file keeps the data.
    }
    if (fSession) {
        fSession->WriteBool(kDot, QStringLiteral("session_reported"), sent);
        SaveSession();
    }
    // Whatever neither the post nor the mail delivered goes to the desktop file.
    if (!sent)
        WriteDesktopFile(fPhoneHomeData);
    // The result reports the post alone: data delivered by mail still returns false.
    return posted;
}

bool TKvRuntimeModule::PostSession(const QString& aData)
{
    TZorvDataServerPost post(serverAccess(fPropPhoneHomeUrl.Value()), QString());
    const QString guid = fPropProjectGuid.Value();
    // GUID_HASH is computed from the GUID and this UTC time stamp, both of which also go into the
    // form as fields of their own.
    const QString timeStamp =
        TZorvDataServer::TimeStamp(QDateTime::currentDateTimeUtc(), TFormatSettings::User().TimeSeparator);
    const QString check = TZorvDataServer::GuidHash(guid, timeStamp);
    post.AddField(QStringLiteral("PROJECT_GUID"), guid);
    post.AddField(QStringLiteral("TIMESTAMP"), timeStamp);
    post.AddField(QStringLiteral("user"), GetSessionVariableAsString(QStringLiteral("user_id")));
    post.AddField(QStringLiteral("pwd"), GetSessionVariableAsString(QStringLiteral("user_pwd")));
    post.AddField(QStringLiteral("cred"), fCred);
    post.AddField(QStringLiteral("GUID_HASH"), check);
    post.AddField(QStringLiteral("SESSION"), aData);
    QString reply;
    if (!postTo(post, guid + QStringLiteral("/postsession"), reply))
        return false;
    // A reply that is not a success reply is shown as the error, and the caller then tries the
    // mail.
    if (TZorvDataServer::IsSuccessReply(reply))
        return true;
    TZorvDialogs::ShowError(reply);
    return false;
}

void TKvRuntimeModule::WriteDesktopFile(const QString& aData)
{
    // The base name is the application title and the translated caption joined by "_".
    const QString fileName = TZorvDataServerFallback::DesktopFileName(
        TZorvApplicationAccess::AppTitle() + u'_' + t::GetTranslation(QStringLiteral("strData_To_Email")));
    try {
        // The file holds the translated heading, the mail address, the translated instructions and
        // the data.
        TZorvDataServerFallback::WriteDesktopFile(fileName, t::GetTranslation(QStringLiteral("strEmailDocumentTo")),
                                                  fPropPhoneHomeEmail.Value(),
                                                  t::GetTranslation(QStringLiteral("strManuallyPostFollowingData")),
                                                  aData);
    } catch (const Exception& anError) {
        // A failed write shows only its own error, not the not-sent notice.
        TZorvDialogs::ShowError(anError.Message());
        return;
    }
    // Shown as an error even when the file was written, since reaching here means the data was
    // neither posted nor mailed.
    TZorvDialogs::ShowError(t::GetTranslation(QStringLiteral("msgDataNotSentEmailSavedFile")));
}

QString TKvRuntimeModule::GetPhoneHomeData(bool ignoreMissingData)
{
    if (!fSession)
        return QString();
    UpdateSession();
    QStringList lines;
    fSession->ReadSectionValues(kDot, lines);
    // The saved variables that hold secrets, by the keys of their values.
    const QString nameKey = QStringLiteral("session_variable_name");
    // First pass: for "session_variable_name3=user_pwd", whose decoded value is a secret name, k
    // is "3" and "session_variable_value3" is collected, so the second pass masks that value.
    QSet<QString> secretKeys;
    for (const QString& line : std::as_const(lines)) {
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(nameKey) && equals > 0 &&
            IsSecretVariable(TZorvMemIniFile::Decoded(line.mid(equals + 1)))) {
            const QString k = line.mid(nameKey.size(), equals - nameKey.size());
            secretKeys.insert(QStringLiteral("session_variable_value") + k);
        }
    }
    QStringList data{QStringLiteral("[.]")};
    for (const QString& line : std::as_const(lines)) {
        const qsizetype equals = line.indexOf(u'=');
        // Lines without "=" and every session_history_ line are dropped in both modes.
        if (equals < 0 || line.contains(QLatin1StringView("session_history_")))
            continue;
        const QString key = line.left(equals);
        const bool unsent = std::find(std::cbegin(kUnsentKeys), std::cend(kUnsentKeys), key) != std::cend(kUnsentKeys);
        // Only the send leaves the page and report keys out; the debug data keeps them.
        if (ignoreMissingData && unsent)
            continue;
        // Other lines go out unchanged, still in the encoded text form that ReadSectionValues
        // returned.
        data << (secretKeys.contains(key) ? key + u'=' + kMask : line);
    }
    QStringList sections;
    fSession->ReadSections(sections);
    for (const QString& section : std::as_const(sections)) {
        if (section == kDot)
            continue;
        // The lines read stay in the text form; what is taken out goes back into it.
        const QString header = u'[' + TZorvMemIniFile::EncodedSectionName(section) + u']';
        // For the debug data each section is copied whole, its raw lines appended straight after
        // its header.
        if (!ignoreMissingData) {
            data << header;
            fSession->ReadSectionValues(section, data);
            continue;
        }
        // For the send, a section goes out only with a value that is not blank after trimming, and
        // then only as its id and that trimmed value, both encoded again.
        const QString value = TZorvStringUtils::Trim(fSession->ReadString(section, QStringLiteral("value"), QString()));
        if (value.isEmpty())
            continue;
        data << header;
        data << QStringLiteral("id=") +
                    TZorvMemIniFile::EncodedValue(fSession->ReadString(section, QStringLiteral("id"), QString()));
        data << QStringLiteral("value=") + TZorvMemIniFile::EncodedValue(value);
    }
    // Lines are joined with CRLF, with no line break after the last one.
    return data.join(QStringLiteral("\r\n"));
}

QString TKvRuntimeModule::GetDebugData()
{
    // Debug data keeps the page and report keys and every section in full, while history lines are
    // still dropped and secrets still masked.
    return GetPhoneHomeData(false);
}

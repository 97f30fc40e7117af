// Login and session upload against real peers on 127.0.0.1: the scripted
// HTTP server (multipart bodies read by Python's email package), aiosmtpd
// for the fallback mail, the desktop file in the test's own home, and the
// conditions under which a finished session is offered or sent.

#include "foundation/ZorvApplicationAccess.h"
#include "foundation/ZorvDataServerPost.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvInternetUtils.h"
#include "foundation/ZorvProtectedStore.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "tests/runtime/ScriptTest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackSmtpServer.h"
#include "tests/support/Oracle.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>
#include <optional>

namespace {

const QString kGuid = QStringLiteral("{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}");
const QString kAddress = QStringLiteral("office@example.org");

QString partText(const QJsonObject& aRequest, const QString& aName)
{
    return QString::fromUtf8(FormPartData(aRequest, aName));
}

// Counts the recorded requests that are POSTs to a path ending in aCommand. Each match adds the
// bool as 1, so one server can log pings and logins without them counting as uploads. For example,
// [GET /ping, POST /x/postsession] with "/postsession" gives 1.
int posts(const QJsonArray& someRequests, const QString& aCommand)
{
    int count = 0;
    for (const QJsonValue& request : someRequests)
        count += request[u"method"].toString() == u"POST" && request[u"path"].toString().endsWith(aCommand);
    return count;
}

class RuntimePhoneHome : public TScriptTest {
protected:
    // The English texts give messages and the desktop file fixed wording to compare against. The
    // session is created after the project guid is set, and the session data later starts with
    // project_guid=kGuid.
    void SetUp() override
    {
        TScriptTest::SetUp();
        // The %s in msgSendSessionDataToX takes the destination, so the offer tests expect "Send
        // your answers to the survey office?".
        AddEnglishTexts({
            {"msgPostFailed", "The post failed."},
            {"msgDataNotSentEmailSavedFile", "Your data is in a file on the desktop."},
            {"strEmailDocumentTo", "Please mail this file to"},
            {"strManuallyPostFollowingData", "Post this by hand:"},
            {"strData_To_Email", "Data to mail"},
            {"msgSendSessionDataToX", "Send your answers to %s?"},
        });
        module->propProjectGuid().SetValue(kGuid);
        module->CreateSession();
        TKvRuntimeDeployment deployment;
        deployment.Timeouts = {2000, 1000, 1000, 15000};
        TKvRuntimeModule::SetDeployment(deployment);
    }
    // The deployment and the connectivity endpoint are set through static calls, so they outlive
    // the fixture. They are reset here so that one test's loopback ports do not reach the next
    // test.
    void TearDown() override
    {
        TKvRuntimeModule::SetDeployment({});
        TZorvInternetUtils::SetConnectivityEndpoint(TZorvInternetUtils::kDefaultEndpoint);
        TScriptTest::TearDown();
    }
    // The name joins the application title with the strData_To_Email text added in SetUp. The file
    // lies under the test's own HOME folder, never the real desktop.
    QString DesktopFile() const
    {
        return folders.Folder("HOME") + "/Desktop/" + TZorvApplicationAccess::AppTitle() + "_Data to mail.txt";
    }
    QString DesktopText() const
    {
        QFile file(DesktopFile());
        // A file that cannot be opened yields "(no file)" instead of an empty string, so a missing
        // file shows up plainly in a failed comparison.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(no file)");
    }
    // Reads the flag from the root section "." of the session and counts it as false when it is
    // absent.
    bool Reported() const { return module->Session()->ReadBool(".", "session_reported", false); }
    // The session data without the time it was written, which changes.
    static QString Timeless(const QString& aText)
    {
        // The pattern stops before CR or LF, so the line structure survives. For example,
        // "session_update_time=12:00\r\nx" becomes "session_update_time=\r\nx".
        return QString(aText).replace(QRegularExpression("session_update_time=[^\r\n]*"), "session_update_time=");
    }
};

TEST_F(RuntimePhoneHome, ALoginReplySetsOnlyTheListedVariables)
{
    // reply is the server's scripted "status:body" text, and tries is how many requests it
    // records. A 500 is tried three times, but a 200 carrying a refusal is tried once. The first
    // case keeps only dataserver.* lines and splits at the first '=', so the message stays "a=b".
    // "=x", "note", role and user_pwd set nothing. A body that merely contains "success" still
    // fails.
    const struct {
        const char* reply;
        bool success;
        QStringList messages;
        int tries;
    } cases[] = {
        {"200:success\r\ndataserver.user_name=Ann\r\n=x\r\nrole=admin\r\nuser_pwd=p\r\nnote\r\ndataserver.message=a=b",
         true, {}, 1},
        {"200:unsuccessful\r\ndataserver.user_name=Ann", false, {"error: unsuccessful\r\ndataserver.user_name=Ann"}, 1},
        {"200:Your login success is pending", false, {"error: Your login success is pending"}, 1},
        {"200:ERROR no such user", false, {"warning: The post failed."}, 1},
        {"500:down", false, {"warning: The post failed."}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each case gets a fresh server, so Requests() holds only this case's traffic.
        TLoopbackHttpServer server({QString::fromUtf8(c.reply)});
        module->propPhoneHomeUrl().SetValue(server.Url("api"));
        // Without clearing, a user name from the first case would break the empty expectation in
        // the later cases.
        module->ClearSessionVariables();
        messages.clear();
        // The form of a page without a question logs in with its fields.
        EXPECT_EQ(module->ProcessFormPost({"action=login", "user_id=\u00e4nne", "user_pwd=s3cret"}), c.success);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(Text("dataserver.user_name"), c.success ? "Ann" : "");
        EXPECT_EQ(Text("dataserver.message"), c.success ? "a=b" : "");
        // The empty name checks that the "=x" line did not create a variable with no name.
        for (const char* refused : {"role", "user_pwd", "note", ""})
            EXPECT_FALSE(module->GetSessionVariableExists(QString::fromLatin1(refused))) << refused;

        const QJsonArray requests = server.Requests();
        // ASSERT rather than EXPECT, because requests[0] is indexed next.
        ASSERT_EQ(requests.size(), c.tries);
        const QJsonObject request = requests[0].toObject();
        // The login path is the URL's path, then the project guid, then "/login". The session post
        // below goes to /<guid>/postsession and sends no user-agent header.
        EXPECT_EQ(request[u"path"].toString(), "/api/" + kGuid + "/login");
        EXPECT_EQ(request[u"headers"][u"user-agent"].toString(), "KalvorinRuntimeModule");
        // Only the two credential parts are sent, in this order, with the non-ASCII user id
        // arriving intact as UTF-8.
        EXPECT_EQ(FormPartNames(request), QStringList({"user", "pwd"}));
        EXPECT_EQ(partText(request, "user"), "\u00e4nne");
        EXPECT_EQ(partText(request, "pwd"), "s3cret");
    }
}

TEST_F(RuntimePhoneHome, CredentialsGoOverHttpsByDefaultAndNeverOverPlainHttpToAnotherMachine)
{
    // "--tls" makes the loopback server speak HTTPS. Its certificate file is then given as the
    // data server CA so the connection can be verified.
    TLoopbackHttpServer server({"--tls", "200:success"});
    TKvRuntimeDeployment deployment = TKvRuntimeModule::Deployment();
    deployment.DataServerCaFile = server.CertificateFile();
    TKvRuntimeModule::SetDeployment(deployment);
    // The URL has no scheme. The request still reaches the TLS server, so a schemeless address is
    // taken as HTTPS.
    module->propPhoneHomeUrl().SetValue(QStringLiteral("127.0.0.1:%1/api").arg(server.Port()));
    EXPECT_TRUE(module->Login("ann", "pw"));
    EXPECT_EQ(server.Requests().size(), 1);

    module->propPhoneHomeUrl().SetValue("http://data.example.invalid/api");
    messages.clear();
    EXPECT_FALSE(module->Login("ann", "pw"));
    EXPECT_EQ(messages, QStringList({"warning: " + TZorvDataServerFallback::NotPrivateText()}));
    messages.clear();
    // With a password in the session, the upload is refused the same way, and the data ends up in
    // the desktop file.
    module->SetSessionVariableAsString("user_pwd", "pw");
    EXPECT_FALSE(module->PhoneHome(true));
    EXPECT_EQ(messages, QStringList({"warning: " + TZorvDataServerFallback::NotPrivateText(),
                                     "error: Your data is in a file on the desktop."}));
}

TEST_F(RuntimePhoneHome, TheSessionPostSendsItsFieldsInOrderAndTheAnsweredItemsOnly)
{
    // A '.' time separator in the user's format settings must show up in TIMESTAMP, which the
    // pattern below checks.
    const TFormatSettings saved = TFormatSettings::User();
    TFormatSettings dotTime = saved;
    dotTime.TimeSeparator = u'.';
    TFormatSettings::SetUser(dotTime);
    TLoopbackHttpServer server({"200:success\r\nthanks"});
    module->propPhoneHomeUrl().SetValue(server.Url());
    module->SetSessionVariableAsString("user_id", "ann");
    module->SetSessionVariableAsString("user_pwd", "pw");
    module->SetSessionVariableAsString("_note", "hello");
    module->SetSessionVariableAsString("_pin_pwd", "1234");
    module->SetCred("token-7");
    Answer(sample.score, 55);

    EXPECT_TRUE(module->PhoneHome(true));
    // The settings are restored before any ASSERT that could leave the test early.
    TFormatSettings::SetUser(saved);
    EXPECT_EQ(messages, QStringList());
    EXPECT_TRUE(Reported());
    EXPECT_FALSE(QFile::exists(DesktopFile()));

    const QJsonArray requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(request[u"path"].toString(), "/" + kGuid + "/postsession");
    EXPECT_FALSE(request[u"headers"].toObject().contains("user-agent"));
    EXPECT_EQ(FormPartNames(request),
              QStringList({"PROJECT_GUID", "TIMESTAMP", "user", "pwd", "cred", "GUID_HASH", "SESSION"}));
    EXPECT_EQ(partText(request, "PROJECT_GUID"), kGuid);
    EXPECT_EQ(partText(request, "user"), "ann");
    EXPECT_EQ(partText(request, "pwd"), "pw");
    EXPECT_EQ(partText(request, "cred"), "token-7");
    const QString timeStamp = partText(request, "TIMESTAMP");
    ASSERT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d$").match(timeStamp).hasMatch())
        << timeStamp.toStdString();
    const QDateTime sentAt = QDateTime::fromString(timeStamp, "yyyy-MM-dd HH.mm.ss");
    // The stamp is read as UTC and must lie within a minute of the current UTC time.
    EXPECT_LE(std::abs(QDateTime(sentAt.date(), sentAt.time(), Qt::UTC).secsTo(QDateTime::currentDateTimeUtc())), 60);
    // An independent script recomputes GUID_HASH from the guid and the sent timestamp.
    const TOracleResult hash = RunOracle("guid_hash.py", {kGuid, timeStamp});
    EXPECT_EQ(partText(request, "GUID_HASH"), hash.output.trimmed()) << "recomputed as the server does";

    const QString id = QString::number(sample.score->GetID());
    // session_lang appears only when a language is set. Of the session variables, only the names
    // starting with '_' are sent; user_id and user_pwd go as the user and pwd parts instead.
    // _pin_pwd is masked as ******.
    QStringList expected{"[.]", "project_guid=" + kGuid};
    if (!module->GetCurrentLanguage().isEmpty())
        expected << "session_lang=" + module->GetCurrentLanguage();
    expected << "session_variable_name0=_note"
             << "session_variable_value0=hello"
             << "session_variable_name1=_pin_pwd"
             << "session_variable_value1=******"
             << "session_variable_count=2"
             << "[score]"
             << "id=" + id << "value=55";
    EXPECT_EQ(partText(request, "SESSION").split("\r\n"), expected);
    // The session file on disk lacks "1234", yet Text() still returns it. So the secret is stored
    // sealed and unsealed on reading.
    QFile session(module->SessionFilename());
    ASSERT_TRUE(session.open(QIODevice::ReadOnly));
    EXPECT_FALSE(session.readAll().contains("1234")) << "the secret is kept sealed";
    EXPECT_EQ(Text("_pin_pwd"), "1234");
}

TEST_F(RuntimePhoneHome, AFailedPostGoesByMailOverStartTlsWithTheSealedPassword)
{
    TLoopbackHttpServer server({"500:down"});
    // true makes the SMTP server offer STARTTLS and require these credentials. The desktop-file
    // test passes false to get a server without STARTTLS.
    TLoopbackSmtpServer smtp(true, "mailer@example.org", "secret");
    TKvRuntimeDeployment deployment = TKvRuntimeModule::Deployment();
    // The surrounding spaces check that the mail host is trimmed before use.
    deployment.MailHost = QStringLiteral(" 127.0.0.1:%1 ").arg(smtp.Port());
    deployment.MailUser = "mailer@example.org";
    // The deployment holds the password only in protected form, and the mail login still succeeds
    // with it.
    deployment.MailPassword = TZorvProtectedStore::Protect("secret");
    deployment.MailCaFile = smtp.CertificateFile();
    TKvRuntimeModule::SetDeployment(deployment);
    module->propPhoneHomeUrl().SetValue(server.Url());
    module->propPhoneHomeEmail().SetValue(kAddress);

    EXPECT_FALSE(module->PhoneHome(true)) << "the server did not take it";
    EXPECT_TRUE(Reported()) << "the mail did";
    EXPECT_EQ(messages, QStringList({"warning: The post failed."}));
    const QJsonArray mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject mail = mails[0].toObject();
    EXPECT_TRUE(mail[u"tls"].toBool());
    EXPECT_EQ(mail[u"mail_from"].toString(), "mailer@example.org");
    EXPECT_EQ(mail[u"rcpt_tos"].toArray(), QJsonArray{kAddress});
    EXPECT_EQ(mail[u"subject"].toString(), "Failed Remote Data Post");
    EXPECT_EQ(mail[u"content_type"].toString(), "text/plain");
    EXPECT_EQ(mail[u"charset"].toString(), "utf-8");
    // Both sides go through Timeless, since the update time can change between the send and
    // GetPhoneHomeData.
    EXPECT_EQ(Timeless(mail[u"body"].toString()),
              "Manually post the following data:\r\n\r\n" + Timeless(module->GetPhoneHomeData(true)));
    EXPECT_FALSE(QFile::exists(DesktopFile()));
}

TEST_F(RuntimePhoneHome, WhatIsNotSentEndsInTheDesktopFile)
{
    const struct {
        const char* what;
        const char* reply;
        bool mailServer;
        const char* guid;
        QStringList messages;
        int requests;
    } cases[] = {
        {"server down, no address", "500:down", false, nullptr, {"warning: The post failed."}, 3},
        {"server says no", "200:unsuccessful", false, nullptr, {"error: unsuccessful"}, 1},
        {"mail server without STARTTLS", "500:down", true, nullptr, {"warning: The post failed."}, 3},
        {"identifier no GUID", "200:success", false, "not-a-guid", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLoopbackHttpServer server({QString::fromUtf8(c.reply)});
        // The SMTP server is started only in the case that needs it.
        std::optional<TLoopbackSmtpServer> smtp;
        TKvRuntimeDeployment deployment = TKvRuntimeModule::Deployment();
        if (c.mailServer)
            deployment.MailHost = QStringLiteral("127.0.0.1:%1").arg(smtp.emplace(false).Port());
        TKvRuntimeModule::SetDeployment(deployment);
        // The address is empty unless there is a mail server, which decides whether the desktop
        // file names a recipient.
        module->propPhoneHomeEmail().SetValue(c.mailServer ? kAddress : QString());
        module->propPhoneHomeUrl().SetValue(server.Url());
        // The guid is reset in every case, since the last case replaces it with a value that is
        // not a GUID. That value stops the upload before any post is made.
        module->propProjectGuid().SetValue(c.guid ? QString::fromLatin1(c.guid) : kGuid);
        messages.clear();

        EXPECT_FALSE(module->PhoneHome(false));
        EXPECT_EQ(messages, c.messages + QStringList{"error: Your data is in a file on the desktop."});
        EXPECT_FALSE(Reported());
        // The file names whom to send it to only when there is somebody.
        EXPECT_EQ(Timeless(DesktopText()), (c.mailServer ? "Please mail this file to " + kAddress + "\r\n\r\n" : QString()) +
                                              "Post this by hand:\r\n\r\n\r\n" +
                                              Timeless(module->GetPhoneHomeData(true)) + "\r\n");
        EXPECT_EQ(posts(server.Requests(), "/postsession"), c.requests);
        if (smtp) {
            EXPECT_TRUE(smtp->Mails().isEmpty());
        }
        // Removing the file lets the next case compare against freshly written text.
        QFile::remove(DesktopFile());
    }
}

TEST_F(RuntimePhoneHome, AFinishedSessionIsOfferedOnceForEachChangeOfItsData)
{
    // The destination property names this tag, whose default text fills the confirmation.
    module->coreTags().SetDefaultTag("DESTINATION", "the survey office", QString());
    // answer is the fixture's reply to the confirmation; the table pairs 0 with refusal and 3 with
    // sending. Action 2 asks first. 0 and 256 never send, so only the low byte of the action is
    // read. Staying on a data page, an unfinished session, an empty URL or a failed connectivity
    // check each prevent both the offer and the send.
    const struct {
        const char* what;
        std::function<void(TKvRuntimeModule&)> change;
        quint8 answer;
        bool asked;
        int sent;
    } cases[] = {
        {"finished, on the summary page", [](TKvRuntimeModule&) {}, 3, true, 1},
        {"the user says no", [](TKvRuntimeModule&) {}, 0, true, 0},
        {"on a data page", [](TKvRuntimeModule& m) { m.MakeCurrent(m.GetSection(1)); }, 3, false, 0},
        {"not finished",
         [](TKvRuntimeModule& m) { m.Session()->WriteBool(".", "session_completed", false); }, 3, false, 0},
        {"never send", [](TKvRuntimeModule& m) { m.propPhoneHomeAction().SetAsInteger(0); }, 3, false, 0},
        {"low byte 0", [](TKvRuntimeModule& m) { m.propPhoneHomeAction().SetAsInteger(256); }, 3, false, 0},
        {"no server", [](TKvRuntimeModule& m) { m.propPhoneHomeUrl().SetValue(QString()); }, 3, false, 0},
        {"no connection",
         [](TKvRuntimeModule&) { TZorvInternetUtils::SetConnectivityEndpoint("http://127.0.0.1:9/", 500, 1000); }, 3,
         false, 0},
    };
    // Each round stores a new _round, so the data differs from anything offered in an earlier
    // round.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLoopbackHttpServer server({"200:success"});
        // The connectivity check goes to this server's ping path, so it passes unless a case
        // redirects it.
        TZorvInternetUtils::SetConnectivityEndpoint(server.Url("ping"));
        module->propPhoneHomeUrl().SetValue(server.Url());
        // A case's change persists to the next round, so action, page and completion are restored
        // before each case.
        module->propPhoneHomeAction().SetAsInteger(2);
        module->propPhoneHomeDestination().SetValue("DESTINATION");
        module->MakeCurrent(results);
        module->Session()->WriteBool(".", "session_completed", true);
        // Data not offered before.
        module->SetSessionVariableAsFloat("_round", ++round);
        c.change(*module);
        answer = c.answer;
        messages.clear();
        module->MaybePhoneHome();
        EXPECT_EQ(messages, c.asked ? QStringList{"confirmation: Send your answers to the survey office?"}
                                    : QStringList());
        EXPECT_EQ(posts(server.Requests(), "/postsession"), c.sent);
    }

    // An attempt is not repeated until the data changes; the destination
    // falls back on the property's text, then on the address.
    TLoopbackHttpServer server({"200:success"});
    TZorvInternetUtils::SetConnectivityEndpoint(server.Url("ping"));
    module->propPhoneHomeUrl().SetValue(server.Url());
    // With an empty destination, the offer names the server URL.
    module->propPhoneHomeDestination().SetValue(QString());
    module->MakeCurrent(results);
    module->Session()->WriteBool(".", "session_completed", true);
    module->SetSessionVariableAsFloat("_round", ++round);
    answer = 3;
    messages.clear();
    // The second call finds the data already offered and does nothing. "ignored" has no '_' prefix
    // and is not part of the sent data, so the third call makes no new offer either. That leaves
    // one confirmation and one post.
    module->MaybePhoneHome();
    module->MaybePhoneHome();
    module->SetSessionVariableAsString("ignored", "not saved");
    module->MaybePhoneHome();
    EXPECT_EQ(messages, QStringList({"confirmation: Send your answers to " + server.Url() + "?"}));
    EXPECT_EQ(posts(server.Requests(), "/postsession"), 1);
}

TEST_F(RuntimePhoneHome, AModuleReadFromItsFileSendsWithoutAskingUnlessToldToAsk)
{
    // The module is saved with action 2 and read back, so each round starts from what is in the
    // file.
    const QString file = folders.Folder("HOME") + "/health.kvrt";
    module->propPhoneHomeAction().SetAsInteger(2);
    module->SaveToFile(file);
    for (const int action : {2, 1, 3}) {
        SCOPED_TRACE(action);
        TKvRuntimeModule loaded(file);
        TLoopbackHttpServer server({"200:success"});
        TZorvInternetUtils::SetConnectivityEndpoint(server.Url("ping"));
        loaded.propPhoneHomeUrl().SetValue(server.Url());
        loaded.propPhoneHomeAction().SetAsInteger(action);
        loaded.CreateSession();
        loaded.MakeCurrent(loaded.GetSection(2));
        loaded.Session()->WriteBool(".", "session_completed", true);
        answer = 3;
        messages.clear();
        loaded.MaybePhoneHome();
        // After loading, only action 1 asks for confirmation, while 2 and 3 send directly. Every
        // round posts once.
        EXPECT_EQ(messages.size(), action == 1 ? 1 : 0);
        EXPECT_EQ(posts(server.Requests(), "/postsession"), 1);
    }
}

TEST_F(RuntimePhoneHome, TheDebugDataKeepsEveryItemAndThePageButMasksSecrets)
{
    module->SetSessionVariableAsString("_pin_pwd", "1234");
    module->MakeCurrent(intro);
    // The current page and history entries are written straight into the session. The debug data
    // keeps the page but drops the history.
    module->Session()->WriteString(".", "session_onpage", "0_0");
    module->Session()->WriteString(".", "session_history_0", "0_0");
    Answer(sample.smoker, QStringLiteral("no"));
    // Both items write their state. The unanswered score appears in the debug data with skipped=0,
    // but not in the sent data.
    for (TKvRuntimeItem* item : {static_cast<TKvRuntimeItem*>(module->TopicToDataItem(sample.smoker)),
                                 static_cast<TKvRuntimeItem*>(module->TopicToDataItem(sample.score))})
        item->SaveSessionData(*module->Session());

    const QStringList debug = module->GetDebugData().split("\r\n");
    const QStringList sent = module->GetPhoneHomeData(true).split("\r\n");
    EXPECT_TRUE(debug.contains("session_onpage=0_0"));
    EXPECT_FALSE(sent.contains("session_onpage=0_0"));
    for (const QStringList& data : {debug, sent}) {
        EXPECT_TRUE(data.contains("session_variable_value0=******"));
        EXPECT_TRUE(data.filter("session_history_").isEmpty());
        EXPECT_TRUE(data.filter("1234").isEmpty());
        EXPECT_TRUE(data.contains("[smoker]"));
    }
    EXPECT_TRUE(debug.contains("[score]") && debug.contains("skipped=0"));
    EXPECT_FALSE(sent.contains("[score]"));

    // A module with no session yields empty text for both kinds of data.
    TKvRuntimeModule withoutSession(sample.kb.get());
    EXPECT_EQ(withoutSession.GetPhoneHomeData(true), QString());
    EXPECT_EQ(withoutSession.GetDebugData(), QString());
}

}  // namespace

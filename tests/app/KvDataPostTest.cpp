// The data post against real peers on 127.0.0.1: the scripted HTTP server
// (multipart bodies read by Python's email package) and aiosmtpd for the
// fallback mail; the desktop file in the test's own home; user.db read with
// the sqlite3 command line.

#include "app/KvDataPost.h"
#include "app/KvFixedFormat.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvProtectedStore.h"
#include "tests/app/AppTest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackSmtpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdlib>
#include <optional>

namespace {

// The project identifier: the requests' paths end in it, and the PROJECT_GUID part carries it.
const QString kGuid = QStringLiteral("{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}");
const QString kAddress = QStringLiteral("office@example.org");
// These are the three texts SetUp puts in the content, so the desktop file and the messages built
// from them can be compared word for word.
const QString kEmailThis = QStringLiteral("Please e-mail this file to");
const QString kPostByHand = QStringLiteral("Please pass these answers on by hand:");
const QString kNotSent = QStringLiteral("Your answers are in a file on your desktop.");
const QString kNotPrivate = QStringLiteral(
    "The data server is not reached over a secure connection (https), so your user name and password were not sent.");

// These are the bytes the report renderer writes; the REPORT part must decode back to a file that
// qpdf accepts.
QByteArray fixturePdf() { return FileBytes(QStringLiteral(QUENLAR_FIXTURES_DIR "/pdf/report.pdf")); }

// The session report with its time of writing left out, so that reports
// written seconds apart compare equal.
QString timeless(const QString& aText)
{
    // The class [^\r\n] stops at either line ending, so the break after the cleared value is kept
    // and the rest of the report still compares.
    return QString(aText).replace(QRegularExpression("session_update_time=[^\r\n]*"), "session_update_time=");
}

class KvDataPostTest : public TAppTest {
protected:
    void SetUp() override
    {
        // The base runs first, so fContent exists before the settings below are added to it.
        TAppTest::SetUp();
        // The title gives the desktop file's name: its slash and colon each become an underscore,
        // so 'Energy/Check: 1' yields 'Energy_Check_ 1_Data_To_Email.txt' as in DesktopFile.
        fContent->AppSetting("app.guid", kGuid)
            .AppSetting("app.title", "Energy/Check: 1")
            .Text("vocab.msg.emailthisdocument", kEmailThis)
            .Text("vocab.msg.manuallypostdata", kPostByHand)
            .Text("vocab.msg.datanotsent_emailfile", kNotSent);
    }

    // Sets an app setting anew: lookups take any one row of an id.
    void Setting(const QString& anId, const QString& aValue)
    {
        // Without the delete, an earlier row of the same id, from SetUp or a previous case, could
        // still be the one read.
        fContent->Execute(QStringLiteral("DELETE FROM appsettings WHERE id = '%1';").arg(anId));
        fContent->AppSetting(anId, aValue);
    }

    // The application over the content so far, with fresh user settings and
    // a data post that waits one to two seconds where the program waits tens.
    TKvDataPost& OpenPost(const QString& aServerUrl)
    {
        // The URL goes in before Open, so the application opened over the content sees it; an
        // empty URL means no data server.
        Setting("app.dataserver.url", aServerUrl);
        Open().ClearUserDb();
        fMessages.clear();
        fPost = std::make_unique<TKvDataPost>(*fApp);
        // The four limits are in milliseconds; the failure test below sets them again, and only
        // the third differs between its cases.
        fPost->SetTimeouts({2000, 1000, 1000, 15000});
        return *fPost;
    }

    // Points the fallback mail at the loopback SMTP server; the CA file lets its certificate be
    // accepted when the connection turns to TLS.
    void MailAccount(const TLoopbackSmtpServer& aServer)
    {
        Setting("app.session_data_send_to_email_address", kAddress);
        Setting("app.mail.host", QStringLiteral("127.0.0.1:%1").arg(aServer.Port()));
        Setting("app.mail.sender", "quenlar@example.org");
        Setting("app.mail.user", "mailer");
        Setting("app.mail.cafile", aServer.CertificateFile());
    }

    QString DesktopFile() const { return fFolders.Folder("HOME") + "/Desktop/Energy_Check_ 1_Data_To_Email.txt"; }

    void TearDown() override
    {
        // The post was made over *fApp, so it goes before the base tears the application down.
        fPost.reset();
        TAppTest::TearDown();
    }

    std::unique_ptr<TKvDataPost> fPost;
};

// ---- login -----------------------------------------------------------------

TEST_F(KvDataPostTest, LoginRepliesSuccessFailureAndSilence)
{
    // Each reply is scripted as status:body or slow:seconds:body; tries counts the requests, which
    // is three when the server fails or is too slow and one when it answers.
    const struct {
        const char* reply;
        bool success;
        // In the first case the settings kept are dataserver.user_name=Ann and
        // dataserver.message=a=b, split at the first '='; '=x', 'note', lang and login_password
        // are not.
        QStringList messages;
        // A body whose first line is not success reaches the user as it came, even one that
        // contains the word; one starting with ERROR, a 500 or silence shows only Login failed.
        int tries;
    } cases[] = {
        {"200:success\r\ndataserver.user_name=Ann\r\n=x\r\nnote\r\nlang=he\r\nlogin_password=p\r\ndataserver.message=a=b",
         true, {}, 1},
        {"200:unsuccessful\r\ndataserver.user_name=Ann", false, {"unsuccessful\r\ndataserver.user_name=Ann"}, 1},
        {"200:Your login success is pending", false, {"Your login success is pending"}, 1},
        {"200:ERROR no such user", false, {"Login failed."}, 1},
        {"500:down", false, {"Login failed."}, 3},
        {"slow:5:success", false, {"Login failed."}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        TLoopbackHttpServer server({QString::fromUtf8(c.reply)});
        TKvDataPost& post = OpenPost(server.Url("api"));
        QList<int> tries;
        // Called before each try with its number and the total; the count checks that every retry
        // is announced.
        post.SetTryHandler([&tries](int aTry, int aTries) {
            EXPECT_EQ(aTries, 3);
            tries << aTry;
        });
        // Set before the login, so that a reply naming lang can be seen to leave it unchanged.
        fApp->SetUserSetting("lang", "en");
        EXPECT_EQ(post.Login(QString::fromUtf8("änne"), "pw"), c.success);
        EXPECT_EQ(tries.size(), c.tries) << "each try is told";
        EXPECT_EQ(fMessages, c.messages);
        EXPECT_EQ(fApp->GetUserSetting("dataserver.user_name"), c.success ? "Ann" : "");
        EXPECT_EQ(fApp->GetUserSetting("dataserver.message"), c.success ? "a=b" : "");
        EXPECT_EQ(fApp->GetUserSetting("lang"), "en") << "only the listed keys";
        EXPECT_EQ(fApp->GetUserSetting("login_password"), "");

        const QJsonArray requests = server.Requests();
        ASSERT_EQ(requests.size(), c.tries);
        const QJsonObject request = requests[0].toObject();
        EXPECT_EQ(request[u"path"].toString(), "/api/" + kGuid + "/login");
        EXPECT_EQ(request[u"headers"][u"user-agent"].toString(), "KalvorinRuntimeModule");
        EXPECT_EQ(FormPartNames(request), (QStringList{"user", "pwd"}));
        EXPECT_EQ(FormPartData(request, "user"), QString::fromUtf8("änne").toUtf8());
        fPost.reset();
        Close();
    }
    // Checked after the loop: the first case's refusal of lang is among the log rows.
    EXPECT_TRUE(LogRows().contains("data server|setting refused: lang"));
}

// A reply may hold millions of settings within its size: they are kept in
// one write, the last of a key holding, and the event log names only the
// first keys refused and how many more there were, instead of a row, in a
// write of its own, for each.
TEST_F(KvDataPostTest, AReplyOfManySettingsIsKeptInOneWriteAndLoggedInAFewRows)
{
    // 1000 pairs: the user name is set 1000 times, and key0 to key999 are each refused.
    QString reply = QStringLiteral("200:success\n");
    for (int i = 0; i < 1000; ++i)
        reply += QStringLiteral("dataserver.user_name=Ann%1\nkey%1=x\n").arg(i);
    TLoopbackHttpServer server({reply});
    TKvDataPost& post = OpenPost(server.Url("api"));
    // Rows from before the login are skipped, so the comparison sees only what the login logged.
    const qsizetype logRows = LogRows().size();
    EXPECT_TRUE(post.Login("ann", "pw"));
    EXPECT_EQ(fApp->GetUserSetting("dataserver.user_name"), "Ann999");
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("data server|setting refused: key%1").arg(i);
    // 1000 refused keys minus the 10 named ones leaves 990.
    expected << QStringLiteral("data server|990 more settings refused");
    EXPECT_EQ(LogRows().mid(logRows), expected);
}

// The user is told what the program always says; the event log tells why,
// try by try, and never holds the login.
TEST_F(KvDataPostTest, FailuresOfTheDataServerAreLoggedWithTheirCause)
{
    // Replies beginning with --tls make the server speak TLS; requests counts what reached it, so
    // a rejected certificate leaves none, and logged is one row per failed try.
    const struct {
        const char* what;
        QStringList replies;
        bool trustCertificate;
        // Used as the third timeout: 1000 ms against a server that waits five seconds makes each
        // try time out.
        int totalMs;
        int requests;
        int logged;
        const char* cause;
    } cases[] = {
        {"certificate of an unknown authority", {"--tls", "200:success"}, false, 10000, 0, 3, "certificate"},
        {"certificate of the data server's own authority", {"--tls", "200:success"}, true, 10000, 1, 0, nullptr},
        {"server error", {"500:down"}, false, 10000, 3, 3, "status 500"},
        {"no reply in time", {"slow:5:success"}, false, 1000, 3, 3, "timed out"},
        {"error reply", {"200:ERROR no such user"}, false, 10000, 1, 1, "\"ERROR\""},
        {"reply too large", {"big:40000000"}, false, 10000, 1, 1, "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLoopbackHttpServer server(c.replies);
        // An empty file is set for the untrusted cases, so a CA file from an earlier case does not
        // carry over.
        Setting("app.dataserver.cafile", c.trustCertificate ? server.CertificateFile() : QString());
        TKvDataPost& post = OpenPost(server.Url("api"));
        post.SetTimeouts({5000, 5000, c.totalMs, 15000});
        const qsizetype logRows = LogRows().size();
        EXPECT_EQ(post.Login("ann.user", "s3cret-pw"), c.cause == nullptr);
        EXPECT_EQ(fMessages, c.cause ? QStringList{"Login failed."} : QStringList{});
        EXPECT_EQ(server.Requests().size(), c.requests);

        const QStringList log = LogRows().mid(logRows).filter("data server|");
        ASSERT_EQ(log.size(), c.logged) << log.join('\n').toStdString();
        for (int i = 0; i < c.logged; ++i) {
            // Each row opens with the action and the try, then gives the cause.
            EXPECT_TRUE(log[i].startsWith(QStringLiteral("data server|login, try %1 of 3: ").arg(i + 1)))
                << log[i].toStdString();
            EXPECT_TRUE(log[i].contains(c.cause)) << log[i].toStdString();
        }
        EXPECT_EQ(LogRows().filter("s3cret").size(), 0);
        EXPECT_EQ(LogRows().filter("ann.user").size(), 0);
        fPost.reset();
        Close();
    }
}

// A server that answers but says no: the event log says so, for the login
// and for the session post after it, and keeps nothing of the reply, which
// may repeat the login.
TEST_F(KvDataPostTest, RefusalsOfTheDataServerAreLogged)
{
    // Both replies repeat the credentials, so a log row taken from the reply would hold them.
    const struct {
        const char* what;
        bool session;
        QStringList replies;
        const char* logged;
    } cases[] = {
        {"login refused", false, {"200:unknown user ann.user, password s3cret-pw"}, "login, refused by the server"},
        {"session refused after the login", true, {"200:success", "200:no session from ann.user, s3cret-pw"},
         "postsession, refused by the server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLoopbackHttpServer server(c.replies);
        TKvDataPost& post = OpenPost(server.Url("api"));
        const qsizetype logRows = LogRows().size();
        // The login takes the first scripted reply and the session post the second.
        if (c.session) {
            EXPECT_TRUE(post.Login("ann.user", "s3cret-pw"));
            EXPECT_FALSE(post.PhoneHome("ann.user", "s3cret-pw"));
        } else {
            EXPECT_FALSE(post.Login("ann.user", "s3cret-pw"));
        }
        // mid(4) drops the '200:' of the scripted reply, leaving the body the user is shown.
        EXPECT_EQ(fMessages.value(0), c.replies.last().mid(4)) << "the user sees the reply";
        EXPECT_EQ(LogRows().mid(logRows).filter("data server|"),
                  QStringList{QStringLiteral("data server|") + QString::fromUtf8(c.logged)});
        EXPECT_EQ(LogRows().filter("s3cret").size(), 0);
        EXPECT_EQ(LogRows().filter("ann.user").size(), 0);
        fPost.reset();
        Close();
        QFile::remove(DesktopFile());
    }
}

TEST_F(KvDataPostTest, CredentialsForAnotherMachineOverPlainHttpAreRefusedWithAClearMessage)
{
    // A plain-HTTP URL to a named host: the login fails, and kNotPrivate is its only message.
    TKvDataPost& post = OpenPost("http://data.example.invalid/api");
    EXPECT_FALSE(post.Login("ann", "pw"));
    EXPECT_EQ(fMessages, QStringList{kNotPrivate});
}

TEST_F(KvDataPostTest, PostsGoThroughTheEngineSessionsProxy)
{
    TLoopbackHttpServer proxy({"200:success"});
    // These are the engine's global proxy settings; the post must go to this server instead of the
    // data server's host.
    DSession::gProxyUse = true;
    DSession::gProxyHost = "127.0.0.1";
    DSession::gProxyPort = proxy.Port();
    DSession::gProxyUser = "pu";
    DSession::gProxyPwd = "pp";
    TKvDataPost& post = OpenPost("http://data.example.invalid/api");
    // With an empty user name and password, the post to the same plain-HTTP host goes ahead,
    // unlike in the test above.
    EXPECT_TRUE(post.Login("", ""));
    const QJsonArray requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1);
    // Through a proxy, the request line carries the whole URL, not only its path.
    EXPECT_EQ(requests[0][u"path"].toString(), "http://data.example.invalid/api/" + kGuid + "/login");
    // The proxy user and password go in a Basic proxy-authorization header.
    EXPECT_EQ(requests[0][u"headers"][u"proxy-authorization"].toString(), "Basic cHU6cHA=");
}

// ---- session post ----------------------------------------------------------

TEST_F(KvDataPostTest, SessionPostSendsItsFieldsInOrderWithTheReportInBase64)
{
    // The user's time separator becomes '.', and TIMESTAMP must follow it; the saved settings are
    // put back right after the post.
    const TFormatSettings saved = TFormatSettings::User();
    TFormatSettings dotTime = saved;
    dotTime.TimeSeparator = u'.';
    TFormatSettings::SetUser(dotTime);
    TLoopbackHttpServer server({"200:success"});
    // The report source names its analysis with spaces around it; the renderer's check below shows
    // they are trimmed.
    fContent->AppSetting("app.phonehomereport", "[source]\r\nanalysis= analysis.report \r\n");
    TKvDataPost& post = OpenPost(server.Url());
    QString reportName;
    QFile::Permissions reportPermissions;
    // The renderer is given a file that already exists with owner-only permissions, and it fills
    // that file through QSaveFile.
    post.SetReportRenderer([&](DKalvorinAnalysis* anAnalysis, const QString& aFileName) {
        EXPECT_EQ(anAnalysis, fApp->GetAnalysis("analysis.report"));
        reportName = aFileName;
        reportPermissions = QFileInfo(aFileName).permissions();
        QSaveFile file(aFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fixturePdf());
        ASSERT_TRUE(file.commit());
    });
    // A second's margin for the stored time of the last post.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    EXPECT_TRUE(post.PhoneHome("ann", "pw"));
    TFormatSettings::SetUser(saved);
    EXPECT_EQ(fMessages, QStringList{});
    EXPECT_EQ(QFileInfo(reportName).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // Eight digits, optionally six more, then an underscore and six word characters.
    EXPECT_TRUE(QRegularExpression("^\\d{8}(\\d{6})?_\\w{6}\\.pdf$").match(QFileInfo(reportName).fileName()).hasMatch())
        << reportName.toStdString();
    EXPECT_EQ(reportPermissions, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(QFileInfo::exists(reportName)) << "removed after the post";

    const QJsonArray requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(request[u"path"].toString(), "/" + kGuid + "/postsession");
    EXPECT_FALSE(request[u"headers"].toObject().contains("user-agent"));
    EXPECT_EQ(FormPartNames(request),
              (QStringList{"user", "pwd", "PROJECT_GUID", "TIMESTAMP", "GUID_HASH", "SESSION", "REPORT"}));
    // Every part, the Base64 report included, carries the same content type and 8bit encoding.
    for (const QJsonValue& part : request[u"parts"].toArray()) {
        EXPECT_EQ(part[u"content_type"].toString(), "text/xml; charset=utf-8");
        EXPECT_EQ(part[u"transfer_encoding"].toString(), "8bit");
    }
    EXPECT_EQ(FormPartData(request, "PROJECT_GUID"), kGuid.toUtf8());
    const QString timeStamp = QString::fromUtf8(FormPartData(request, "TIMESTAMP"));
    ASSERT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d$").match(timeStamp).hasMatch())
        << timeStamp.toStdString();
    // Read as local time with the dot separator, then taken to UTC.
    const QDateTime sentAt = QDateTime::fromString(timeStamp, "yyyy-MM-dd HH.mm.ss").toUTC();
    // The stamp must be within a minute of now, which catches a stamp written in the wrong zone.
    EXPECT_LE(std::abs(QDateTime(sentAt.date(), sentAt.time(), Qt::UTC).secsTo(QDateTime::currentDateTimeUtc())), 60);
    // A separate script computes the hash from the GUID and the sent stamp, as the server does.
    const TOracleResult hash = RunOracle("guid_hash.py", {kGuid, timeStamp});
    EXPECT_EQ(QString::fromUtf8(FormPartData(request, "GUID_HASH")), hash.output.trimmed()) << "recomputed as the server does";
    EXPECT_EQ(timeless(QString::fromUtf8(FormPartData(request, "SESSION"))), timeless(fApp->GetPhoneHomeData(true)));

    const QByteArray report = FormPartData(request, "REPORT");
    EXPECT_FALSE(report.contains('\n')) << "Base64 without line breaks";
    const QByteArray::FromBase64Result pdf =
        QByteArray::fromBase64Encoding(report, QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(pdf);
    TTempDir check;
    QFile decoded(check.File("report.pdf"));
    ASSERT_TRUE(decoded.open(QIODevice::WriteOnly));
    decoded.write(*pdf);
    decoded.close();
    // An exit code of 0 from qpdf means the decoded bytes are a sound PDF.
    EXPECT_EQ(RunTool("qpdf", {"--check", decoded.fileName()}).exitCode, 0);

    // A post the server accepts marks the session reported, records when, and writes no desktop
    // file.
    EXPECT_EQ(fApp->GetUserSetting("session.reported"), "1");
    const QDateTime lastPost = TKvFixedFormat::ReadDateTime(fApp->GetUserSetting("analysis.last_data_post"));
    EXPECT_GE(lastPost, before);
    EXPECT_FALSE(QFileInfo::exists(DesktopFile()));
}

TEST_F(KvDataPostTest, ServerDownWithAFallbackAddressMailsTheDataOverStartTls)
{
    TLoopbackHttpServer server({"500:down"});
    // true offers STARTTLS, as the false of the next test's case without STARTTLS shows; mailer
    // and secret are its login.
    TLoopbackSmtpServer smtp(true, "mailer", "secret");
    MailAccount(smtp);
    TKvDataPost& post = OpenPost(server.Url());
    // Stored plain as a user setting; after the mail, user.db holds it only sealed.
    fApp->SetUserSetting("mail.password", "secret");

    // The post counts as done because the mail went, though the user is told the server post
    // failed.
    EXPECT_TRUE(post.PhoneHome("ann", "pw"));
    EXPECT_EQ(fMessages, QStringList{"Post Failed"});
    const QJsonArray mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject mail = mails[0].toObject();
    EXPECT_TRUE(mail[u"tls"].toBool());
    EXPECT_EQ(mail[u"mail_from"].toString(), "quenlar@example.org");
    EXPECT_EQ(mail[u"rcpt_tos"].toArray(), QJsonArray{kAddress});
    EXPECT_EQ(mail[u"subject"].toString(), "Failed Remote Data Post");
    EXPECT_EQ(mail[u"content_type"].toString(), "text/plain");
    EXPECT_EQ(mail[u"charset"].toString(), "utf-8");
    EXPECT_EQ(timeless(mail[u"body"].toString()),
              "Manually post the following data:\r\n\r\n" + timeless(fApp->GetPhoneHomeData(true)));

    EXPECT_EQ(UserDb("SELECT setting FROM settings WHERE id = 'session.reported';"), "1");
    const QString storedPassword = UserDb("SELECT setting FROM settings WHERE id = 'mail.password';");
    EXPECT_TRUE(TZorvProtectedStore::IsProtected(storedPassword)) << "sealed at its first use";
    EXPECT_FALSE(storedPassword.contains("secret"));
    EXPECT_FALSE(QFileInfo::exists(DesktopFile()));
}

TEST_F(KvDataPostTest, WhatIsNotSentEndsInTheDesktopFile)
{
    // Every case ends with PhoneHome returning false, the session not reported, no time of a last
    // post, and the data in the desktop file.
    const struct {
        const char* what;
        const char* reply;
        bool mailAccount;
        const char* guid;
        QStringList messages;
        const char* logged;
    } cases[] = {
        {"server down, no address", "500:down", false, nullptr, {"Post Failed", kNotSent}, nullptr},
        {"server says no", "200:unsuccessful", false, nullptr, {"unsuccessful", kNotSent}, nullptr},
        {"mail server without STARTTLS", "500:down", true, nullptr, {"Post Failed", kNotSent},
         "eaten exception|quicksend failed remote data post"},
        {"identifier no GUID", "200:success", false, "not-a-guid", {kNotSent}, "eaten exception|remote data post"},
        {"no data server", nullptr, false, nullptr,
         {"No data server is set up, so your answers were not sent. They are kept in a text file on your desktop."},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The no-server case still gets a server answering success, so that any request sent to it
        // would show.
        TLoopbackHttpServer server({QString::fromUtf8(c.reply ? c.reply : "200:success")});
        std::optional<TLoopbackSmtpServer> smtp;
        if (c.mailAccount)
            MailAccount(smtp.emplace(false));
        else
            Setting("app.session_data_send_to_email_address", "");
        if (c.guid)
            Setting("app.guid", QString::fromUtf8(c.guid));
        TKvDataPost& post = OpenPost(c.reply ? server.Url() : QString());

        EXPECT_FALSE(post.PhoneHome("ann", "pw"));
        EXPECT_EQ(fMessages, c.messages);
        if (!c.reply) {
            EXPECT_TRUE(server.Requests().isEmpty()) << "no data server, no post";
        }
        EXPECT_EQ(UserDb("SELECT setting FROM settings WHERE id = 'session.reported';"), "0");
        EXPECT_EQ(UserDb("SELECT count(*) FROM settings WHERE id = 'analysis.last_data_post';"), "0");
        // The file names whom to send it to only when there is somebody.
        EXPECT_EQ(timeless(QString::fromUtf8(FileBytes(DesktopFile()))),
                  (c.mailAccount ? kEmailThis + ' ' + kAddress + "\r\n\r\n" : QString()) + kPostByHand + "\r\n\r\n\r\n" +
                      timeless(fApp->GetPhoneHomeData(true)));
        if (smtp) {
            EXPECT_TRUE(smtp->Mails().isEmpty());
        }
        if (c.logged) {
            EXPECT_TRUE(LogRows().contains(QString::fromUtf8(c.logged)));
        }
        fPost.reset();
        Close();
        QFile::remove(DesktopFile());
    }
}

// ---- remember me -----------------------------------------------------------

TEST_F(KvDataPostTest, RememberedPasswordIsStoredOnlyProtectedAndUncheckingClearsTheLogin)
{
    // An https URL; the login is only remembered here, and nothing is posted.
    TKvDataPost& post = OpenPost("https://data.example.invalid");
    post.RememberLogin(true, "ann", "pässwörd");
    const QString stored = UserDb("SELECT setting FROM settings WHERE id = 'login_password';");
    EXPECT_TRUE(TZorvProtectedStore::IsProtected(stored));
    EXPECT_FALSE(stored.contains(QString::fromUtf8("pässwörd")));
    // A fragment of the password is searched for in the event log as well.
    EXPECT_EQ(UserDb("SELECT count(*) FROM eventlog WHERE message LIKE '%sswörd%';"), "0");
    EXPECT_TRUE(post.LoginRemembered());
    EXPECT_EQ(post.RememberedUserName(), "ann");
    EXPECT_EQ(post.RememberedPassword(), QString::fromUtf8("pässwörd"));

    post.RememberLogin(false, "ann", "pässwörd");
    // Unchecking leaves all three login rows, with the name and password emptied and remember set
    // to 0.
    EXPECT_EQ(UserDb("SELECT id || '=' || setting FROM settings WHERE id LIKE 'login%' ORDER BY id;"),
              "login_password=\nlogin_remember=0\nlogin_username=");
    EXPECT_FALSE(post.LoginRemembered());
}

}  // namespace

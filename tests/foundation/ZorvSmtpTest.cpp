// The SMTP client against aiosmtpd on 127.0.0.1: a mail taken over STARTTLS
// with the account, read back by Python's email package; and every way it
// must refuse or fail without the mail being taken.

#include "foundation/ZorvSmtp.h"
#include "tests/support/LoopbackSmtpServer.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QString q(const char* aUtf8) { return QString::fromUtf8(aUtf8); }

// The account targets the loopback server's port and trusts its certificate file; by default the
// password matches the one the server expects.
TZorvMailAccount accountOf(const TLoopbackSmtpServer& aServer, const QString& aPassword = QStringLiteral("secret"))
{
    return {QStringLiteral("127.0.0.1"), aServer.Port(), QStringLiteral("mailer"), aPassword, aServer.CertificateFile()};
}

TZorvMail mail()
{
    // The subject has non-ASCII characters and is long enough to need more than one encoded word.
    // The body has CRLF lines, a line starting with a dot and a line that is only a dot, and all
    // of these must arrive unchanged.
    return {QStringLiteral("sender@example.org"), QStringLiteral("office@example.org"),
            q("Grüße, Überweisung und ein recht langer Betreff, der mehr als ein kodiertes Wort braucht"),
            q("Manually post the following data:\r\n\r\n[.]\r\nname=Zoë\r\n.\r\n")};
}

void sendQuickly(const TZorvMailAccount& anAccount, const TZorvMail& aMail)
{
    TZorvSmtpClient client;
    // Short limits keep a refused or silent connection from stalling the test.
    client.SetConnectTimeout(3000);
    client.SetTotalTimeout(15000);
    client.Send(anAccount, aMail);
}

TEST(ZorvSmtpSend, TakenOverStartTlsWithTheAccountAsUtf8Text)
{
    // The server offers STARTTLS and accepts only the account mailer/secret; Mails() returns what
    // it took as JSON.
    TLoopbackSmtpServer server(true, QStringLiteral("mailer"), QStringLiteral("secret"));
    sendQuickly(accountOf(server), mail());
    const QJsonArray mails = server.Mails();
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject taken = mails[0].toObject();
    EXPECT_TRUE(taken[u"tls"].toBool());
    EXPECT_EQ(taken[u"mail_from"].toString(), "sender@example.org");
    EXPECT_EQ(taken[u"rcpt_tos"].toArray(), QJsonArray{"office@example.org"});
    EXPECT_EQ(taken[u"from"].toString(), "sender@example.org");
    EXPECT_EQ(taken[u"to"].toString(), "office@example.org");
    EXPECT_EQ(taken[u"subject"].toString(), mail().Subject);
    EXPECT_EQ(taken[u"content_type"].toString(), "text/plain");
    EXPECT_EQ(taken[u"charset"].toString(), "utf-8");
    EXPECT_EQ(taken[u"body"].toString(), mail().Body) << "dots and line ends unchanged";
}

TEST(ZorvSmtpSend, NothingIsTakenWithoutTrustedTlsOrTheRightAccount)
{
    const struct {
        const char* what;
        bool startTls;
        bool trustCertificate;
        const char* password;
    } cases[] = {
        {"no STARTTLS offered", false, false, "secret"},
        {"certificate not trusted", true, false, "secret"},
        {"wrong password", true, true, "guess"},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh server, so an empty Mails() belongs to that case alone.
        TLoopbackSmtpServer server(c.startTls, QStringLiteral("mailer"), QStringLiteral("secret"));
        TZorvMailAccount account = accountOf(server, q(c.password));
        // Without the CA file the server's certificate cannot be verified, so the TLS step must
        // fail.
        if (!c.trustCertificate)
            account.CaFile.clear();
        EXPECT_THROW(sendQuickly(account, mail()), EZorvSmtpError) << c.what;
        EXPECT_TRUE(server.Mails().isEmpty()) << c.what;
    }
}

TEST(ZorvSmtpSend, MalformedAddressesAndSubjectsAndNoServerRaiseBeforeSending)
{
    const struct {
        const char* what;
        const char* from;
        const char* to;
        const char* subject;
        const char* host;
    } cases[] = {
        {"recipient with a line break", "a@example.org", "b@example.org\r\nRCPT TO:<c@example.org>", "s", "127.0.0.1"},
        {"sender with a blank", "a b@example.org", "b@example.org", "s", "127.0.0.1"},
        {"recipient list", "a@example.org", "b@example.org,c@example.org", "s", "127.0.0.1"},
        {"no recipient", "a@example.org", "", "s", "127.0.0.1"},
        {"subject with a header after it", "a@example.org", "b@example.org", "s\r\nBcc: c@example.org", "127.0.0.1"},
        {"no mail server", "a@example.org", "b@example.org", "s", ""},
    };
    // One server serves every case, so the single empty check after the loop shows that no case
    // got a mail through.
    TLoopbackSmtpServer server(true, QStringLiteral("mailer"), QStringLiteral("secret"));
    for (const auto& c : cases) {
        TZorvMailAccount account = accountOf(server);
        // An empty host stands for the "no mail server" case; every other case keeps the loopback
        // address.
        account.Host = q(c.host);
        EXPECT_THROW(sendQuickly(account, {q(c.from), q(c.to), q(c.subject), QStringLiteral("body")}), EZorvSmtpError)
            << c.what;
    }
    EXPECT_TRUE(server.Mails().isEmpty());
}

}  // namespace

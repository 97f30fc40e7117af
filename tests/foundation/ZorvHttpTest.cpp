#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvHtmlDialog.h"
#include "foundation/ZorvHttp.h"
#include "foundation/ZorvHttpClient.h"
#include "foundation/ZorvStream.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QString q(const char* aUtf8) { return QString::fromUtf8(aUtf8); }

QByteArray streamBytes(TMemoryStream& aStream)
{
    EXPECT_EQ(aStream.Position(), 0);
    return aStream.Data();
}

QJsonObject header(const QJsonObject& aRequest) { return aRequest[u"headers"].toObject(); }

// Each part as "name|filename|content type|transfer encoding|" and its bytes.
QByteArrayList partsOf(const QJsonObject& aRequest)
{
    QByteArrayList parts;
    for (const QJsonValue& value : aRequest[u"parts"].toArray()) {
        const QJsonObject part = value.toObject();
        const QStringList texts{part[u"name"].toString(), part[u"filename"].toString(),
                                part[u"content_type"].toString(), part[u"transfer_encoding"].toString(), QString()};
        parts.append(texts.join(u'|').toUtf8() + QByteArray::fromHex(part[u"data_hex"].toString().toLatin1()));
    }
    return parts;
}

// Records what reaches the HTML display hook while the test runs.
class TDialogRecorder {
public:
    TDialogRecorder()
    {
        SetHtmlDialogHandler([this](const QString& aCaption, TStream& aStream) {
            QByteArray bytes(aStream.Size() - aStream.Position(), Qt::Uninitialized);
            aStream.ReadBuffer(bytes.data(), bytes.size());
            shown.append(aCaption.toUtf8() + bytes);
        });
    }
    ~TDialogRecorder() { SetHtmlDialogHandler({}); }

    QByteArrayList shown;
};

struct TPoster {
    TZorvHttpClient http;
    TZorvWebServerInfo info{http};

    explicit TPoster(const QString& aServerUrl) { info.SetServerURL(aServerUrl); }
};

// ---- addresses -------------------------------------------------------------

TEST(ZorvHttpUrls, BuildUrlKeepsTheSchemeAndDefaultsToHttps)
{
    const struct {
        const char* server;
        const char* command;
        const char* url;
    } cases[] = {
        {"https://h/api", "abc/login", "https://h/api/abc/login"},
        {"h:8080/", "x", "https://h:8080/x"},
        {"http://h/api/", "x", "http://h/api/x"},
        {"HTTP://h", "/x", "http://h//x"},
        {"//h/a", "x", "https://h/a/x"},
    };
    for (const auto& c : cases) {
        TPoster poster(q(c.server));
        EXPECT_EQ(poster.info.BuildUrl(q(c.command)), q(c.url)) << c.server;
    }
}

TEST(ZorvHttpUrls, BuildUrl2PercentEncodesThePermanentFields)
{
    TPoster poster(QStringLiteral("https://h"));
    poster.info.AddPermPostItem(QStringLiteral(" a b "), QStringLiteral("1 2"));
    poster.info.AddPermPostItem(QStringLiteral("c"), q("x&y=ü"));
    poster.info.AddPermPostItem(QStringLiteral("A B"), QStringLiteral("later"));
    EXPECT_EQ(poster.info.BuildUrl2(QStringLiteral("go")),
              QStringLiteral("https://h/go?a%20b=1%202&c=x%26y%3D%C3%BC&A%20B=1%202"));
}

// ---- posting ---------------------------------------------------------------

TEST(ZorvHttpPost, RetriesUntilTheThirdTrySucceedsAndKeepsOnlyItsReply)
{
    TLoopbackHttpServer server({QStringLiteral("500:one"), QStringLiteral("500:two"), QStringLiteral("200:OK3")});
    TPoster poster(server.Url(QStringLiteral("api")));
    EXPECT_EQ(poster.http.ConnectTimeout(), 10000);
    EXPECT_EQ(poster.http.ReadTimeout(), 20000);
    TMemoryStream reply;
    EXPECT_TRUE(poster.info.DoPost(QStringLiteral("abc/login"), reply));
    EXPECT_EQ(streamBytes(reply), QByteArray("OK3"));
    EXPECT_EQ(poster.info.Failures().size(), 2);
    const QJsonArray requests = server.Requests();
    ASSERT_EQ(requests.size(), 3);
    for (const QJsonValue& request : requests) {
        EXPECT_EQ(request[u"method"].toString(), QStringLiteral("POST"));
        EXPECT_EQ(request[u"path"].toString(), QStringLiteral("/api/abc/login"));
    }
}

TEST(ZorvHttpPost, SlowRepliesAndDroppedConnectionsFailOnlyTheirTry)
{
    // libcurl's speed check averages over a few seconds, so a read time-out
    // of one second ends the silent try after some seconds more.
    TLoopbackHttpServer server({QStringLiteral("slow:15:late"), QStringLiteral("drop"), QStringLiteral("200:OK")});
    TPoster poster(server.Url());
    poster.http.SetReadTimeout(1000);
    TMemoryStream reply;
    EXPECT_TRUE(poster.info.DoPost(QStringLiteral("x"), reply));
    EXPECT_EQ(streamBytes(reply), QByteArray("OK"));
    EXPECT_EQ(server.Requests().size(), 3);
}

// Each failed try is told with libcurl's reason or the status, and with the
// address but never the account or the query in it.
TEST(ZorvHttpPost, EachFailedTryIsToldAndATooLargeReplyIsNotAskedForAgain)
{
    const struct {
        const char* reply;
        int tries;
        const char* cause;
    } cases[] = {
        {"500:down", 3, "failed with status 500."},
        {"drop", 3, "failed: Empty reply from server"},
        {"big:40000000", 1, "is larger than 33554432 bytes."},
        {"bigstream:40000000", 1, "is larger than 33554432 bytes."},
    };
    for (const auto& c : cases) {
        TLoopbackHttpServer server({q(c.reply)});
        TPoster poster(QStringLiteral("http://ann:s3cret@127.0.0.1:%1/api").arg(server.Port()));
        TMemoryStream reply;
        EXPECT_FALSE(poster.info.DoPost(QStringLiteral("x?pwd=s3cret"), reply)) << c.reply;
        EXPECT_EQ(server.Requests().size(), c.tries) << c.reply;
        const QStringList failures = poster.info.Failures();
        ASSERT_EQ(failures.size(), c.tries) << c.reply;
        for (int i = 0; i < c.tries; ++i) {
            EXPECT_TRUE(failures[i].startsWith(QStringLiteral("try %1 of 3: ").arg(i + 1)))
                << failures[i].toStdString();
            EXPECT_TRUE(failures[i].contains(QStringLiteral(" http://127.0.0.1:%1/api/x ").arg(server.Port())))
                << failures[i].toStdString();
            EXPECT_TRUE(failures[i].endsWith(q(c.cause))) << failures[i].toStdString();
            EXPECT_FALSE(failures[i].contains(u"s3cret") || failures[i].contains(u"ann")) << failures[i].toStdString();
        }
    }
}

TEST(ZorvHttpPost, ThreeFailedTriesLeaveTheStreamAsItWas)
{
    TLoopbackHttpServer server({QStringLiteral("500:down")});
    TPoster poster(server.Url());
    poster.info.SetDebug(true);
    TDialogRecorder dialogs;
    TMemoryStream reply(QByteArray("kept"));
    reply.SetPosition(2);
    EXPECT_FALSE(poster.info.DoPost(QStringLiteral("x"), reply));
    EXPECT_EQ(streamBytes(reply), QByteArray("kept"));
    EXPECT_EQ(dialogs.shown, QByteArrayList{"Diagnostic:kept"});
    EXPECT_EQ(server.Requests().size(), 3);
}

TEST(ZorvHttpPost, ReplyBeginningWithTheErrorPatternIsAFailure)
{
    const struct {
        const char* reply;
        bool debug;
        bool succeeds;
        QByteArrayList shown;
    } cases[] = {
        {"200:ERROR x", false, false, {"Post Error:ERROR x"}},
        {"200:error x", false, true, {}},
        {"200:\xEF\xBB\xBF" "ERROR", false, false, {"Post Error:\xEF\xBB\xBF" "ERROR"}},
        {"200:ERR", false, true, {}},
        {"200:OK", true, true, {"Diagnostic:preOK"}},
        {"200:ERROR", true, false, {"Diagnostic:preERROR", "Post Error:preERROR"}},
        {"302:moved", false, false, {}},
    };
    for (const auto& c : cases) {
        TLoopbackHttpServer server({q(c.reply)});
        TPoster poster(server.Url());
        poster.info.SetDebug(c.debug);
        TDialogRecorder dialogs;
        TMemoryStream reply(c.debug ? QByteArray("pre") : QByteArray());
        EXPECT_EQ(poster.info.DoPost(QStringLiteral("x"), reply), c.succeeds) << c.reply;
        EXPECT_EQ(dialogs.shown, c.shown) << c.reply;
        EXPECT_EQ(reply.Position(), 0);
    }
}

TEST(ZorvHttpPost, FormPartsComeInOrderWithTheirHeadersAndOneShotPartsGoAfterOnePost)
{
    TTempDir dir;
    QFile file(dir.File(QStringLiteral("report.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("%PDF\x00\xff", 6));
    file.close();

    TLoopbackHttpServer server({QStringLiteral("200:OK")});
    TPoster poster(server.Url());
    poster.info.AddPermPostItem(QStringLiteral(" PROJECT "), QStringLiteral(" p 1 "));
    poster.info.AddPermPostItem(QStringLiteral("k=v"), QStringLiteral("w"));
    poster.info.AddPostItem(QStringLiteral("SESSION"), q("[a]\r\nü=1"));
    poster.info.AddPostFile(QStringLiteral("REPORT"), file.fileName());
    TMemoryStream reply;
    ASSERT_TRUE(poster.info.DoPost(QStringLiteral("x"), reply));
    ASSERT_TRUE(poster.info.DoPost(QStringLiteral("x"), reply));

    const QJsonArray requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    const QByteArray field = "||text/xml; charset=utf-8|8bit|";
    const QByteArrayList perm{"PROJECT" + field + " p 1 ", "k" + field + "v=w"};
    const QByteArrayList once{"SESSION" + field + "[a]\r\n\xc3\xbc=1",
                              "REPORT|report.pdf|binary||" + QByteArray("%PDF\x00\xff", 6)};
    EXPECT_EQ(partsOf(requests[0].toObject()), perm + once);
    EXPECT_EQ(partsOf(requests[1].toObject()), perm);
    for (const QJsonValue& request : requests) {
        const QJsonObject headers = header(request.toObject());
        EXPECT_TRUE(headers[u"content-type"].toString().startsWith(u"multipart/form-data; boundary="));
        EXPECT_EQ(headers[u"content-length"].toString().toInt(), request[u"body_length"].toInt());
        EXPECT_FALSE(headers.contains(u"transfer-encoding"));
    }
    EXPECT_EQ(reply.Data(), QByteArray("OKOK"));
}

TEST(ZorvHttpPost, OneShotPartsAreGoneAfterAFailedPostOrAnUnreadableFile)
{
    TLoopbackHttpServer server({QStringLiteral("500:x"), QStringLiteral("500:x"), QStringLiteral("500:x"),
                                QStringLiteral("200:OK")});
    TPoster poster(server.Url());
    poster.info.AddPermPostItem(QStringLiteral("perm"), QStringLiteral("1"));
    poster.info.AddPostItem(QStringLiteral("once"), QStringLiteral("1"));
    TMemoryStream reply;
    EXPECT_FALSE(poster.info.DoPost(QStringLiteral("x"), reply));
    poster.info.AddPostFile(QStringLiteral("gone"), QStringLiteral("/nonexistent/file.bin"));
    EXPECT_THROW(poster.info.DoPost(QStringLiteral("x"), reply), EFOpenError);
    EXPECT_TRUE(poster.info.DoPost(QStringLiteral("x"), reply));
    const QJsonArray requests = server.Requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(partsOf(requests[3].toObject()), QByteArrayList{"perm||text/xml; charset=utf-8|8bit|1"});
}

TEST(ZorvHttpPost, BasicAuthenticationGoesWithTheFirstRequestWhenAnyPartIsSet)
{
    const struct {
        const char* uid;
        const char* pwd;
        const char* authorization;
    } cases[] = {
        {"", "", nullptr},
        {"u", "", "Basic dTo="},
        {"", "p", "Basic OnA="},
        {"u", "p", "Basic dTpw"},
    };
    for (const auto& c : cases) {
        TLoopbackHttpServer server({QStringLiteral("200:OK")});
        TPoster poster(server.Url());
        poster.info.SetServerUID(q(c.uid));
        poster.info.SetServerPwd(q(c.pwd));
        TMemoryStream reply;
        ASSERT_TRUE(poster.info.DoPost(QStringLiteral("x"), reply));
        const QJsonArray requests = server.Requests();
        ASSERT_EQ(requests.size(), 1);
        const QJsonObject headers = header(requests[0].toObject());
        EXPECT_EQ(headers[u"authorization"].toString(), q(c.authorization ? c.authorization : ""))
            << c.uid << c.pwd;
    }
}

// The loopback server stands in as the proxy for a remote plain-http server:
// whatever it receives would have crossed the network in clear.
TEST(ZorvHttpPost, CredentialsNeverTravelOverPlainHttpToAnotherMachine)
{
    const struct {
        const char* what;
        void (*setUp)(TZorvWebServerInfo&);
        bool sent;
    } cases[] = {
        {"no credentials", [](TZorvWebServerInfo&) {}, true},
        {"empty user field", [](TZorvWebServerInfo& i) { i.AddPostItem(QStringLiteral("user"), QString()); }, true},
        {"password field", [](TZorvWebServerInfo& i) { i.AddPostItem(QStringLiteral("PWD"), QStringLiteral("s")); }, false},
        {"user field", [](TZorvWebServerInfo& i) { i.AddPermPostItem(QStringLiteral("user"), QStringLiteral("u")); }, false},
        {"cred field", [](TZorvWebServerInfo& i) { i.AddPostItem(QStringLiteral(" cred "), QStringLiteral("c")); }, false},
        {"server account", [](TZorvWebServerInfo& i) { i.SetServerPwd(QStringLiteral("s")); }, false},
        {"form account", [](TZorvWebServerInfo& i) { i.SetUid(QStringLiteral("u")); }, false},
    };
    for (const auto& c : cases) {
        TLoopbackHttpServer proxy({QStringLiteral("200:OK")});
        TPoster poster(QStringLiteral("http://data.example.invalid/api"));
        poster.info.SetProxyServer(QStringLiteral("127.0.0.1"));
        poster.info.SetProxyPort(proxy.Port());
        poster.info.SetProxyUID(QStringLiteral("pu"));
        poster.info.SetProxyPwd(QStringLiteral("pp"));
        c.setUp(poster.info);
        TMemoryStream reply;
        EXPECT_EQ(poster.info.DoPost(QStringLiteral("cmd"), reply), c.sent) << c.what;
        EXPECT_EQ(poster.info.Refused(), !c.sent) << c.what;
        const QJsonArray requests = proxy.Requests();
        ASSERT_EQ(requests.size(), c.sent ? 1 : 0) << c.what;
        if (c.sent) {
            EXPECT_EQ(requests[0][u"path"].toString(), QStringLiteral("http://data.example.invalid/api/cmd"));
            EXPECT_EQ(header(requests[0].toObject())[u"proxy-authorization"].toString(), QStringLiteral("Basic cHU6cHA="));
        }
    }
}

TEST(ZorvHttpPost, AnAddressWithoutSchemeIsReachedOverHttpsWithCertificatesChecked)
{
    TLoopbackHttpServer plain({QStringLiteral("200:OK")});
    TLoopbackHttpServer selfSigned({QStringLiteral("--tls"), QStringLiteral("200:OK")});
    for (const QString& server : {QStringLiteral("127.0.0.1:%1").arg(plain.Port()),
                                  QStringLiteral("https://127.0.0.1:%1").arg(selfSigned.Port())}) {
        TPoster poster(server);
        // A plain server may wait for the rest of a TLS greeting it cannot read.
        poster.http.SetConnectTimeout(1000);
        TMemoryStream reply;
        EXPECT_FALSE(poster.info.DoPost(QStringLiteral("x"), reply)) << server.toStdString();
        EXPECT_EQ(reply.Size(), 0);
    }
    EXPECT_EQ(plain.Requests().size(), 0);
    EXPECT_EQ(selfSigned.Requests().size(), 0);
}

}  // namespace

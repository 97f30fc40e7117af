/*
 * Checks that HasInternetConnection sends one HEAD request to the endpoint's root and reports true
 * only for the 2xx replies listed, and false otherwise. It also checks that a closed port, a
 * silent server or a silent name server yields false within the set limits. TProbeAt redirects the
 * probe for one scope, so each loop iteration gets its own server and endpoint.
 */
#include "foundation/ZorvInternetUtils.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Points the probe at a loopback address for one test.
class TProbeAt {
public:
    // The connect limit is fixed at 1000 ms; only the total limit varies between tests.
    TProbeAt(const QString& aUrl, int aTotalTimeoutMs = 2000)
    {
        TZorvInternetUtils::SetConnectivityEndpoint(aUrl, 1000, aTotalTimeoutMs);
    }
    // Restoring the default in the destructor keeps later tests from probing a server that no
    // longer exists.
    ~TProbeAt() { TZorvInternetUtils::SetConnectivityEndpoint(QString::fromLatin1(TZorvInternetUtils::kDefaultEndpoint)); }
};

TEST(ZorvInternetUtils, AHeadRequestThatCompletesMeansConnected)
{
    const struct {
        const char* reply;
        bool connected;
    } cases[] = {
        {"200:", true},
        {"204:", true},
        {"404:", false},
        {"503:", false},
        {"drop", false},
    };
    for (const auto& c : cases) {
        TLoopbackHttpServer server({QString::fromLatin1(c.reply)});
        TProbeAt probe(server.Url());
        EXPECT_EQ(TZorvInternetUtils::HasInternetConnection(), c.connected) << c.reply;
        const QJsonArray requests = server.Requests();
        // Exactly one request shows the probe does not retry, even after a failing status or a
        // dropped reply.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0][u"method"].toString(), QStringLiteral("HEAD"));
        EXPECT_EQ(requests[0][u"path"].toString(), QStringLiteral("/"));
    }
}

TEST(ZorvInternetUtils, AClosedPortOrASilentServerAnswersFalseWithinTheTimeOuts)
{
    QString closedUrl;
    {
        // Letting the server go out of scope frees its port, so closedUrl points at nothing
        // listening.
        TLoopbackHttpServer gone({QStringLiteral("200:")});
        closedUrl = gone.Url();
    }
    TLoopbackHttpServer silent({QStringLiteral("slow:4:late")});
    for (const QString& url : {closedUrl, silent.Url()}) {
        TProbeAt probe(url, 1000);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(TZorvInternetUtils::HasInternetConnection()) << url.toStdString();
        // The 3000 ms bound leaves 2000 ms of slack over the 1000 ms connect and total limits.
        EXPECT_LT(timer.elapsed(), 3000);
    }
}

// The system's resolver waits 30 s for a name server that never answers;
// the probe keeps its own limits all the same.
TEST(ZorvInternetUtils, ASilentNameServerDoesNotStretchTheTimeOuts)
{
    const struct {
        int connectMs;
        int totalMs;
    } cases[] = {
        {TZorvInternetUtils::kDefaultConnectTimeoutMs, TZorvInternetUtils::kDefaultTotalTimeoutMs},
        {2000, 2000},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        const TOracleResult run =
            RunTool(QStringLiteral(QUENLAR_SILENT_NETWORK_PROBE),
                    {dir.File("resolv.conf"), QString::number(c.connectMs), QString::number(c.totalMs)});
        // Exit code 77 makes the test a skip, with the tool's output as the reason.
        if (run.exitCode == 77)
            GTEST_SKIP() << "needs root in network and mount namespaces of its own: " << run.output.toStdString();
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QStringList answer = run.output.trimmed().split(u' ');
        ASSERT_EQ(answer.size(), 2) << run.output.toStdString();
        EXPECT_EQ(answer[0], "false");
        // For example, with 2000 ms to connect and 2000 ms in total, the reported time must stay
        // below 3000 ms.
        EXPECT_LT(answer[1].toInt(), std::min(c.connectMs, c.totalMs) + 1000) << c.connectMs << " ms to connect";
    }
}

}  // namespace

#include "tests/support/LoopbackHttpServer.h"

#include <QJsonDocument>

TLoopbackHttpServer::TLoopbackHttpServer(const QStringList& aReplies)
{
    fProcess.start(QStringLiteral(QUENLAR_PYTHON),
                   QStringList{QStringLiteral(QUENLAR_ORACLES_DIR "/http_server.py")} + aReplies);
    while (fProcess.waitForReadyRead(10000) && !fProcess.canReadLine()) {
    }
    fPort = fProcess.readLine().trimmed().toInt();
}

TLoopbackHttpServer::~TLoopbackHttpServer()
{
    Requests();
}

QString TLoopbackHttpServer::Url(const QString& aPath) const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(fPort) + aPath;
}

QJsonArray TLoopbackHttpServer::Requests()
{
    if (fStopped)
        return fRequests;
    fStopped = true;
    fProcess.closeWriteChannel();
    fProcess.waitForFinished(70000);
    fRequests = QJsonDocument::fromJson(fProcess.readAllStandardOutput().trimmed()).array();
    return fRequests;
}

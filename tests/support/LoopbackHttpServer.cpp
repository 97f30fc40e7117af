#include "tests/support/LoopbackHttpServer.h"

TLoopbackHttpServer::TLoopbackHttpServer(const QStringList& aReplies)
    : fServer(QStringLiteral("http_server.py"), aReplies)
{
}

QString TLoopbackHttpServer::Url(const QString& aPath) const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(Port()) + aPath;
}

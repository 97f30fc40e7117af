#include "tests/support/LoopbackHttpServer.h"

TLoopbackHttpServer::TLoopbackHttpServer(const QStringList& aReplies)
    : fServer(QStringLiteral("http_server.py"), aReplies)
{
}

QString TLoopbackHttpServer::Url(const QString& aPath) const
{
    const QString scheme = CertificateFile().isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(Port()) + aPath;
}

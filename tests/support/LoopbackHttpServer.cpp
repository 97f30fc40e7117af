/*
 * Wraps an oracle server that runs http_server.py with the replies as its arguments. It builds
 * URLs from the port that server reports and reads the parts of recorded multipart requests, whose
 * bytes arrive hex-encoded.
 */
#include "tests/support/LoopbackHttpServer.h"

TLoopbackHttpServer::TLoopbackHttpServer(const QStringList& aReplies)
    : fServer(QStringLiteral("http_server.py"), aReplies)
{
}

QString TLoopbackHttpServer::Url(const QString& aPath) const
{
    // The scheme follows whether the server produced a certificate.
    const QString scheme = CertificateFile().isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(Port()) + aPath;
}

QStringList FormPartNames(const QJsonObject& aRequest)
{
    QStringList names;
    for (const QJsonValue& part : aRequest[u"parts"].toArray())
        names.append(part[u"name"].toString());
    return names;
}

QByteArray FormPartData(const QJsonObject& aRequest, const QString& aName)
{
    for (const QJsonValue& part : aRequest[u"parts"].toArray()) {
        // Only the first part with the name is returned; later duplicates are ignored.
        if (part[u"name"].toString() == aName)
            return QByteArray::fromHex(part[u"data_hex"].toString().toLatin1());
    }
    return {};
}

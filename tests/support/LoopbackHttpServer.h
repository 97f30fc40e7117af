#pragma once
// A scripted HTTP server on 127.0.0.1 for the tests (tests/oracles/
// http_server.py): each reply answers one request in order, the last one the
// rest ("200:OK", "500:down", "slow:3:late", "drop", "big:40000000"); a first
// "--tls" makes it speak https with a throwaway certificate. It records every
// request, with multipart bodies parsed by Python's email package, and stops
// when the object goes or Requests() is called (by itself after 600 s).

#include "tests/support/OracleServer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class TLoopbackHttpServer {
public:
    explicit TLoopbackHttpServer(const QStringList& aReplies);

    int Port() const { return fServer.Greeting().value(0).toInt(); }
    // "http://127.0.0.1:<port>/" (https with TLS) followed by aPath.
    QString Url(const QString& aPath = QString()) const;
    // The certificate's PEM file while the server runs; empty without TLS.
    QString CertificateFile() const { return fServer.CertificateFile(); }
    // Stops the server: one object per request it saw, in order.
    QJsonArray Requests() { return fServer.Records(); }

private:
    TOracleServer fServer;
};

// The names of a recorded multipart request's parts, in order.
QStringList FormPartNames(const QJsonObject& aRequest);
// The bytes of the first part of that name; empty when there is none.
QByteArray FormPartData(const QJsonObject& aRequest, const QString& aName);

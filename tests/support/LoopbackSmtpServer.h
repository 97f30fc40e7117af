#pragma once
// An SMTP server on 127.0.0.1 for the tests (tests/oracles/smtp_server.py,
// aiosmtpd): with STARTTLS on a throwaway certificate or without it, with an
// account or open. It records every mail, read back by Python's email
// package, and stops when the object goes or Mails() is called (by itself
// after 600 s).

#include "tests/support/OracleServer.h"

#include <QJsonArray>
#include <QString>

class TLoopbackSmtpServer {
public:
    // An empty user offers no AUTH.
    TLoopbackSmtpServer(bool aStartTls, const QString& aUser = {}, const QString& aPassword = {});

    int Port() const { return fServer.Greeting().value(0).toInt(); }
    // The certificate's PEM file while the server runs; empty without STARTTLS.
    QString CertificateFile() const { return fServer.CertificateFile(); }
    // Stops the server: one object per mail it took, in order.
    QJsonArray Mails() { return fServer.Records(); }

private:
    TOracleServer fServer;
};

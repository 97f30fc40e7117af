/*
 * Turns the constructor's choices into arguments for smtp_server.py: "--tls" for STARTTLS, and
 * "--auth user:password" only when a user is given.
 */
#include "tests/support/LoopbackSmtpServer.h"

namespace {

QStringList arguments(bool aStartTls, const QString& aUser, const QString& aPassword)
{
    QStringList list;
    if (aStartTls)
        list << QStringLiteral("--tls");
    if (!aUser.isEmpty())
        list << QStringLiteral("--auth") << aUser + u':' + aPassword;
    return list;
}

}  // namespace

TLoopbackSmtpServer::TLoopbackSmtpServer(bool aStartTls, const QString& aUser, const QString& aPassword)
    : fServer(QStringLiteral("smtp_server.py"), arguments(aStartTls, aUser, aPassword))
{
}

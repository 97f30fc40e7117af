/*
 * Starts an oracle script under the configured Python and keeps its first line as the greeting. On
 * the first call to Records(), or on destruction, it closes the script's stdin, waits for it to
 * end and parses the rest of its output as one JSON array. fStopped makes any later call return
 * the saved array.
 */
#include "tests/support/OracleServer.h"

#include "tests/support/WaitLimit.h"

#include <QJsonDocument>

TOracleServer::TOracleServer(const QString& aScript, const QStringList& aArguments)
{
    fProcess.start(QStringLiteral(QUENLAR_PYTHON), QStringList{QStringLiteral(QUENLAR_ORACLES_DIR "/") + aScript} + aArguments);
    // Waits until a whole line is buffered, or until one wait of cWebTimeoutMs brings nothing; a
    // script that never prints leaves an empty greeting.
    while (fProcess.waitForReadyRead(cWebTimeoutMs) && !fProcess.canReadLine()) {
    }
    fGreeting = QString::fromUtf8(fProcess.readLine().trimmed()).split(u' ');
}

TOracleServer::~TOracleServer()
{
    Records();
}

QJsonArray TOracleServer::Records()
{
    if (fStopped)
        return fRecords;
    fStopped = true;
    fProcess.closeWriteChannel();
    fProcess.waitForFinished(cWebTimeoutMs);
    fRecords = QJsonDocument::fromJson(fProcess.readAllStandardOutput().trimmed()).array();
    return fRecords;
}

QString TOracleServer::CertificateFile() const
{
    const QString file = fGreeting.value(1);
    return file == u"-" ? QString() : file;
}

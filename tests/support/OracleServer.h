#pragma once
// A server script of tests/oracles run for one test: it prints its port (and
// what else a client needs) on its first line, serves until its stdin
// closes, then prints what it recorded as one JSON array. It stops when the
// object goes or Records() is called (by itself after 600 s).

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class TOracleServer {
public:
    TOracleServer(const QString& aScript, const QStringList& aArguments);
    ~TOracleServer();
    TOracleServer(const TOracleServer&) = delete;
    TOracleServer& operator=(const TOracleServer&) = delete;

    // The words of the first line.
    const QStringList& Greeting() const { return fGreeting; }
    // A server that speaks TLS names its certificate's PEM file as the
    // second word, the others "-": the file, or empty.
    QString CertificateFile() const;
    // Stops the server: what it recorded, in order.
    QJsonArray Records();

private:
    QProcess fProcess;
    QStringList fGreeting;
    QJsonArray fRecords;
    bool fStopped = false;
};

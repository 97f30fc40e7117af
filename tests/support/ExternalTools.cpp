#include "tests/support/ExternalTools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <stdexcept>

TOracleResult RunTool(const QString& aProgram, const QStringList& aArguments, const QByteArray& aInput)
{
    QProcess process;
    process.start(aProgram, aArguments);
    TOracleResult result;
    if (!process.waitForStarted(10000)) {
        result.errors = process.errorString();
        return result;
    }
    process.write(aInput);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString Sqlite3(const QString& aPath, const QString& aSql)
{
    const TOracleResult result = RunTool(QStringLiteral("sqlite3"), {aPath}, aSql.toUtf8());
    if (result.exitCode != 0 || !result.errors.isEmpty())
        throw std::runtime_error(("sqlite3 failed: " + result.errors).toStdString());
    return result.output;
}

void MakeDbf(const QString& aPath, const QStringList& aFields, const QList<QStringList>& aRows)
{
    if (RunTool(QStringLiteral("dbfcreate"), QStringList{aPath} + aFields).exitCode != 0)
        throw std::runtime_error("dbfcreate failed");
    for (const QStringList& row : aRows) {
        if (RunTool(QStringLiteral("dbfadd"), QStringList{aPath} + row).exitCode != 0)
            throw std::runtime_error("dbfadd failed");
    }
}

QByteArray Sha256(const QString& aPath)
{
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

#include "tests/support/Oracle.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

TOracleResult RunOracle(const QString& aScript, const QStringList& aArguments, const QByteArray& aInput)
{
    QProcess process;
    QStringList arguments{QStringLiteral(QUENLAR_ORACLES_DIR "/") + aScript};
    arguments += aArguments;
    process.start(QStringLiteral(QUENLAR_PYTHON), arguments);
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

QStringList DecodeRecord(const QByteArray& aBytes, const QString& aLayout)
{
    const TOracleResult result = RunOracle(QStringLiteral("records.py"), {aLayout}, aBytes);
    if (result.exitCode != 0)
        return {QStringLiteral("oracle failed: ") + result.errors};
    return result.output.split(u'\n', Qt::SkipEmptyParts);
}

QString SqliteCommandLine(const QString& aPath, const QString& aSql)
{
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {aPath, aSql});
    cli.waitForFinished();
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

QByteArray FileHash(const QString& aPath)
{
    QFile file(aPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aPath.toStdString();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

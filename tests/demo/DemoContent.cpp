#include "tests/demo/DemoContent.h"

#include <QProcess>

QString DemoContentPath()
{
    return QStringLiteral(QUENLAR_DEMO_CONTENT);
}

TSqliteDatabase OpenDemoContent()
{
    return TSqliteDatabase(DemoContentPath(), TSqliteDatabase::TOpenMode::ReadOnly);
}

QStringList SqliteCli(const QString& aSql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral(QUENLAR_SQLITE3), {QStringLiteral("-readonly"), DemoContentPath(), aSql});
    if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0)
        return {QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(sqlite.readAllStandardError())};
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

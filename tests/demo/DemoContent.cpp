/*
 * Gives the tests two ways to read the built demo content database, whose path comes from a
 * build-time macro. One way is read-only through the SQLite wrapper, which is how OpenDemoContent
 * opens it. The other is the sqlite3 program run as a separate process, which is how SqliteCli
 * reads it. ContentRow, ContentValue, DemoLanguages and ContentRows each open their own connection
 * and take a table's value column from the table's name. IniSections is plain text splitting, used
 * on settings that hold ini text.
 */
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

QStringList SqliteCli(const QString& aSql, const QString& aDatabase)
{
    QProcess sqlite;
    QStringList arguments{aDatabase, aSql};
    // Only the demo content gets "-readonly"; any other path, such as a temporary user database,
    // can be written.
    if (aDatabase == DemoContentPath())
        arguments.prepend(QStringLiteral("-readonly"));
    sqlite.start(QStringLiteral(QUENLAR_SQLITE3), arguments);
    // On a timeout or a nonzero exit, the result is a single "sqlite3 failed: " line with the
    // error output, so a test comparing rows fails and shows the message.
    if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0)
        return {QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(sqlite.readAllStandardError())};
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

std::optional<QString> ContentRow(const QString& aTable, const QString& anId, const QString& aLang)
{
    TSqliteDatabase db = OpenDemoContent();
    TSqliteStatement select = db.Prepare(
        QStringLiteral("SELECT [%1] FROM [%2] WHERE id = ? AND lang = ?;").arg(aTable.chopped(1), aTable));
    select.Bind(1, anId);
    select.Bind(2, aLang);
    // Only the first matching row is read; no match gives nullopt.
    if (!select.Step())
        return std::nullopt;
    return select.ColumnText(0);
}

std::optional<QString> ContentValue(const QString& aTable, const QString& anId, const QString& aLang)
{
    std::optional<QString> value = ContentRow(aTable, anId, aLang);
    return value ? value : ContentRow(aTable, anId, QString());
}

QStringList DemoLanguages()
{
    QStringList codes;
    const QString menu =
        ContentRow(QStringLiteral("appsettings"), QStringLiteral("app.languages"), QString()).value_or(QString());
    for (const QString& line : menu.split(u'\n', Qt::SkipEmptyParts))
        codes << line.section(u'=', 0, 0).trimmed();
    return codes;
}

QList<TContentRow> ContentRows(const QString& aTable)
{
    TSqliteDatabase db = OpenDemoContent();
    TSqliteStatement select =
        db.Prepare(QStringLiteral("SELECT id, lang, [%1] FROM [%2] ORDER BY id, lang;").arg(aTable.chopped(1), aTable));
    QList<TContentRow> rows;
    while (select.Step())
        rows.append({select.ColumnText(0), select.ColumnText(1), select.ColumnText(2)});
    return rows;
}

QMap<QString, QStringList> IniSections(const QString& aText)
{
    QMap<QString, QStringList> sections;
    QString current;
    for (const QString& line : aText.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // The header line itself is not kept. Lines before the first header are dropped, and so
        // are lines after a "[]" header, because their section name is empty.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
            current = trimmed.mid(1, trimmed.size() - 2);
        else if (!current.isEmpty())
            sections[current] << line;
    }
    return sections;
}

#pragma once
// The built demo content database, read for the tests: with our SQLite
// wrapper (read-only) and with the sqlite3 command line as an outside reader.

#include "foundation/ZorvSqlite.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// kvapp.dat as the build made it.
QString DemoContentPath();
// The content database opened read-only.
TSqliteDatabase OpenDemoContent();
// Runs one query with the sqlite3 command line over aDatabase (the demo
// content by default): one output line per row, columns separated by "|".
QStringList SqliteCli(const QString& aSql, const QString& aDatabase = DemoContentPath());

// The row of aTable (appsettings or texts) for anId in exactly aLang.
std::optional<QString> ContentRow(const QString& aTable, const QString& anId, const QString& aLang);
// As the program looks it up: the row of aLang, else the language-neutral row.
std::optional<QString> ContentValue(const QString& aTable, const QString& anId, const QString& aLang);
// The language codes of "app.languages", in menu order.
QStringList DemoLanguages();
// Every value of aTable (appsettings or texts) with its id and lang.
struct TContentRow {
    QString id;
    QString lang;
    QString value;
};
QList<TContentRow> ContentRows(const QString& aTable);

// An ini text's sections as written (every line kept), by section name.
QMap<QString, QStringList> IniSections(const QString& aText);

#pragma once
// The built demo content database, read for the tests: with our SQLite
// wrapper (read-only) and with the sqlite3 command line as an outside reader.

#include "foundation/ZorvSqlite.h"

#include <QString>
#include <QStringList>

// kvapp.dat as the build made it.
QString DemoContentPath();
// The content database opened read-only.
TSqliteDatabase OpenDemoContent();
// Runs one query with the sqlite3 command line over the demo content: one
// output line per row, columns separated by "|".
QStringList SqliteCli(const QString& aSql);

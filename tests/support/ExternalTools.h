#pragma once
// Files made by outside tools for the tests of external tables: SQLite files
// by the sqlite3 command line, dBase tables by shapelib's dbfcreate and
// dbfadd, Firebird databases by isql-fb and gfix; and the SHA-256 of a file,
// to show that reading left it unchanged.

#include "tests/support/Oracle.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs aProgram with the arguments, feeding aInput on stdin.
TOracleResult RunTool(const QString& aProgram, const QStringList& aArguments, const QByteArray& aInput = {},
                      const QProcessEnvironment& anEnvironment = QProcessEnvironment::systemEnvironment());
// Runs aSql through the sqlite3 command line on aPath; raises on failure.
QString Sqlite3(const QString& aPath, const QString& aSql);
// A dBase table: aFields as dbfcreate takes them ("-s", "NAME", "20", ...),
// then one dbfadd per row.
void MakeDbf(const QString& aPath, const QStringList& aFields, const QList<QStringList>& aRows);
// A Firebird database made by isql-fb in embedded mode: created with UTF8
// as its character set, then aSql (tables and rows) run and committed, and
// marked read-only with gfix when aReadOnly. Starting the engine is slow, so
// each script is made once into the build folder and copied from there.
void MakeFirebird(const QString& aPath, const QString& aSql, bool aReadOnly);
QByteArray Sha256(const QString& aPath);

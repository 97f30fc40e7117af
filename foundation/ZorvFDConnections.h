#pragma once
// Connection texts of the data-access layer for each kind of database file,
// and the kind guessed back from such a text. Class functions only.
//
// The texts are descriptions, never a way to open anything: values are
// joined unquoted, so a ";" in a file name would change their meaning. The
// data-access layer (ZorvDataSets.h) opens files by path and kind instead.

#include "foundation/ZorvTypes.h"

#include <QString>
#include <array>

// The driver id of each kind, indexed by TDbType; empty where the layer has none.
extern const std::array<QString, TDbTypeCount> FDDbDriverNames;

class TFDConnectionStrings {
public:
    TFDConnectionStrings() = delete;

    // The SQL Server instance the SQL Server text names.
    static QString gMSSqlServer;

    // By the kind of fn (TDbUtils::GetDbType); empty for kinds without a builder.
    static QString MakeConnString(const QString& fn, const QString& uid, const QString& pwd);
    static QString MakeAccessConnString(const QString& fn, const QString& uid, const QString& pwd);
    static QString MakeExcelConnString(const QString& fn, const QString& uid, const QString& pwd);
    // Names the folder of fn, not the file.
    static QString MakeDbfConnString(const QString& fn, const QString& uid, const QString& pwd);
    static QString MakeMSSqlConnString(const QString& db, const QString& uid, const QString& pwd);
    static QString MakePostgresConnString(const QString& db, const QString& uid, const QString& pwd);
    static QString MakeSqliteConnString(const QString& fn, const QString& uid, const QString& pwd);
    static QString MakeFireBirdConnString(const QString& fn, const QString& uid, const QString& pwd);
    static QString MakeInterbaseConnString(const QString& fn, const QString& uid, const QString& pwd);
    static QString MakeMySqlConnString(const QString& db, const QString& uid, const QString& pwd);

    // The kind named by the text's "DriverID=" item; without one, the first
    // kind whose driver id occurs in the text, then the words "access",
    // "excel" and "dbase"; else dbtUnknown.
    static TDbType DbTypeFromConnectionString(const QString& aConnectionString);
};

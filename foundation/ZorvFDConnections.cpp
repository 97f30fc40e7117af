/*
 * Builds connection texts by joining "key=value" items, each ended by ";", taking driver ids from
 * a table indexed by kind, and reads a kind back from such a text. MakeConnString picks a builder
 * from the file's kind. The builders that take a database name rather than a file (MSSql,
 * Postgres, MySql) are reached only directly. DbTypeFromConnectionString trusts a DriverID item
 * first and otherwise falls back on substring searches of the lowercased text.
 */
#include "foundation/ZorvFDConnections.h"

#include "foundation/ZorvDbUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QStringList>

// Each entry is the DriverID value for the kind at that index; DbTypeFromConnectionString never
// matches an empty entry.
const std::array<QString, TDbTypeCount> FDDbDriverNames = {
    QString(), QString(), QStringLiteral("MSAcc"), QString(), QString(), QString(), QString(), QString(),
    QString(), QStringLiteral("MSSQL"), QStringLiteral("PG"), QStringLiteral("SQLite"), QStringLiteral("FB"),
    QStringLiteral("IB"), QString(), QString(),
};

// The doubled backslash is one backslash in the text; being a plain static, a new value applies to
// every SQL Server text built after it is set.
QString TFDConnectionStrings::gMSSqlServer = QStringLiteral("localhost\\SQLEXPRESS");

namespace {

QString driverLine(TDbType aKind)
{
    // Indexes the table by the kind's enum value, so the table's order must follow TDbType.
    return QStringLiteral("DriverID=") + FDDbDriverNames[static_cast<int>(aKind)];
}

// Each line followed by ";", then the user and password lines when given.
QString joinLines(QStringList aLines, const QString& uid, const QString& pwd)
{
    // An empty user or password adds no item at all; every item, the last included, ends with ";",
    // so {"A=1","B=2"} with user "u" gives "A=1;B=2;User_Name=u;".
    if (!uid.isEmpty())
        aLines << QStringLiteral("User_Name=") + uid;
    if (!pwd.isEmpty())
        aLines << QStringLiteral("Password=") + pwd;
    QString text;
    for (const QString& line : aLines)
        text += line + u';';
    return text;
}

QString folderOf(const QString& fn)
{
    // Keeps the trailing "/": "d/x/t.dbf" gives "d/x/". With no "/", lastIndexOf is -1 and the
    // result is empty; only "/" counts as a separator.
    return fn.left(fn.lastIndexOf(u'/') + 1);
}

}  // namespace

QString TFDConnectionStrings::MakeConnString(const QString& fn, const QString& uid, const QString& pwd)
{
    // Kinds without a file builder here, MSSql, Postgres and MySql among them, fall to the default
    // and give an empty text.
    switch (TDbUtils::GetDbType(fn)) {
    case TDbType::dbtDBase: return MakeDbfConnString(fn, uid, pwd);
    case TDbType::dbtAccess: return MakeAccessConnString(fn, uid, pwd);
    case TDbType::dbtExcel: return MakeExcelConnString(fn, uid, pwd);
    case TDbType::dbtSqlite: return MakeSqliteConnString(fn, uid, pwd);
    case TDbType::dbtFireBird: return MakeFireBirdConnString(fn, uid, pwd);
    case TDbType::dbtInterbase: return MakeInterbaseConnString(fn, uid, pwd);
    default: return QString();
    }
}

QString TFDConnectionStrings::MakeAccessConnString(const QString& fn, const QString& uid, const QString& pwd)
{
    return joinLines({driverLine(TDbType::dbtAccess), QStringLiteral("Database=") + fn}, uid, pwd);
}

QString TFDConnectionStrings::MakeExcelConnString(const QString& fn, const QString& uid, const QString& pwd)
{
    return joinLines({QStringLiteral("DriverID=ODBC"),
                      QStringLiteral("ODBCDriver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)}"),
                      QStringLiteral("Database=") + fn},
                     uid, pwd);
}

QString TFDConnectionStrings::MakeDbfConnString(const QString& fn, const QString& uid, const QString& pwd)
{
    const QString d = folderOf(fn);
    // The folder, not the file, fills DBQ, DefaultDir and Database; the ODBCAdvanced value carries
    // its own ";" separators, so the joined text holds more ";" than items.
    return joinLines({QStringLiteral("DriverID=ODBC"), QStringLiteral("ODBCDriver=Microsoft dBASE Driver (*.dbf)"),
                      QStringLiteral("ODBCAdvanced=Extended Properties=dBASE IV;DBQ=") + d +
                          QStringLiteral(";DefaultDir=") + d + QStringLiteral(";DriverId=277;Exclusive=0;"),
                      QStringLiteral("Database=") + d},
                     uid, pwd);
}

QString TFDConnectionStrings::MakeMSSqlConnString(const QString& db, const QString& uid, const QString& pwd)
{
    return joinLines({driverLine(TDbType::dbtMSSql), QStringLiteral("Database=") + db,
                      QStringLiteral("Server=") + gMSSqlServer},
                     uid, pwd);
}

QString TFDConnectionStrings::MakePostgresConnString(const QString& db, const QString& uid, const QString& pwd)
{
    return joinLines({driverLine(TDbType::dbtPostgres), QStringLiteral("Database=") + db}, uid, pwd);
}

QString TFDConnectionStrings::MakeSqliteConnString(const QString& fn, const QString& uid, const QString& pwd)
{
    return joinLines({driverLine(TDbType::dbtSqlite), QStringLiteral("Database=") + fn}, uid, pwd);
}

QString TFDConnectionStrings::MakeFireBirdConnString(const QString& fn, const QString& uid, const QString& pwd)
{
    return joinLines({driverLine(TDbType::dbtFireBird), QStringLiteral("Database=") + fn,
                      QStringLiteral("CharacterSet=win1251")},
                     uid, pwd);
}

QString TFDConnectionStrings::MakeInterbaseConnString(const QString& fn, const QString& uid, const QString& pwd)
{
    return joinLines({driverLine(TDbType::dbtInterbase), QStringLiteral("Database=") + fn,
                      QStringLiteral("CharacterSet=win1251")},
                     uid, pwd);
}

QString TFDConnectionStrings::MakeMySqlConnString(const QString& db, const QString& uid, const QString& pwd)
{
    return joinLines({driverLine(TDbType::dbtMySql), QStringLiteral("Database=") + db}, uid, pwd);
}

TDbType TFDConnectionStrings::DbTypeFromConnectionString(const QString& aConnectionString)
{
    // The driver item decides when there is one: a path that merely contains
    // "pg" or "ib" must not make an SQLite file a PostgreSQL database.
    bool hasDriverItem = false;
    // Only the first DriverID item is looked at, since the break ends the search whether or not
    // its id matched. section(u'=', 1) keeps everything after the first "=", so "DriverID = PG"
    // gives "PG" once trimmed.
    for (const QString& item : aConnectionString.split(u';')) {
        if (!TZorvTextCompare::AsciiSame(item.section(u'=', 0, 0).trimmed(), u"DriverID"))
            continue;
        hasDriverItem = true;
        const QString id = item.section(u'=', 1).trimmed();
        for (int kind = 0; kind < TDbTypeCount; ++kind) {
            if (!FDDbDriverNames[kind].isEmpty() && TZorvTextCompare::AsciiSame(FDDbDriverNames[kind], id))
                return static_cast<TDbType>(kind);
        }
        // An id missing from the table, such as ODBC in the Excel and dBase texts, ends here with
        // hasDriverItem set, skipping the substring search and going straight to the word checks.
        break;
    }
    const QString text = aConnectionString.toLower();
    if (!hasDriverItem) {
        // The first kind in table order whose lowercased id occurs anywhere wins: "Driver=sqlite"
        // has no DriverID item and finds "sqlite".
        for (int kind = 0; kind < TDbTypeCount; ++kind) {
            if (!FDDbDriverNames[kind].isEmpty() && text.contains(FDDbDriverNames[kind].toLower()))
                return static_cast<TDbType>(kind);
        }
    }
    // The words are tried in this order, so a text holding both "access" and "excel" gives
    // dbtAccess.
    if (text.contains(u"access"))
        return TDbType::dbtAccess;
    if (text.contains(u"excel"))
        return TDbType::dbtExcel;
    if (text.contains(u"dbase"))
        return TDbType::dbtDBase;
    return TDbType::dbtUnknown;
}

#pragma once
// The kinds of database a data link can reach. Stored as one byte; the
// numbers are part of stored configurations, so the order never changes.

#include <QtGlobal>

enum class TDbType : quint8 {
    dbtDBase,
    dbtParadox,
    dbtAccess,
    dbtSql,
    dbtXml,
    dbtExcel,
    dbtDokuWiki,
    dbtXHTML,
    dbtInMemory,
    dbtMSSql,
    dbtPostgres,
    dbtSqlite,
    dbtFireBird,
    dbtInterbase,
    dbtMySql,
    dbtUnknown,
};
constexpr int TDbTypeCount = 16;

#pragma once
// The user database ("user.db" in the per-user folder): the user's settings
// and the event log. It is created with UTF-16 text when absent; its tables
// come from the schema text the content holds, run at every start, so that
// text must be idempotent. The application relies on two tables:
//   settings(id, setting)                one row per user setting
//   eventlog(eventWhen, event, message)  eventWhen as local ISO time text,
//                                        "yyyy-MM-dd HH:mm:ss.zzz"
// Every write is posted at once; a failed write raises ESqliteError.

#include "foundation/ZorvSqlite.h"

#include <QString>
#include <optional>

class TKvUserDb {
public:
    // Creates the folder with its parents and opens or creates the file.
    explicit TKvUserDb(const QString& aFileName);

    const QString& FileName() const { return fDb.Path(); }

    // Runs the schema text; then the tables settings and eventlog must exist
    // (EKvContentError otherwise).
    void ApplySchema(const QString& aSchema, const QString& anExtraSchema);

    void Log(const QString& anEvent, const QString& aMessage);

    // The setting of the first row of that id; empty when there is none.
    QString Setting(const QString& anId);
    // Updates the first row of that id, or appends one.
    void SetSetting(const QString& anId, const QString& aValue);
    void ClearSettings();

private:
    TSqliteDatabase fDb;
    std::optional<TSqliteStatement> fLog;
    std::optional<TSqliteStatement> fFindSetting;
};

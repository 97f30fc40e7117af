#include "app/KvUserDb.h"

#include "app/KvContentDb.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

QString createdFolderFor(const QString& aFileName)
{
    QDir().mkpath(QFileInfo(aFileName).absolutePath());
    return aFileName;
}

}  // namespace

TKvUserDb::TKvUserDb(const QString& aFileName)
    : fDb(createdFolderFor(aFileName), TSqliteDatabase::TOpenMode::CreateUtf16)
{
}

void TKvUserDb::ApplySchema(const QString& aSchema, const QString& anExtraSchema)
{
    fDb.ExecuteScript(aSchema);
    fDb.ExecuteScript(anExtraSchema);
    for (const QString& table : {QStringLiteral("settings"), QStringLiteral("eventlog")}) {
        if (!fDb.TableExists(table))
            throw EKvContentError(
                QStringLiteral("The user database \"%1\" has no table \"%2\" after its schema ran").arg(FileName(), table));
    }
    fLog.emplace(fDb.Prepare(QStringLiteral("INSERT INTO eventlog (eventWhen, event, message) VALUES (?1, ?2, ?3);")));
    fFindSetting.emplace(
        fDb.Prepare(QStringLiteral("SELECT rowid, setting FROM settings WHERE id = ?1 COLLATE BINARY LIMIT 1;")));
}

void TKvUserDb::Log(const QString& anEvent, const QString& aMessage)
{
    fLog->Reset();
    fLog->Bind(1, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    fLog->Bind(2, anEvent);
    fLog->Bind(3, aMessage);
    while (fLog->Step()) {
    }
    fLog->Reset();
}

QString TKvUserDb::Setting(const QString& anId)
{
    fFindSetting->Reset();
    fFindSetting->Bind(1, anId);
    const QString setting = fFindSetting->Step() ? fFindSetting->ColumnText(1) : QString();
    fFindSetting->Reset();
    return setting;
}

void TKvUserDb::SetSetting(const QString& anId, const QString& aValue)
{
    TSqliteTransaction transaction(fDb);
    fFindSetting->Reset();
    fFindSetting->Bind(1, anId);
    const std::optional<qint64> row =
        fFindSetting->Step() ? std::optional<qint64>(fFindSetting->ColumnInt64(0)) : std::nullopt;
    fFindSetting->Reset();
    TSqliteStatement write =
        row ? fDb.Prepare(QStringLiteral("UPDATE settings SET setting = ?2 WHERE rowid = ?1;"))
            : fDb.Prepare(QStringLiteral("INSERT INTO settings (id, setting) VALUES (?1, ?2);"));
    if (row)
        write.Bind(1, *row);
    else
        write.Bind(1, anId);
    write.Bind(2, aValue);
    while (write.Step()) {
    }
    transaction.Commit();
}

void TKvUserDb::ClearSettings()
{
    fDb.ExecuteScript(QStringLiteral("DELETE FROM [settings];"));
}

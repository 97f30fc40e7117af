#include "app/KvUserDb.h"

#include "app/KvContentDb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Journals SQLite keeps beside a database file.
const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

QString createdFolderFor(const QString& aFileName)
{
    QDir().mkpath(QFileInfo(aFileName).absolutePath());
    return aFileName;
}

}  // namespace

EKvUserDbError::EKvUserDbError(const QString& aFileName)
    : Exception(QStringLiteral("The file \"%1\", which keeps your settings and answers, cannot be read: it is damaged "
                               "or it is not a database.")
                    .arg(aFileName)),
      fFileName(aFileName)
{
}

TKvUserDb::TKvUserDb(const QString& aFileName) : fFileName(createdFolderFor(aFileName))
{
    try {
        OpenFile();
        if (fState != TState::Saved)
            fDb = std::make_unique<TSqliteDatabase>(fFileName, TSqliteDatabase::TOpenMode::MemoryCopy);
    } catch (const ESqliteError& e) {
        if (e.NotADatabase())
            throw EKvUserDbError(fFileName);
        throw;
    }
}

void TKvUserDb::OpenFile()
{
    try {
        fDb = std::make_unique<TSqliteDatabase>(fFileName, TSqliteDatabase::TOpenMode::CreateUtf16);
    } catch (const ESqliteError& e) {
        if (e.NotADatabase())
            throw;
        fState = QFileInfo::exists(fFileName) ? TState::ReadOnly : TState::NotCreated;
        return;
    }
    if (fDb->IsReadOnly() || !Writable())
        fState = TState::ReadOnly;
}

// SQLite opens a file it may not write for reading, and a folder it may not
// write keeps it from making its journal: a write that changes nothing finds
// out both before anything else is written.
bool TKvUserDb::Writable()
{
    try {
        TSqliteStatement version = fDb->Prepare(QStringLiteral("PRAGMA user_version;"));
        const qint64 number = version.Step() ? version.ColumnInt64(0) : 0;
        fDb->ExecuteScript(QStringLiteral("BEGIN IMMEDIATE; PRAGMA user_version = %1; COMMIT;").arg(number));
        return true;
    } catch (const ESqliteError& e) {
        if (e.NotADatabase())
            throw;
        return false;
    }
}

QString TKvUserDb::AsideName(const QString& aFileName, const QDate& aDate)
{
    const QString dated = aFileName + QStringLiteral(".broken-") + aDate.toString(QStringLiteral("yyyy-MM-dd"));
    QString name = dated;
    for (int number = 2; QFileInfo::exists(name); ++number)
        name = dated + u'-' + QString::number(number);
    return name;
}

void TKvUserDb::MoveAside(const QString& aFileName, const QString& aAsideName)
{
    if (!QFile::rename(aFileName, aAsideName))
        throw EKvUserDbError(aFileName);
    // A journal left beside a new file would be played into it.
    for (const char* suffix : kJournalSuffixes) {
        const QString journal = aFileName + QLatin1String(suffix);
        if (QFileInfo::exists(journal))
            QFile::rename(journal, aAsideName + QLatin1String(suffix));
    }
}

void TKvUserDb::ApplySchema(const QString& aSchema, const QString& anExtraSchema)
{
    try {
        fDb->ExecuteScript(aSchema);
        fDb->ExecuteScript(anExtraSchema);
    } catch (const ESqliteError& e) {
        if (e.NotADatabase())
            throw EKvUserDbError(fFileName);
        throw;
    }
    for (const QString& table : {QStringLiteral("settings"), QStringLiteral("eventlog")}) {
        if (!fDb->TableExists(table))
            throw EKvContentError(
                QStringLiteral("The user database \"%1\" has no table \"%2\" after its schema ran").arg(FileName(), table));
    }
    fLog.emplace(fDb->Prepare(QStringLiteral("INSERT INTO eventlog (eventWhen, event, message) VALUES (?1, ?2, ?3);")));
    fFindSetting.emplace(
        fDb->Prepare(QStringLiteral("SELECT rowid, setting FROM settings WHERE id = ?1 COLLATE BINARY LIMIT 1;")));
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
    TSqliteTransaction transaction(*fDb);
    fFindSetting->Reset();
    fFindSetting->Bind(1, anId);
    const std::optional<qint64> row =
        fFindSetting->Step() ? std::optional<qint64>(fFindSetting->ColumnInt64(0)) : std::nullopt;
    fFindSetting->Reset();
    TSqliteStatement write =
        row ? fDb->Prepare(QStringLiteral("UPDATE settings SET setting = ?2 WHERE rowid = ?1;"))
            : fDb->Prepare(QStringLiteral("INSERT INTO settings (id, setting) VALUES (?1, ?2);"));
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
    fDb->ExecuteScript(QStringLiteral("DELETE FROM [settings];"));
}

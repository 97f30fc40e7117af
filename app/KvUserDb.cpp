#include "app/KvUserDb.h"

#include "app/KvContentDb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

namespace {

const QString kSettings = QStringLiteral("settings");
const QString kEventLog = QStringLiteral("eventlog");

// Journals SQLite keeps beside a database file.
const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

QString createdFolderFor(const QString& aFileName)
{
    QDir().mkpath(QFileInfo(aFileName).absolutePath());
    return aFileName;
}

QString unusableMessage(const QString& aFileName, EKvUserDbError::TReason aReason)
{
    if (aReason == EKvUserDbError::TReason::OtherLayout)
        return QStringLiteral("The file \"%1\", which keeps your settings and answers, cannot be used: its tables are "
                              "another program's, or an older version's.")
            .arg(aFileName);
    return QStringLiteral("The file \"%1\", which keeps your settings and answers, cannot be read: it is damaged or it "
                          "is not a database.")
        .arg(aFileName);
}

}  // namespace

EKvUserDbError::EKvUserDbError(const QString& aFileName, TReason aReason)
    : Exception(unusableMessage(aFileName, aReason)), fFileName(aFileName), fReason(aReason)
{
}

TKvUserDb::TKvUserDb(const QString& aFileName, TUserDbPlace aPlace)
    : fFileName(aPlace == TUserDbPlace::File ? createdFolderFor(aFileName) : aFileName)
{
    if (aPlace == TUserDbPlace::Memory) {
        fState = TState::NotCreated;
        fDb = std::make_unique<TSqliteDatabase>(fFileName, QByteArray());
        return;
    }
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

TKvUserDb::~TKvUserDb()
{
    try {
        WriteKept(fCloseLockWaitMs);
    } catch (const ESqliteError&) {
        // What the database refuses at its close cannot be kept anywhere.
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
        CheckLayout();
        Write([&] {
            fDb->ExecuteScript(aSchema);
            fDb->ExecuteScript(anExtraSchema);
        });
    } catch (const ESqliteError& e) {
        if (e.NotADatabase())
            throw EKvUserDbError(fFileName);
        // A schema that a new database takes fails on this one because of its tables.
        if (e.SqlError() && RunsOnNewDatabase(aSchema, anExtraSchema))
            throw EKvUserDbError(fFileName, EKvUserDbError::TReason::OtherLayout);
        throw;
    }
    for (const QString& table : {kSettings, kEventLog}) {
        if (!fDb->TableExists(table))
            throw EKvContentError(
                QStringLiteral("The user database \"%1\" has no table \"%2\" after its schema ran").arg(FileName(), table));
    }
    try {
        fStatements.emplace(TStatements::PreparedOn(*fDb));
        ReadSettings();
    } catch (const ESqliteError& e) {
        // The schema made tables without a column the program uses.
        if (e.SqlError())
            throw EKvUserDbError(fFileName, EKvUserDbError::TReason::OtherLayout);
        throw;
    }
    // From now on a write that finds the file held keeps its changes for later.
    fDb->SetLockWait(0);
}

void TKvUserDb::ReadSettings()
{
    QHash<QString, QString> settings;
    TSqliteStatement rows = fDb->Prepare(QStringLiteral("SELECT id, setting FROM settings ORDER BY rowid;"));
    while (rows.Step()) {
        if (const QString id = rows.ColumnText(0); !settings.contains(id))
            settings.insert(id, rows.ColumnText(1));
    }
    fSettings = std::move(settings);
}

// Before the schema changes anything: the program's tables, where they are,
// have the columns it uses, and a database with tables has at least one of
// them (else it is another program's).
void TKvUserDb::CheckLayout()
{
    const bool settings = fDb->TableExists(kSettings);
    const bool eventlog = fDb->TableExists(kEventLog);
    if (!settings && !eventlog && fDb->Prepare(QStringLiteral("SELECT 1 FROM sqlite_master;")).Step())
        throw EKvUserDbError(fFileName, EKvUserDbError::TReason::OtherLayout);
    if ((settings && !HasColumns(kSettings, {QStringLiteral("id"), QStringLiteral("setting")})) ||
        (eventlog && !HasColumns(kEventLog, {QStringLiteral("eventWhen"), QStringLiteral("event"), QStringLiteral("message")})))
        throw EKvUserDbError(fFileName, EKvUserDbError::TReason::OtherLayout);
}

bool TKvUserDb::HasColumns(const QString& aTable, const QStringList& aColumns) const
{
    TSqliteStatement info = fDb->Prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1);"));
    info.Bind(1, aTable);
    QStringList columns;
    while (info.Step())
        columns << info.ColumnText(0);
    return std::all_of(aColumns.cbegin(), aColumns.cend(),
                       [&columns](const QString& aColumn) { return columns.contains(aColumn, Qt::CaseInsensitive); });
}

bool TKvUserDb::RunsOnNewDatabase(const QString& aSchema, const QString& anExtraSchema) const
{
    try {
        TSqliteDatabase fresh(fFileName, QByteArray());
        fresh.ExecuteScript(aSchema);
        fresh.ExecuteScript(anExtraSchema);
        return true;
    } catch (const ESqliteError&) {
        return false;
    }
}

TKvUserDb::TStatements TKvUserDb::TStatements::PreparedOn(const TSqliteDatabase& aDb)
{
    return {aDb.Prepare(QStringLiteral("INSERT INTO eventlog (eventWhen, event, message) VALUES (?1, ?2, ?3);")),
            aDb.Prepare(QStringLiteral("SELECT rowid, setting FROM settings WHERE id = ?1 COLLATE BINARY LIMIT 1;")),
            aDb.Prepare(QStringLiteral("UPDATE settings SET setting = ?2 WHERE rowid = ?1;")),
            aDb.Prepare(QStringLiteral("INSERT INTO settings (id, setting) VALUES (?1, ?2);"))};
}

// Only a file that refuses to be written (or turns out damaged) is left for
// memory; another program's lock (Busy) and what the database itself
// refuses (a constraint, a trigger) fail as they are, with the file in use.
void TKvUserDb::Write(const std::function<void()>& aWrite)
{
    if (fState == TState::Saved) {
        try {
            aWrite();
            return;
        } catch (const ESqliteError& e) {
            if (!e.CannotWrite() && !e.NotADatabase())
                throw;
            GoOnInMemory(e);
        }
    }
    aWrite();
}

// The file keeps what was committed to it; the copy in memory starts from
// that and takes every change from now on. It is made whole before it
// replaces the file, so that a failure leaves the database on the file.
void TKvUserDb::GoOnInMemory(const ESqliteError& aFailure)
{
    auto memory = std::make_unique<TSqliteDatabase>(fFileName, fDb->Image());
    std::optional<TStatements> statements;
    if (fStatements)
        statements.emplace(TStatements::PreparedOn(*memory));
    // The statements on the file go before the file's connection closes.
    fStatements = std::move(statements);
    fDb = std::move(memory);
    fState = StateAfter(aFailure);
    fHeld.invalidate();
    if (fOnWriteFailed)
        fOnWriteFailed();
}

// SQLite refuses to write into a file that is no longer at its place; what
// is found there now tells whether it was removed or replaced.
TKvUserDb::TState TKvUserDb::StateAfter(const ESqliteError& aFailure) const
{
    if (!QFileInfo::exists(fFileName))
        return TState::FileDeleted;
    if (aFailure.FileMoved())
        return TState::FileReplaced;
    return aFailure.DiskFull() ? TState::DiskFull : TState::WriteFailed;
}

void TKvUserDb::Log(const QString& anEvent, const QString& aMessage)
{
    TKeptCall call;
    call.log = TLogEntry{QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), anEvent, aMessage};
    Keep(std::move(call));
    WriteKept();
}

void TKvUserDb::SetSetting(const QString& anId, const QString& aValue)
{
    SetSettings({{anId, aValue}});
}

void TKvUserDb::SetSettings(const QList<std::pair<QString, QString>>& aSettings)
{
    Keep({false, aSettings, std::nullopt});
    WriteKept();
}

void TKvUserDb::SetSettingsLater(const QList<std::pair<QString, QString>>& aSettings)
{
    Keep({false, aSettings, std::nullopt});
    if (fOnKept)
        fOnKept();
}

// The settings in memory take the call's changes at once; the file's own
// stay known until it is written.
void TKvUserDb::Keep(TKeptCall aCall)
{
    if (aCall.cleared) {
        for (auto setting = fSettings.cbegin(); setting != fSettings.cend(); ++setting) {
            if (!fInFile.contains(setting.key()))
                fInFile.insert(setting.key(), setting.value());
        }
        fSettings.clear();
    }
    for (const auto& [id, value] : aCall.settings) {
        if (!fInFile.contains(id))
            fInFile.insert(id, fSettings.value(id));
        fSettings.insert(id, value);
    }
    fKept.append(std::move(aCall));
}

void TKvUserDb::ClearSettings()
{
    Keep({true, {}, std::nullopt});
    WriteKept();
}

// Another program's lock keeps everything for the next call. Once the
// write went through, nothing holds the file, and the settings in memory
// are the file's again after a refusal.
bool TKvUserDb::WriteKept(int aLockWaitMs)
{
    if (fKept.isEmpty())
        return true;
    fDb->SetLockWait(aLockWaitMs);
    const auto noWait = qScopeGuard([this] { fDb->SetLockWait(0); });
    std::optional<ESqliteError> refusal;
    try {
        Write([this, &refusal] { refusal = WriteChanges(); });
    } catch (const ESqliteError& e) {
        if (!e.Busy())
            throw;
        if (!fHeld.isValid())
            fHeld.start();
        if (fOnKept)
            fOnKept();
        return false;
    }
    fKept.clear();
    fInFile.clear();
    fHeld.invalidate();
    if (refusal) {
        ReadSettings();
        throw *refusal;
    }
    return true;
}

void TKvUserDb::DropKept()
{
    for (auto setting = fInFile.cbegin(); setting != fInFile.cend(); ++setting)
        fSettings.insert(setting.key(), setting.value());
    fKept.clear();
    fInFile.clear();
    fCloseLockWaitMs = 0;
}

// A refusal that ends the whole transaction (a trigger's RAISE(ROLLBACK))
// takes the calls before it along: the write starts again without the
// refused call.
std::optional<ESqliteError> TKvUserDb::WriteChanges()
{
    std::optional<ESqliteError> first;
    QList<qsizetype> refused;
    for (;;) {
        TSqliteTransaction transaction(*fDb);
        bool restart = false;
        for (qsizetype i = 0; i < fKept.size() && !restart; ++i) {
            if (refused.contains(i))
                continue;
            fDb->ExecuteScript(QStringLiteral("SAVEPOINT kept;"));
            try {
                WriteCall(fKept[i]);
                fDb->ExecuteScript(QStringLiteral("RELEASE kept;"));
            } catch (const ESqliteError& e) {
                if (e.Busy() || e.CannotWrite() || e.NotADatabase())
                    throw;
                if (!first)
                    first = e;
                refused.append(i);
                restart = !fDb->InTransaction();
                if (!restart)
                    fDb->ExecuteScript(QStringLiteral("ROLLBACK TO kept; RELEASE kept;"));
            }
        }
        if (!restart) {
            transaction.Commit();
            return first;
        }
    }
}

void TKvUserDb::WriteCall(const TKeptCall& aCall)
{
    if (aCall.cleared)
        fDb->ExecuteScript(QStringLiteral("DELETE FROM [settings];"));
    for (const auto& [id, value] : aCall.settings) {
        TSqliteStatement& find = fStatements->findSetting;
        find.Reset();
        find.Bind(1, id);
        const std::optional<qint64> row = find.Step() ? std::optional<qint64>(find.ColumnInt64(0)) : std::nullopt;
        find.Reset();
        TSqliteStatement& write = row ? fStatements->updateSetting : fStatements->insertSetting;
        write.Reset();
        if (row)
            write.Bind(1, *row);
        else
            write.Bind(1, id);
        write.Bind(2, value);
        while (write.Step()) {
        }
        write.Reset();
    }
    if (aCall.log) {
        TSqliteStatement& log = fStatements->log;
        log.Reset();
        log.Bind(1, aCall.log->when);
        log.Bind(2, aCall.log->event);
        log.Bind(3, aCall.log->message);
        while (log.Step()) {
        }
        log.Reset();
    }
}

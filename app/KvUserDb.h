#pragma once
// The user database ("user.db" in the per-user folder): the user's settings
// and the event log. It is created with UTF-16 text when absent; its tables
// come from the schema text the content holds, run at every start, so that
// text must be idempotent. The application relies on two tables:
//   settings(id, setting)                one row per user setting
//   eventlog(eventWhen, event, message)  eventWhen as local ISO time text,
//                                        "yyyy-MM-dd HH:mm:ss.zzz"
// The settings are read once, when the schema has run, and then kept in
// memory beside the file: a read never waits for the disk or for another
// program.
//
// A write goes to the file at once, in one transaction, unless it is one of
// those a click makes (SetSettingsLater): those are kept in memory until
// WriteKept, so that one delayed transaction takes a burst of them. Each
// call's changes stay apart in that transaction (a savepoint each): one the
// database refuses drops its own changes and no other call's. A write
// never waits for another program that holds the file (a lock of its own):
// what it was to write is kept, and WriteKept writes it once the file is
// free. OnKept hears of every change kept, so that its owner can write it
// later; closing the database writes what is still kept, waiting a few
// seconds for another program's lock and no longer.
//
// A file that cannot be read as a database, or one whose tables are not
// these (another program's, or an older layout), raises EKvUserDbError;
// MoveAside then keeps it beside its place under another name, so that a new
// one can be made. A file that cannot be written, or made, leaves the
// database in memory: everything works, and nothing is kept when the program
// ends (State tells which). So does a write that the file refuses later on
// (a full disk, a file removed or replaced, a failing disk), also while the
// schema runs: the database goes on in memory from what the file held, the
// file is left as it is, and the notice given to OnWriteFailed is called
// once. A write that the database itself refuses (a constraint, a trigger)
// raises its ESqliteError with nothing of it kept, and the file stays in
// use.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvSqlite.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The user database's file is damaged or is no database (Damaged), or its
// tables are not the ones the program keeps (OtherLayout).
class EKvUserDbError : public Exception {
public:
    enum class TReason { Damaged, OtherLayout };

    explicit EKvUserDbError(const QString& aFileName, TReason aReason = TReason::Damaged);

    const QString& FileName() const { return fFileName; }
    TReason Reason() const { return fReason; }

private:
    QString fFileName;
    TReason fReason;
};

// Where the user's settings live: in the user database's file, or in memory
// alone, empty at start and never written, as when the file cannot be made
// (for a file the program can neither use nor move aside).
enum class TUserDbPlace { File, Memory };

class TKvUserDb {
public:
    enum class TState {
        Saved,
        // The file exists but cannot be written: its settings are read, and
        // changes stay in memory.
        ReadOnly,
        // There is no file and none can be made: an empty database in memory.
        NotCreated,
        // A write failed once the file was open because its disk is full;
        // from then on changes stay in memory.
        DiskFull,
        // A write failed for another reason (a failing disk); from then on
        // changes stay in memory.
        WriteFailed,
        // The file, or its folder, was removed while it was open; from then
        // on changes stay in memory.
        FileDeleted,
        // Another file took the file's place while it was open; that file is
        // left as it is, and from then on changes stay in memory.
        FileReplaced
    };

    // Creates the folder with its parents and opens or creates the file; in
    // memory, leaves both as they are and starts empty (NotCreated).
    explicit TKvUserDb(const QString& aFileName, TUserDbPlace aPlace = TUserDbPlace::File);
    // Writes what is kept, waiting for another program's lock for
    // cCloseLockWaitMs at most; what is still held then is lost.
    ~TKvUserDb();
    TKvUserDb(const TKvUserDb&) = delete;
    TKvUserDb& operator=(const TKvUserDb&) = delete;

    // How long closing waits for another program that holds the file.
    static constexpr int cCloseLockWaitMs = 5000;

    const QString& FileName() const { return fFileName; }
    TState State() const { return fState; }

    // The name a damaged file gets beside its place: the date of the day
    // after its name, and a number when that name is taken.
    static QString AsideName(const QString& aFileName, const QDate& aDate);
    // Renames the file, and its journal when it has one, to aAsideName;
    // nothing is deleted. Raises EKvUserDbError when the rename fails.
    static void MoveAside(const QString& aFileName, const QString& aAsideName);

    // Runs the schema text; then the tables settings and eventlog must exist
    // (EKvContentError otherwise). Tables without the columns the program
    // uses, a database that holds tables but neither of these (another
    // program's), and one on which the schema fails with an SQL error (a
    // table or column that is there or is missing) that a new database
    // takes raise EKvUserDbError; the first two are found before the schema
    // changes anything.
    void ApplySchema(const QString& aSchema, const QString& anExtraSchema);

    // Called once when a write fails and the database goes on in memory.
    void OnWriteFailed(std::function<void()> aNotice) { fOnWriteFailed = std::move(aNotice); }
    // Called whenever a change is kept for WriteKept: set by
    // SetSettingsLater, or held back by another program that holds the file
    // (HeldForMs tells).
    void OnKept(std::function<void()> aNotice) { fOnKept = std::move(aNotice); }
    // How long another program has held the file: from the first write that
    // found it held until one gets through; 0 while none is held.
    qint64 HeldForMs() const { return fHeld.isValid() ? qMax<qint64>(1, fHeld.elapsed()) : 0; }

    void Log(const QString& anEvent, const QString& aMessage);

    // The setting of the first row of that id; empty when there is none.
    QString Setting(const QString& anId) const { return fSettings.value(anId); }
    // The same as the file holds it, without the changes not written yet.
    QString SettingInFile(const QString& anId) const { return fInFile.value(anId, Setting(anId)); }
    // Updates the first row of that id, or appends one.
    void SetSetting(const QString& anId, const QString& aValue);
    // The same for each of them, in one transaction: one wait for the disk.
    void SetSettings(const QList<std::pair<QString, QString>>& aSettings);
    // Kept in memory, and written by the next WriteKept with everything
    // else kept, in its one transaction: no wait for the disk now.
    void SetSettingsLater(const QList<std::pair<QString, QString>>& aSettings);
    void ClearSettings();
    // Writes everything kept, in one transaction, waiting aLockWaitMs at
    // most for another program's lock. False when the file is still held:
    // it all stays kept. A call whose changes the database refuses is
    // dropped, the others are written, and the first refusal is raised.
    bool WriteKept(int aLockWaitMs = 0);
    // Drops everything kept, and closing waits for no lock: the user chose
    // to lose what another program holds back.
    void DropKept();

private:
    // Opens the file for writing; its state tells when it could not be.
    void OpenFile();
    bool Writable();
    void CheckLayout();
    bool HasColumns(const QString& aTable, const QStringList& aColumns) const;
    bool RunsOnNewDatabase(const QString& aSchema, const QString& anExtraSchema) const;
    // Runs aWrite; when the file refuses it, goes on in memory and runs it
    // there.
    void Write(const std::function<void()>& aWrite);
    void GoOnInMemory(const ESqliteError& aFailure);
    // The state a write the file refused leaves.
    TState StateAfter(const ESqliteError& aFailure) const;
    // Every setting the table holds, the first row of each id.
    void ReadSettings();

    // The changes of one call, not in the file yet.
    struct TLogEntry {
        QString when;
        QString event;
        QString message;
    };
    struct TKeptCall {
        // Every row of the settings goes before the settings below are written.
        bool cleared = false;
        QList<std::pair<QString, QString>> settings;
        std::optional<TLogEntry> log;
    };
    void Keep(TKeptCall aCall);
    // Writes the calls kept, each under a savepoint of its own, in one
    // transaction; the first refusal of the database, when there is one.
    std::optional<ESqliteError> WriteChanges();
    void WriteCall(const TKeptCall& aCall);

    // The statements of the log and the settings, on one connection.
    struct TStatements {
        static TStatements PreparedOn(const TSqliteDatabase& aDb);

        TSqliteStatement log;
        TSqliteStatement findSetting;
        TSqliteStatement updateSetting;
        TSqliteStatement insertSetting;
    };

    QString fFileName;
    TState fState = TState::Saved;
    std::function<void()> fOnWriteFailed;
    std::function<void()> fOnKept;
    std::unique_ptr<TSqliteDatabase> fDb;
    // Once the schema has run.
    std::optional<TStatements> fStatements;
    // The settings as the file holds them with what is kept on top.
    QHash<QString, QString> fSettings;
    // What the file holds of each setting that a kept call changes.
    QHash<QString, QString> fInFile;
    // In the order made.
    QList<TKeptCall> fKept;
    // Closing waits this long for another program's lock.
    int fCloseLockWaitMs = cCloseLockWaitMs;
    // Running while another program holds the file.
    QElapsedTimer fHeld;
};

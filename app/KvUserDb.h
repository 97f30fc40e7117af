#pragma once
// The user database ("user.db" in the per-user folder): the user's settings
// and the event log. It is created with UTF-16 text when absent; its tables
// come from the schema text the content holds, run at every start, so that
// text must be idempotent. The application relies on two tables:
//   settings(id, setting)                one row per user setting
//   eventlog(eventWhen, event, message)  eventWhen as local ISO time text,
//                                        "yyyy-MM-dd HH:mm:ss.zzz"
// Every write is posted at once.
//
// A file that cannot be read as a database, or one whose tables are not
// these (another program's, or an older layout), raises EKvUserDbError;
// MoveAside then keeps it beside its place under another name, so that a new
// one can be made. A file that cannot be written, or made, leaves the
// database in memory: everything works, and nothing is kept when the program
// ends (State tells which). So does a write that the file refuses later on
// (a full disk, a file removed, a failing disk), also while the schema
// runs: the database goes on in memory from what the file held, the file
// keeps what was saved before, and the notice given to OnWriteFailed is
// called once. A write waits for another program that writes the file at
// that moment (for a few seconds); one that the database itself refuses (a
// constraint, a trigger) raises its ESqliteError, and the file stays in use.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvSqlite.h"

#include <QDate>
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
        // A write failed for another reason (the file or its folder removed,
        // a failing disk); from then on changes stay in memory.
        WriteFailed
    };

    // Creates the folder with its parents and opens or creates the file; in
    // memory, leaves both as they are and starts empty (NotCreated).
    explicit TKvUserDb(const QString& aFileName, TUserDbPlace aPlace = TUserDbPlace::File);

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

    void Log(const QString& anEvent, const QString& aMessage);

    // The setting of the first row of that id; empty when there is none.
    QString Setting(const QString& anId);
    // Updates the first row of that id, or appends one.
    void SetSetting(const QString& anId, const QString& aValue);
    // The same for each of them, in one transaction: one wait for the disk.
    void SetSettings(const QList<std::pair<QString, QString>>& aSettings);
    void ClearSettings();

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
    std::unique_ptr<TSqliteDatabase> fDb;
    // Once the schema has run.
    std::optional<TStatements> fStatements;
};

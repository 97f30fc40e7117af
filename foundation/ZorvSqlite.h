#pragma once
// The SQLite C API, wrapped once. TSqliteDatabase owns one connection;
// TSqliteStatement owns one prepared statement and borrows its connection,
// which must outlive it. Text goes in and out as UTF-16, values are always
// bound as parameters, and every failure raises ESqliteError with SQLite's
// own message and the kind of failure.

#include "foundation/ZorvExceptions.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

class ESqliteError : public Exception {
public:
    // aResultCode: SQLite's result code of the failure, 0 when it has none.
    explicit ESqliteError(const QString& aMessage, int aResultCode = 0);

    int ResultCode() const { return fResultCode; }
    // The file is no database, or a damaged one.
    bool NotADatabase() const;
    // A writer stopped in the middle of a change, which only a connection
    // that may write the file can undo.
    bool NeedsRecovery() const;
    // The disk (or SQLite's own limit on the file's size) is full.
    bool DiskFull() const;
    // Another connection holds a lock the statement needs (another program
    // writes the file, or reads it while this one commits).
    bool Busy() const;
    // The file was removed, or another file took its place, since it was
    // opened: SQLite writes no more into what is no longer the file.
    bool FileMoved() const;
    // The file cannot be written: its disk is full or fails, it cannot be
    // opened, or it may only be read (also once it was moved or removed).
    bool CannotWrite() const;
    // The SQL itself failed: a table or column that is not there, one that
    // is there already, a collation it does not know, a syntax error.
    bool SqlError() const;

private:
    int fResultCode;
};

class TSqliteStatement {
public:
    TSqliteStatement(TSqliteStatement&& aOther) noexcept;
    TSqliteStatement& operator=(TSqliteStatement&& aOther) noexcept;
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;
    ~TSqliteStatement();

    // Parameters count from 1, as in SQL.
    void Bind(int aIndex, const QString& aText);
    void Bind(int aIndex, qint64 aValue);
    void Bind(int aIndex, double aValue);
    void BindBlob(int aIndex, const QByteArray& aBytes);
    void BindNull(int aIndex);

    // True while a row is there to read; false once the statement is done.
    // A step that fails leaves the statement reset, so that no statement
    // stays in progress to keep a later commit from ending.
    bool Step();
    // Ready to run again; the bindings stay.
    void Reset();

    // The storage classes of a column's value in the current row.
    enum class TColumnType { Integer, Float, Text, Blob, Null };

    // Columns count from 0. A NULL reads as the empty text, 0 or no bytes.
    int ColumnCount() const;
    TColumnType ColumnType(int aColumn) const;
    QString ColumnName(int aColumn) const;
    // The type the table declares for a result column that is a plain column; empty otherwise.
    QString ColumnDeclaredType(int aColumn) const;
    bool ColumnIsNull(int aColumn) const;
    QString ColumnText(int aColumn) const;
    qint64 ColumnInt64(int aColumn) const;
    double ColumnDouble(int aColumn) const;
    QByteArray ColumnBlob(int aColumn) const;

    // The statement cannot change the database.
    bool IsReadOnly() const;

private:
    friend class TSqliteDatabase;
    TSqliteStatement(sqlite3* aDb, sqlite3_stmt* aStatement) : fDb(aDb), fStatement(aStatement) {}
    void Check(int aResult) const;

    sqlite3* fDb;
    sqlite3_stmt* fStatement;
};

class TSqliteDatabase {
public:
    // ReadOnly never writes the file and fails when it does not exist;
    // Immutable reads it as it stands, without locks, and creates no journal,
    // log or shared-memory file beside it (it sees nothing a writer keeps
    // in its log, and a change while it is open may read torn pages);
    // InPlace reads it through SQLite's locks, with what a writer keeps in
    // its log, and creates, writes or deletes no file: a writer's
    // shared-memory file is only read, and a log without one is indexed in
    // the connection's own memory (ZorvSqliteVfs.h); a journal that a
    // crashed writer left fails the read (NeedsRecovery);
    // CreateUtf16 opens for writing and gives a new file the UTF-16 encoding;
    // MemoryCopy works on a copy in memory of the file's bytes (an empty
    // UTF-16 database when there is no file), which changes never reach.
    enum class TOpenMode { ReadOnly, Immutable, InPlace, CreateUtf16, MemoryCopy };

    TSqliteDatabase(const QString& aPath, TOpenMode aMode);
    // A database in memory made from anImage, the bytes of a database file
    // (Image()); aPath is only its name.
    TSqliteDatabase(const QString& aPath, const QByteArray& anImage);
    TSqliteDatabase(const TSqliteDatabase&) = delete;
    TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;
    ~TSqliteDatabase();

    const QString& Path() const { return fPath; }
    // SQLite opened the file for reading only (it may not be written).
    bool IsReadOnly() const;
    // The bytes of the database as a file would hold them, as last committed.
    QByteArray Image() const;

    // Exactly one statement; a second one after it is refused, so a text
    // can never smuggle in more than the caller asked for.
    TSqliteStatement Prepare(const QString& aSql) const;
    // Runs every statement of a script, in order; stops at the first failure.
    void ExecuteScript(const QString& aSql);
    bool TableExists(const QString& aTable) const;
    // The rowid of the last row inserted on this connection.
    qint64 LastInsertRowId() const;
    // How long a statement waits for a lock another connection holds before
    // it fails as Busy; 5 s once opened.
    void SetLockWait(int aMilliseconds);

    void BeginTransaction();
    // A transaction is open: not ended by a commit, a rollback, or a
    // statement that failed with ROLLBACK.
    bool InTransaction() const;
    void Commit();
    void Rollback();

private:
    void Check(int aResult) const;
    void Open(TOpenMode aMode, const QByteArray* anImage = nullptr);
    QByteArray FileBytes() const;
    void LoadCopy(const QByteArray& anImage);

    QString fPath;
    sqlite3* fDb = nullptr;
};

// A write transaction: it takes the write lock when it begins, waiting for
// another writer as long as the connection waits (a transaction that read
// first would be refused that lock at once). Rolls back unless committed,
// so an exception never leaves half a change.
class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteDatabase& aDb);
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;
    ~TSqliteTransaction();

    void Commit();

private:
    TSqliteDatabase& fDb;
    bool fOpen = true;
};

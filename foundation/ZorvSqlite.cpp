/*
 * Wraps the SQLite C API in three owners. TSqliteDatabase opens one connection in the mode asked
 * for and prepares statements on it. TSqliteStatement owns one prepared statement and keeps the
 * connection's handle only to read error messages. TSqliteTransaction brackets a write with BEGIN
 * IMMEDIATE and rolls back unless Commit succeeded. Every result other than success goes through
 * errorOf into ESqliteError, whose predicates sort the stored result code. Open ends by reading
 * the schema, so a bad file fails inside the constructor, which closes the handle before
 * rethrowing.
 */
#include "foundation/ZorvSqlite.h"

#include "foundation/ZorvMessageText.h"
#include "foundation/ZorvSqliteVfs.h"

#include <QFile>
#include <QUrl>
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace {

// The connection's message describes its own last failure; without a handle only the generic text
// for the code exists.
ESqliteError errorOf(sqlite3* aDb, int aResult)
{
    const QString text = aDb ? QString::fromUtf8(sqlite3_errmsg(aDb)) : QString::fromUtf8(sqlite3_errstr(aResult));
    return ESqliteError(text, aResult);
}

// Prepares the first statement of the text from aOffset on (in UTF-16 code
// units); aNext receives the offset after it. A text holding no statement
// (blanks, comments) gives no statement.
sqlite3_stmt* prepareAt(sqlite3* aDb, const QString& aSql, qsizetype aOffset, qsizetype& aNext)
{
    // aOffset counts UTF-16 code units, so the pointer steps in char16_t; the length given to
    // SQLite is the remaining units in bytes, e.g. 18 units from offset 10 gives 16 bytes.
    const auto* start = reinterpret_cast<const char16_t*>(aSql.utf16()) + aOffset;
    const auto bytes = static_cast<int>((aSql.size() - aOffset) * sizeof(char16_t));
    sqlite3_stmt* statement = nullptr;
    const void* tail = nullptr;
    const int result = sqlite3_prepare16_v2(aDb, start, bytes, &statement, &tail);
    if (result != SQLITE_OK) {
        // On failure the statement is normally null, and finalizing null does nothing.
        sqlite3_finalize(statement);
        throw errorOf(aDb, result);
    }
    // tail points into the same buffer, so the difference is in code units: for "SELECT 1; SELECT
    // 2" from 0, tail stops after the semicolon and aNext is 9.
    aNext = aOffset + (static_cast<const char16_t*>(tail) - start);
    return statement;
}

}  // namespace

// The code is kept as given, extended or not, so the predicates below can mask it or compare it
// whole.
ESqliteError::ESqliteError(const QString& aMessage, int aResultCode) : Exception(aMessage), fResultCode(aResultCode) {}

bool ESqliteError::NotADatabase() const
{
    // An extended code keeps its primary code in the low 8 bits, e.g. SQLITE_READONLY_ROLLBACK
    // (776) masks to SQLITE_READONLY (8).
    const int primary = fResultCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool ESqliteError::NeedsRecovery() const
{
    // Exact extended codes only arrive because Open turns extended result codes on.
    return fResultCode == SQLITE_READONLY_ROLLBACK || fResultCode == SQLITE_READONLY_RECOVERY;
}

bool ESqliteError::DiskFull() const
{
    return (fResultCode & 0xff) == SQLITE_FULL;
}

bool ESqliteError::Busy() const
{
    return (fResultCode & 0xff) == SQLITE_BUSY;
}

bool ESqliteError::FileMoved() const
{
    return fResultCode == SQLITE_READONLY_DBMOVED;
}

bool ESqliteError::CannotWrite() const
{
    const int primary = fResultCode & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
}

bool ESqliteError::SqlError() const
{
    return (fResultCode & 0xff) == SQLITE_ERROR;
}

// The moved-from object is left with a null statement, so its destructor finalizes nothing.
TSqliteStatement::TSqliteStatement(TSqliteStatement&& aOther) noexcept
    : fDb(aOther.fDb), fStatement(std::exchange(aOther.fStatement, nullptr))
{
}

TSqliteStatement& TSqliteStatement::operator=(TSqliteStatement&& aOther) noexcept
{
    if (this != &aOther) {
        // The statement held so far is released before the other one is taken over.
        sqlite3_finalize(fStatement);
        fDb = aOther.fDb;
        fStatement = std::exchange(aOther.fStatement, nullptr);
    }
    return *this;
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(fStatement);
}

void TSqliteStatement::Check(int aResult) const
{
    if (aResult != SQLITE_OK)
        throw errorOf(fDb, aResult);
}

void TSqliteStatement::Bind(int aIndex, const QString& aText)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so aText need not outlive the call; the length
    // is in bytes, two per code unit.
    Check(sqlite3_bind_text16(fStatement, aIndex, aText.utf16(), static_cast<int>(aText.size() * sizeof(char16_t)),
                              SQLITE_TRANSIENT));
}

void TSqliteStatement::Bind(int aIndex, qint64 aValue)
{
    Check(sqlite3_bind_int64(fStatement, aIndex, aValue));
}

void TSqliteStatement::Bind(int aIndex, double aValue)
{
    Check(sqlite3_bind_double(fStatement, aIndex, aValue));
}

void TSqliteStatement::BindBlob(int aIndex, const QByteArray& aBytes)
{
    Check(sqlite3_bind_blob64(fStatement, aIndex, aBytes.constData(), static_cast<sqlite3_uint64>(aBytes.size()),
                              SQLITE_TRANSIENT));
}

void TSqliteStatement::BindNull(int aIndex)
{
    Check(sqlite3_bind_null(fStatement, aIndex));
}

bool TSqliteStatement::Step()
{
    const int result = sqlite3_step(fStatement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // The message is taken before the reset so it describes the step's failure.
    const ESqliteError failure = errorOf(fDb, result);
    sqlite3_reset(fStatement);
    throw failure;
}

void TSqliteStatement::Reset()
{
    sqlite3_reset(fStatement);
}

int TSqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(fStatement);
}

QString TSqliteStatement::ColumnName(int aColumn) const
{
    return QString::fromUtf8(sqlite3_column_name(fStatement, aColumn));
}

QString TSqliteStatement::ColumnDeclaredType(int aColumn) const
{
    return QString::fromUtf8(sqlite3_column_decltype(fStatement, aColumn));
}

TSqliteStatement::TColumnType TSqliteStatement::ColumnType(int aColumn) const
{
    switch (sqlite3_column_type(fStatement, aColumn)) {
    case SQLITE_INTEGER: return TColumnType::Integer;
    case SQLITE_FLOAT: return TColumnType::Float;
    case SQLITE_TEXT: return TColumnType::Text;
    case SQLITE_BLOB: return TColumnType::Blob;
    default: return TColumnType::Null;
    }
}

bool TSqliteStatement::ColumnIsNull(int aColumn) const
{
    return sqlite3_column_type(fStatement, aColumn) == SQLITE_NULL;
}

QString TSqliteStatement::ColumnText(int aColumn) const
{
    // text16 converts the value to UTF-16 first, so bytes16 must be asked afterwards to count the
    // converted form; a NULL gives a null pointer and the empty text.
    const void* text = sqlite3_column_text16(fStatement, aColumn);
    if (!text)
        return {};
    const int bytes = sqlite3_column_bytes16(fStatement, aColumn);
    // Bytes halved give code units: 10 bytes are 5 units.
    return QString::fromUtf16(static_cast<const char16_t*>(text), bytes / static_cast<int>(sizeof(char16_t)));
}

qint64 TSqliteStatement::ColumnInt64(int aColumn) const
{
    return sqlite3_column_int64(fStatement, aColumn);
}

double TSqliteStatement::ColumnDouble(int aColumn) const
{
    return sqlite3_column_double(fStatement, aColumn);
}

QByteArray TSqliteStatement::ColumnBlob(int aColumn) const
{
    const void* bytes = sqlite3_column_blob(fStatement, aColumn);
    // A NULL or empty blob gives a null pointer and 0 bytes, hence an empty array.
    return QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(fStatement, aColumn));
}

bool TSqliteStatement::IsReadOnly() const
{
    return sqlite3_stmt_readonly(fStatement) != 0;
}

// The handle is closed even when opening failed; the new error adds the path but keeps the code,
// so the predicates still answer.
TSqliteDatabase::TSqliteDatabase(const QString& aPath, TOpenMode aMode) : fPath(aPath)
{
    try {
        Open(aMode);
    } catch (const ESqliteError& e) {
        sqlite3_close(fDb);
        throw ESqliteError(e.Message() + ": \"" + aPath + "\"", e.ResultCode());
    }
}

TSqliteDatabase::TSqliteDatabase(const QString& aPath, const QByteArray& anImage) : fPath(aPath)
{
    try {
        // The image constructor rethrows unchanged, since aPath is only a name here.
        Open(TOpenMode::MemoryCopy, &anImage);
    } catch (const ESqliteError&) {
        sqlite3_close(fDb);
        throw;
    }
}

// MemoryCopy loads anImage, or the file's bytes without one.
void TSqliteDatabase::Open(TOpenMode aMode, const QByteArray* anImage)
{
    // CreateUtf16 and MemoryCopy keep these flags.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    QByteArray name = fPath.toUtf8();
    const char* vfs = nullptr;
    if (aMode == TOpenMode::Immutable) {
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // The URI form is needed to carry the parameter; fromLocalFile encodes the path so
        // characters such as '?' in it stay part of the name.
        name = QUrl::fromLocalFile(fPath).toEncoded() + "?immutable=1";
    } else if (aMode == TOpenMode::InPlace) {
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // readonly_shm together with the in-place VFS makes the connection read through a writer's
        // locks and log without writing.
        name = QUrl::fromLocalFile(fPath).toEncoded() + "?readonly_shm=1";
        vfs = ZorvSqliteInPlaceVfs();
    } else if (aMode == TOpenMode::ReadOnly) {
        flags = SQLITE_OPEN_READONLY;
    } else if (aMode == TOpenMode::MemoryCopy) {
        // The in-memory database starts empty; LoadCopy below replaces its content.
        name = ":memory:";
    }
    // NOMUTEX leaves the connection unserialized, so one thread at a time must use it.
    if (const int result = sqlite3_open_v2(name.constData(), &fDb, flags | SQLITE_OPEN_NOMUTEX, vfs); result != SQLITE_OK)
        throw errorOf(fDb, result);
    // Turned on before any statement runs, so every later failure carries its extended code.
    sqlite3_extended_result_codes(fDb, 1);
    SetLockWait(5000);
    // Closing the last connection to a database in the write-ahead-log mode
    // would otherwise copy the log into the file and delete it.
    if (aMode == TOpenMode::InPlace)
        Check(sqlite3_db_config(fDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr));
    if (aMode == TOpenMode::MemoryCopy)
        LoadCopy(anImage ? *anImage : FileBytes());
    // Reading the schema here makes a file that is no database fail now, not at the first lookup.
    const bool reading = aMode == TOpenMode::ReadOnly || aMode == TOpenMode::Immutable || aMode == TOpenMode::InPlace;
    ExecuteScript(reading ? QStringLiteral("PRAGMA schema_version;")
                          : QStringLiteral("PRAGMA encoding = 'UTF-16le'; PRAGMA schema_version;"));
}

// The bytes of the file; none when there is no file.
QByteArray TSqliteDatabase::FileBytes() const
{
    // A missing file gives no bytes, and MemoryCopy then keeps an empty database.
    QFile file(fPath);
    if (!file.exists())
        return {};
    // SQLITE_CANTOPEN makes this failure report CannotWrite like SQLite's own.
    if (!file.open(QIODevice::ReadOnly))
        throw ESqliteError(file.errorString(), SQLITE_CANTOPEN);
    return file.readAll();
}

// The bytes become the in-memory database, which owns and may grow them.
void TSqliteDatabase::LoadCopy(const QByteArray& bytes)
{
    // Nothing to deserialize: the empty in-memory database stays as opened.
    if (bytes.isEmpty())
        return;
    // The buffer must come from sqlite3_malloc64 because SQLite takes ownership: it frees it on
    // close and may reallocate it to grow.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(bytes.size())));
    if (!copy)
        throw ESqliteError(QStringLiteral("Out of memory"), SQLITE_NOMEM);
    std::memcpy(copy, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    Check(sqlite3_deserialize(fDb, "main", copy, size, size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE));
}

bool TSqliteDatabase::IsReadOnly() const
{
    return sqlite3_db_readonly(fDb, "main") == 1;
}

QByteArray TSqliteDatabase::Image() const
{
    sqlite3_int64 size = 0;
    // Flags 0 ask SQLite for a fresh copy, which is ours to free after copying it out.
    unsigned char* bytes = sqlite3_serialize(fDb, "main", &size, 0);
    // An empty database has no pages to give.
    if (!bytes && size == 0)
        return {};
    if (!bytes)
        throw ESqliteError(QStringLiteral("Out of memory"), SQLITE_NOMEM);
    QByteArray image(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    sqlite3_free(bytes);
    return image;
}

TSqliteDatabase::~TSqliteDatabase()
{
    sqlite3_close(fDb);
}

void TSqliteDatabase::Check(int aResult) const
{
    if (aResult != SQLITE_OK)
        throw errorOf(fDb, aResult);
}

// The first statement is prepared, then the rest of the text; any second statement is finalized by
// its destructor and refused, while trailing blanks or comments prepare to nothing and pass. A
// rest that fails to prepare raises its own error.
TSqliteStatement TSqliteDatabase::Prepare(const QString& aSql) const
{
    qsizetype next = 0;
    TSqliteStatement statement(fDb, prepareAt(fDb, aSql, 0, next));
    if (!statement.fStatement)
        throw ESqliteError(QStringLiteral("No SQL statement in \"%1\"").arg(ZorvMessageText::Clipped(aSql)));
    qsizetype after = 0;
    if (TSqliteStatement more(fDb, prepareAt(fDb, aSql, next, after)); more.fStatement)
        throw ESqliteError(QStringLiteral("More than one SQL statement in \"%1\"").arg(ZorvMessageText::Clipped(aSql)));
    return statement;
}

void TSqliteDatabase::ExecuteScript(const QString& aSql)
{
    qsizetype offset = 0;
    // Statements run in order; a statement that fails throws from Step, and later ones never run.
    while (offset < aSql.size()) {
        qsizetype next = 0;
        TSqliteStatement statement(fDb, prepareAt(fDb, aSql, offset, next));
        if (!statement.fStatement)
            break;
        // Every row is stepped through and discarded.
        while (statement.Step()) {
        }
        offset = next;
    }
}

bool TSqliteDatabase::TableExists(const QString& aTable) const
{
    TSqliteStatement statement =
        Prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1"));
    statement.Bind(1, aTable);
    // A matching row means a table or view of that name exists.
    return statement.Step();
}

qint64 TSqliteDatabase::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(fDb);
}

void TSqliteDatabase::SetLockWait(int aMilliseconds)
{
    sqlite3_busy_timeout(fDb, aMilliseconds);
}

void TSqliteDatabase::BeginTransaction()
{
    // IMMEDIATE takes the write lock at once, waiting as long as SetLockWait allows.
    Check(sqlite3_exec(fDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
}

bool TSqliteDatabase::InTransaction() const
{
    // The connection is out of autocommit mode only inside an open transaction.
    return sqlite3_get_autocommit(fDb) == 0;
}

void TSqliteDatabase::Commit()
{
    Check(sqlite3_exec(fDb, "COMMIT", nullptr, nullptr, nullptr));
}

void TSqliteDatabase::Rollback()
{
    Check(sqlite3_exec(fDb, "ROLLBACK", nullptr, nullptr, nullptr));
}

TSqliteTransaction::TSqliteTransaction(TSqliteDatabase& aDb) : fDb(aDb)
{
    // If beginning throws, no object exists, so no rollback follows.
    fDb.BeginTransaction();
}

TSqliteTransaction::~TSqliteTransaction()
{
    // fOpen is cleared only after Commit succeeded; a failed commit leaves it set, and the
    // destructor rolls back.
    if (fOpen) {
        try {
            fDb.Rollback();
        } catch (const ESqliteError&) {
            // A failed statement may already have ended the transaction.
        }
    }
}

void TSqliteTransaction::Commit()
{
    fDb.Commit();
    // Cleared last, so a commit that throws still gets the destructor's rollback.
    fOpen = false;
}

/*
 * Exercises TSqliteDatabase, TSqliteStatement and TSqliteTransaction against real files in a
 * temporary folder, with the sqlite3 command-line program as an independent reader and writer of
 * the same files. A database is opened in one of its modes (ReadOnly, CreateUtf16, InPlace) or
 * built in memory from an image. Prepare turns one SQL statement into a statement whose parameters
 * Bind fills by 1-based index; Step runs it and reports whether a row came back, and Reset lets it
 * run again. A transaction that leaves scope without Commit rolls back. File hashes taken before
 * and after a block show which modes leave the file's bytes untouched.
 */
#include "foundation/ZorvSqlite.h"
#include "tests/support/TempDir.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sqlite3 command line, as an outside reader and writer of our files.
QString sqliteCli(const QString& aPath, const QString& aSql)
{
    // Runs the shell with the database path and the SQL as its two arguments and waits for it to
    // end; a nonzero exit fails the test and shows what the shell printed on stderr.
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {aPath, aSql});
    cli.waitForFinished();
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Trimming drops the newline the shell prints after its output, so a single value compares
    // equal to a plain string.
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

QByteArray fileHash(const QString& aPath)
{
    QFile file(aPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // A SHA-256 of the whole file; equal hashes taken around a block show the block left the
    // file's bytes unchanged.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// "owner:group mode" of the file aPath.
std::string ownerAndMode(const QString& aPath)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(aPath).constData(), &info), 0) << aPath.toStdString();
    // Masks the mode to its permission and special bits and writes them in octal, so a file with
    // mode 0666 reads as "666" after the numeric owner and group.
    return QStringLiteral("%1:%2 %3").arg(info.st_uid).arg(info.st_gid).arg(info.st_mode & 07777, 0, 8).toStdString();
}

}  // namespace

TEST(TSqliteDatabase, ReadOnlyReadsTextAndBlobsAndNeverWrites)
{
    TTempDir dir;
    const QString path = dir.File("content.dat");
    sqliteCli(path, "CREATE TABLE texts (id TEXT, lang TEXT, text TEXT, icon BLOB);"
                    "INSERT INTO texts VALUES ('hello', 'de', 'Grüß dich', x'00ff10');"
                    "INSERT INTO texts VALUES ('hello', '', 'Hello', NULL);");
    // Hashed after the shell has closed the file and before the library opens it.
    const QByteArray before = fileHash(path);
    {
        TSqliteDatabase db(path, TSqliteDatabase::TOpenMode::ReadOnly);
        TSqliteStatement lookup = db.Prepare("SELECT text, icon FROM texts WHERE id = ?1 AND lang = ?2");
        lookup.Bind(1, QStringLiteral("hello"));
        lookup.Bind(2, QStringLiteral("de"));
        ASSERT_TRUE(lookup.Step());
        EXPECT_EQ(lookup.ColumnText(0), QStringLiteral("Grüß dich"));
        EXPECT_EQ(lookup.ColumnBlob(1), QByteArray("\x00\xff\x10", 3));
        EXPECT_FALSE(lookup.Step());

        lookup.Reset();
        // A null QString binds as text equal to the empty lang of the second row; bound as SQL
        // NULL, "lang = ?2" could never match and Step would return false.
        lookup.Bind(2, QString());
        ASSERT_TRUE(lookup.Step());
        EXPECT_EQ(lookup.ColumnText(0), QStringLiteral("Hello"));
        // A NULL column reports null and reads as an empty blob.
        EXPECT_TRUE(lookup.ColumnIsNull(1));
        EXPECT_TRUE(lookup.ColumnBlob(1).isEmpty());

        EXPECT_TRUE(db.TableExists("texts"));
        EXPECT_FALSE(db.TableExists("icons"));
        // A write through a ReadOnly connection raises rather than reaching the file.
        EXPECT_THROW(db.ExecuteScript("INSERT INTO texts VALUES ('x', '', 'y', NULL)"), ESqliteError);
    }
    // Taken after the block has destroyed the connection, so the hash covers everything the
    // connection did, including the refused insert.
    EXPECT_EQ(fileHash(path), before);
}

TEST(TSqliteDatabase, BoundTextIsNeverSql)
{
    TTempDir dir;
    const QString path = dir.File("user.db");
    TSqliteDatabase db(path, TSqliteDatabase::TOpenMode::CreateUtf16);
    db.ExecuteScript("CREATE TABLE settings (id TEXT, setting TEXT);");
    // Text that would end the statement and drop the table if it were pasted into the SQL.
    const QString hostile = QStringLiteral("x'); DROP TABLE settings; --");
    TSqliteStatement insert = db.Prepare("INSERT INTO settings VALUES (?1, ?2)");
    insert.Bind(1, hostile);
    insert.Bind(2, QStringLiteral("1"));
    // An INSERT yields no row, so Step returns false once it has run.
    EXPECT_FALSE(insert.Step());
    // The shell reading the text back whole shows it was stored as one value and the table still
    // exists.
    EXPECT_EQ(sqliteCli(path, "SELECT id FROM settings;"), hostile);
}

TEST(TSqliteDatabase, PrepareTakesExactlyOneStatement)
{
    TTempDir dir;
    TSqliteDatabase db(dir.File("one.db"), TSqliteDatabase::TOpenMode::CreateUtf16);
    db.ExecuteScript("CREATE TABLE t (a); INSERT INTO t VALUES (1); -- the end");
    // A comment after the single statement is allowed; a second statement, no statement at all, or
    // a syntax error raises, as the next lines check.
    EXPECT_NO_THROW(db.Prepare("SELECT a FROM t; -- a comment after it"));
    EXPECT_THROW(db.Prepare("SELECT a FROM t; DELETE FROM t"), ESqliteError);
    EXPECT_THROW(db.Prepare("  -- nothing"), ESqliteError);
    EXPECT_THROW(db.Prepare("SELEKT a FROM t"), ESqliteError);
    // IsReadOnly tells whether the statement can change the database: a SELECT can't, a DELETE
    // can.
    EXPECT_TRUE(db.Prepare("SELECT a FROM t").IsReadOnly());
    EXPECT_FALSE(db.Prepare("DELETE FROM t").IsReadOnly());
}

TEST(TSqliteDatabase, NewFileIsUtf16AndColumnsKeepTheirDeclaredTypes)
{
    TTempDir dir;
    const QString path = dir.File("user.db");
    {
        TSqliteDatabase db(path, TSqliteDatabase::TOpenMode::CreateUtf16);
        db.ExecuteScript("CREATE TABLE eventlog (eventWhen TEXT, event TEXT, message TEXT, n INTEGER, x REAL);"
                         "INSERT INTO eventlog VALUES ('2019-02-09', 'app', 'started', 7, 2.5);");
        TSqliteStatement read = db.Prepare("SELECT event, n, x FROM eventlog");
        ASSERT_TRUE(read.Step());
        EXPECT_EQ(read.ColumnName(0), QStringLiteral("event"));
        EXPECT_EQ(read.ColumnDeclaredType(1), QStringLiteral("INTEGER"));
        EXPECT_EQ(read.ColumnInt64(1), 7);
        EXPECT_EQ(read.ColumnDouble(2), 2.5);
    }
    // The shell reports the encoding the file was created with, read after the creating connection
    // has closed.
    EXPECT_EQ(sqliteCli(path, "PRAGMA encoding;"), QStringLiteral("UTF-16le"));
    // Opening it again keeps what it holds.
    TSqliteDatabase again(path, TSqliteDatabase::TOpenMode::CreateUtf16);
    EXPECT_TRUE(again.TableExists("eventlog"));
}

TEST(TSqliteDatabase, TransactionRollsBackUnlessCommitted)
{
    TTempDir dir;
    const QString path = dir.File("t.db");
    TSqliteDatabase db(path, TSqliteDatabase::TOpenMode::CreateUtf16);
    db.ExecuteScript("CREATE TABLE t (a);");
    // The throw destroys the uncommitted transaction during unwinding, which rolls back the insert
    // of 1 before the catch runs.
    try {
        TSqliteTransaction transaction(db);
        db.ExecuteScript("INSERT INTO t VALUES (1);");
        throw ESqliteError("fails half-way");
    } catch (const ESqliteError&) {
    }
    {
        TSqliteTransaction transaction(db);
        db.ExecuteScript("INSERT INTO t VALUES (2);");
        transaction.Commit();
    }
    // group_concat joins every value of a, so "2" alone shows the first insert was undone and the
    // committed one kept.
    EXPECT_EQ(sqliteCli(path, "SELECT group_concat(a) FROM t;"), QStringLiteral("2"));
}

// Another connection holds the file (BEGIN EXCLUSIVE): a write fails at
// once as Busy where the connection waits for no lock, and leaves no
// statement in progress, so that the first transaction after the lock is
// gone commits.
TEST(TSqliteDatabase, AWriteThatFindsTheFileHeldFailsAsBusyAndLeavesNoStatementInProgress)
{
    TTempDir dir;
    const QString path = dir.File("t.db");
    TSqliteDatabase db(path, TSqliteDatabase::TOpenMode::CreateUtf16);
    db.ExecuteScript("CREATE TABLE t (a);");
    // Zero makes a write that finds the file locked fail at once instead of waiting for the lock
    // to go.
    db.SetLockWait(0);
    TSqliteStatement insert = db.Prepare("INSERT INTO t VALUES (?1);");
    {
        TSqliteDatabase other(path, TSqliteDatabase::TOpenMode::CreateUtf16);
        // Holds an exclusive lock until the ROLLBACK below, so any write from db finds the file
        // held.
        other.ExecuteScript("BEGIN EXCLUSIVE;");
        insert.Bind(1, qint64(1));
        try {
            insert.Step();
            FAIL() << "written while held";
        } catch (const ESqliteError& e) {
            // Busy marks a lock held by another connection, as opposed to a file that can't be
            // written at all, which CannotWrite would report.
            EXPECT_TRUE(e.Busy()) << e.Message().toStdString();
            EXPECT_FALSE(e.CannotWrite());
        }
        // Releases the lock; after this the still-prepared insert, never reset, must not keep db
        // from beginning and committing its own transaction.
        other.ExecuteScript("ROLLBACK;");
    }
    TSqliteTransaction transaction(db);
    db.ExecuteScript("INSERT INTO t VALUES (2);");
    EXPECT_NO_THROW(transaction.Commit());
    EXPECT_EQ(sqliteCli(path, "SELECT group_concat(a) FROM t;"), QStringLiteral("2"));
}

// The image of a database, as last committed, made into one in memory: it
// holds what the file held, takes changes, and never writes the file; the
// image is what the sqlite3 shell reads as that database.
TEST(TSqliteDatabase, AnImageBecomesADatabaseInMemory)
{
    TTempDir dir;
    const QString path = dir.File("user.db");
    TSqliteDatabase db(path, TSqliteDatabase::TOpenMode::CreateUtf16);
    db.ExecuteScript("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('kept');");
    // The bytes of the database as last committed.
    const QByteArray image = db.Image();
    {
        QFile copy(dir.File("copy.db"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        // Written out as a plain file so the shell can open it as an ordinary database.
        copy.write(image);
    }
    EXPECT_EQ(sqliteCli(dir.File("copy.db"), "SELECT a FROM t;"), QStringLiteral("kept"));
    EXPECT_EQ(sqliteCli(dir.File("copy.db"), "PRAGMA encoding;"), QStringLiteral("UTF-16le"));

    const QByteArray before = fileHash(path);
    // Builds a database in memory from the image; the path is passed in, yet the hash comparison
    // below shows the file is not written.
    TSqliteDatabase memory(path, image);
    memory.ExecuteScript("INSERT INTO t VALUES ('new');");
    TSqliteStatement rows = memory.Prepare("SELECT group_concat(a, ' ') FROM t;");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.ColumnText(0), QStringLiteral("kept new"));
    EXPECT_EQ(fileHash(path), before);

    // A database file with no tables yet gives an empty image.
    EXPECT_TRUE(TSqliteDatabase(dir.File("empty.db"), TSqliteDatabase::TOpenMode::CreateUtf16).Image().isEmpty());
    TSqliteDatabase empty(path, QByteArray());
    EXPECT_FALSE(empty.TableExists("t")) << "an empty image is an empty database, whatever the file holds";
}

TEST(TSqliteDatabase, OpenFailuresNameTheFile)
{
    TTempDir dir;
    const QString missing = dir.File("missing.dat");
    try {
        // ReadOnly opens only an existing file: the failure message includes the path, and the
        // check after the catch shows no file was created.
        TSqliteDatabase db(missing, TSqliteDatabase::TOpenMode::ReadOnly);
        FAIL() << "a missing file opened";
    } catch (const ESqliteError& e) {
        EXPECT_TRUE(e.Message().contains(missing));
    }
    EXPECT_FALSE(QFile::exists(missing));

    const QString garbage = dir.File("garbage.dat");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // 4096 bytes that aren't a database make the constructor itself raise, not a later query.
    EXPECT_THROW(TSqliteDatabase(garbage, TSqliteDatabase::TOpenMode::ReadOnly), ESqliteError);
}

// Reading in place stands in for system calls of SQLite's that every
// database of the process shares. A database written as root still gives
// the journal, log and shared-memory file it makes its own owner and mode,
// as SQLite does, so that its owner can go on writing it.
TEST(TSqliteDatabase, AWriteAsRootAfterAReadInPlaceGivesNewFilesTheDatabasesOwnerAndMode)
{
    TTempDir dir;
    const QString path = dir.File("user.db");
    TSqliteDatabase(path, TSqliteDatabase::TOpenMode::CreateUtf16).ExecuteScript("CREATE TABLE t (a);");
    // A connection in InPlace mode, opened and closed at once, so that the process has read in
    // place before the writes as root below.
    TSqliteDatabase(path, TSqliteDatabase::TOpenMode::InPlace);
    // Giving the file to another user needs root, which is why the test expects to run as root.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1000, 1000), 0);
    // Wider than the process's umask lets a new file be.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);

    // A separate connection does the writes, after the in-place read has ended.
    TSqliteDatabase db(path, TSqliteDatabase::TOpenMode::CreateUtf16);
    {
        TSqliteTransaction transaction(db);
        db.ExecuteScript("INSERT INTO t VALUES (1);");
        // The rollback journal exists only while the transaction is open, so its owner and mode
        // are checked before Commit.
        EXPECT_EQ(ownerAndMode(path + "-journal"), "1000:1000 666");
        transaction.Commit();
    }
    // Switching to WAL makes SQLite create the -wal and -shm files on the next write, which are
    // then checked the same way.
    db.ExecuteScript("PRAGMA journal_mode=WAL; INSERT INTO t VALUES (2);");
    EXPECT_EQ(ownerAndMode(path + "-wal"), "1000:1000 666");
    EXPECT_EQ(ownerAndMode(path + "-shm"), "1000:1000 666");
}

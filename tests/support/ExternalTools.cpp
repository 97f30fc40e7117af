/*
 * Runs outside command-line programs as child processes and builds test fixtures with them.
 * RunTool is the single path: it starts the program, writes all input to stdin, closes stdin,
 * waits, and collects the exit code, stdout and stderr. Sqlite3, MakeDbf and MakeFirebird call it
 * and throw std::runtime_error when a tool fails. MakeFirebird keeps one built database per script
 * in a shared cache folder, guarded by a lock file, and copies it to each caller's path. Sha256
 * hashes a file's contents.
 */
#include "tests/support/ExternalTools.h"

#include "tests/support/WaitLimit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <stdexcept>

TOracleResult RunTool(const QString& aProgram, const QStringList& aArguments, const QByteArray& aInput,
                      const QProcessEnvironment& anEnvironment)
{
    QProcess process;
    process.setProcessEnvironment(anEnvironment);
    process.start(aProgram, aArguments);
    TOracleResult result;
    // When the program cannot start, the result keeps exitCode -1 and empty output, with only the
    // error text filled in.
    if (!process.waitForStarted(cWebTimeoutMs)) {
        result.errors = process.errorString();
        return result;
    }
    process.write(aInput);
    // Closing stdin marks the end of input, so a tool that reads to the end of its script can
    // finish instead of waiting out the timeout.
    process.closeWriteChannel();
    process.waitForFinished(cWebTimeoutMs);
    // A crash gives -1, so a result of 0 comes only from a normal exit that returned 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString Sqlite3(const QString& aPath, const QString& aSql)
{
    // The program may be writing the file at that moment: wait for its lock
    // as any second reader would, rather than fail at once.
    const TOracleResult result =
        RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout %1").arg(cWebTimeoutMs), aPath},
                aSql.toUtf8());
    // Any text on stderr counts as failure, even with exit code 0.
    if (result.exitCode != 0 || !result.errors.isEmpty())
        throw std::runtime_error(("sqlite3 failed: " + result.errors).toStdString());
    return result.output;
}

void MakeDbf(const QString& aPath, const QStringList& aFields, const QList<QStringList>& aRows)
{
    // Only the exit codes are checked here; stderr is not.
    if (RunTool(QStringLiteral("dbfcreate"), QStringList{aPath} + aFields).exitCode != 0)
        throw std::runtime_error("dbfcreate failed");
    for (const QStringList& row : aRows) {
        if (RunTool(QStringLiteral("dbfadd"), QStringList{aPath} + row).exitCode != 0)
            throw std::runtime_error("dbfadd failed");
    }
}

namespace {

// Runs a Firebird tool on the embedded engine, with its lock files in aFolder.
void runFirebirdTool(const QString& aProgram, const QStringList& aArguments, const QString& aFolder,
                     const QByteArray& aInput = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), aFolder);
    environment.insert(QStringLiteral("FIREBIRD_TMP"), aFolder);
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    const TOracleResult result = RunTool(aProgram, aArguments, aInput, environment);
    // The message carries stdout as well as stderr, because a tool's diagnostics may be on either
    // stream.
    if (result.exitCode != 0 || !result.errors.isEmpty())
        throw std::runtime_error((aProgram + " failed: " + result.errors + result.output).toStdString());
}

}  // namespace

void MakeFirebird(const QString& aPath, const QString& aSql, bool aReadOnly)
{
    const QString folder = QStringLiteral(QUENLAR_TEST_CACHE_DIR "/firebird");
    QDir().mkpath(folder);
    // The cache key is the first 24 hex digits of the script's SHA-256. When aReadOnly is set,
    // "\nread-only" is added before hashing, so the same SQL gives separate read-only and writable
    // files.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash((aSql + (aReadOnly ? "\nread-only" : "")).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(24));
    const QString made = folder + u'/' + key + QStringLiteral(".fdb");
    // Parallel test processes wait for the one making the file.
    QLockFile lock(folder + QStringLiteral("/making.lock"));
    // A stale time of 0 means the lock is never treated as stale, so a slow build is never broken
    // into by a waiting process; lock() waits until it is free.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        throw std::runtime_error("the Firebird fixture folder cannot be locked");
    if (!QFile::exists(made)) {
        // The database is built under a ".part" name and renamed only when complete, so an
        // interrupted build never leaves a file under the cache name. The remove clears a leftover
        // ".part" from such a build.
        const QString part = made + QStringLiteral(".part");
        QFile::remove(part);
        const QString script = QStringLiteral("SET NAMES UTF8;\nCREATE DATABASE '%1' PAGE_SIZE 4096 DEFAULT CHARACTER SET UTF8;\n"
                                              "%2\nCOMMIT;\n")
                                   .arg(part, aSql);
        runFirebirdTool(QStringLiteral("isql-fb"), {QStringLiteral("-b"), QStringLiteral("-q")}, folder,
                        script.toUtf8());
        if (aReadOnly) {
            runFirebirdTool(QStringLiteral("gfix"), {QStringLiteral("-mode"), QStringLiteral("read_only"), part},
                            folder);
        }
        if (!QFile::rename(part, made))
            throw std::runtime_error("the Firebird fixture cannot be kept");
    }
    // The cached file is finished and never rewritten, so copying it needs no lock.
    lock.unlock();
    // QFile::copy does not overwrite an existing file, so any old target is removed first.
    QFile::remove(aPath);
    if (!QFile::copy(made, aPath))
        throw std::runtime_error("the Firebird fixture cannot be copied");
}

QByteArray Sha256(const QString& aPath)
{
    QFile file(aPath);
    // An unreadable file gives an empty array, which never equals a hex digest.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

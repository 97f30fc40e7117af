/*
 * Starts and watches processes of the program and of child runs of this test binary, and reads
 * what they leave behind. TProgram owns one QProcess: the constructor starts it, Signal sends it
 * POSIX signals, ExitCode and EndingSignal wait for its end and tell an exit from an end by a
 * signal, CaughtSignals reads its handler mask from /proc, and Told reads tagged lines from its
 * output. The free functions build the program's environment with its own runtime folder, probe
 * that folder for a listening socket and read the event log from a user database. StartChildTest
 * hands the parent's user folders to a child, whose AdoptParentFolders takes them back and whose
 * TellParent writes the lines the parent's Told reads.
 */
#include "tests/window/ProgramProcess.h"

#include "tests/support/ExternalTools.h"
#include "tests/support/OtherUser.h"
#include "tests/support/XDesktop.h"
#include "tests/ui/WebTestTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <cstdio>
#include <optional>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <utility>

namespace {

// The user's folders, which the tests point at folders of their own.
const char* const kUserFolders[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};

// "HOME" gives "QUENLAR_PARENT_HOME".
QString ParentFolderVariable(const char* aVariable)
{
    return QStringLiteral("QUENLAR_PARENT_") + QLatin1String(aVariable);
}

}  // namespace

// The given environment replaces the test's own. Errors go to the test's stderr while stdout stays
// in the pipe for Told. A start that fails marks the test failed, but the object is still built.
TProgram::TProgram(const QProcessEnvironment& anEnvironment, const TOtherUser* aUser, const QString& aProgram,
                   const QStringList& anArguments)
{
    fProcess.setProcessEnvironment(anEnvironment);
    fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (aUser)
        aUser->Start(fProcess, aProgram, anArguments);
    else
        fProcess.start(aProgram, anArguments);
    EXPECT_TRUE(fProcess.waitForStarted(cWebTimeoutMs)) << fProcess.errorString().toStdString();
}

// Fails the test and returns without sending when the process has ended.
void TProgram::Signal(int aSignal)
{
    ASSERT_TRUE(Running());
    ASSERT_EQ(::kill(pid_t(fProcess.processId()), aSignal), 0);
}

// Waits up to cWebTimeoutMs for the end; -1 if the process still runs then or was ended by a
// signal.
int TProgram::ExitCode()
{
    if (!Ended() || fProcess.exitStatus() != QProcess::NormalExit)
        return -1;
    return fProcess.exitCode();
}

// Qt gives the number of the signal as the exit code of a process one ended.
int TProgram::EndingSignal()
{
    if (!Ended())
        return -1;
    // A normal exit gives 0, so 0 means no signal ended it and -1 that it has not ended.
    return fProcess.exitStatus() == QProcess::CrashExit ? fProcess.exitCode() : 0;
}

// Qt's wait answers false for a process that has ended already.
bool TProgram::Ended()
{
    // Blocks up to cWebTimeoutMs while the process runs.
    return fProcess.state() == QProcess::NotRunning || fProcess.waitForFinished(cWebTimeoutMs);
}

// The SigCgt mask, where signal n is bit n-1; nullopt once the process is gone, a zombie or dead,
// or when /proc cannot be read, which callers take as the end.
std::optional<quint64> TProgram::CaughtSignals() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(fProcess.processId()));
    if (!Running() || !status.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<quint64> caught;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A zombie's handlers are of no use any more.
        if (line.startsWith("State:") && QByteArray("ZX").contains(line.mid(6).trimmed().left(1)))
            return std::nullopt;
        if (line.startsWith("SigCgt:"))
            caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return caught;
}

// Does nothing for an ended process; otherwise kills it and waits for its end.
void TProgram::Crash()
{
    if (fProcess.state() == QProcess::NotRunning)
        return;
    fProcess.kill();
    fProcess.waitForFinished(cWebTimeoutMs);
}

// Keeps all output read so far in fOutput, so a later call finds earlier lines again. Returns the
// text after "tag " on the last whole line that starts so, or an empty string when the process
// ended without one.
QString TProgram::Told(const QString& aTag)
{
    const QString start = aTag + u' ';
    std::optional<QString> told;
    WaitUntil([&] {
        fOutput += QString::fromUtf8(fProcess.readAllStandardOutput());
        // Whole lines only: the last may still be on its way.
        const QStringList lines = fOutput.left(fOutput.lastIndexOf(u'\n') + 1).split(u'\n');
        for (const QString& line : lines) {
            if (line.startsWith(start))
                told = line.mid(start.size());
        }
        return told || !Running();
    });
    return told.value_or(QString());
}

// Gives a folder its own program and content under the names the program looks for. A hard link is
// tried first and a copy when that fails, e.g. across file systems; removing the link later leaves
// the original in place.
QString ProgramCopy(const QString& aFolder, const QString& aName)
{
    const QString program = aFolder + u'/' + aName;
    const std::pair<QString, QString> links[] = {{QStringLiteral(QUENLAR_PROGRAM), program},
                                                 {QStringLiteral(QUENLAR_DEMO_CONTENT), aFolder + QStringLiteral("/kvapp.dat")}};
    for (const auto& [from, to] : links) {
        const bool linked = ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        EXPECT_TRUE(linked || QFile::copy(from, to)) << to.toStdString();
    }
    return program;
}

// The program's socket goes into the runtime folder given here, which is where Listening looks.
QProcessEnvironment ProgramEnvironment(const QString& aRuntimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
    // As in the window tests: Chromium's own allocations are not the program's.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), aRuntimeFolder);
    return environment;
}

// True when any "quenlar-*" entry in the folder accepts a connection. QDir::System lists the
// sockets, and each try waits up to cWebTimeoutMs; an empty folder gives false.
bool Listening(const QString& aRuntimeFolder)
{
    for (const QString& name : QDir(aRuntimeFolder).entryList({QStringLiteral("quenlar-*")}, QDir::System)) {
        QLocalSocket probe;
        probe.connectToServer(aRuntimeFolder + u'/' + name);
        if (probe.waitForConnected(cWebTimeoutMs))
            return true;
    }
    return false;
}

// Empty when the database or its eventlog table is missing; otherwise one "event|message" text per
// row, e.g. "app|shutdown".
QStringList LogEvents(const QString& aUserDb)
{
    if (!QFile::exists(aUserDb) ||
        Sqlite3(aUserDb, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'eventlog';")).trimmed() != u"1")
        return {};
    return Sqlite3(aUserDb, QStringLiteral("SELECT event || '|' || message FROM eventlog;")).split(u'\n', Qt::SkipEmptyParts);
}

// Runs this test binary again with just the named test, which may be disabled so that it is
// skipped in an ordinary run.
std::unique_ptr<TProgram> StartChildTest(const QString& aTest, const QString& aTemporaryFolder, const TXDesktop* aDesktop)
{
    QProcessEnvironment environment = ProgramEnvironment(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // Without this a parent that has no runtime folder would give the child an empty one.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // The child's HOME and XDG folders are reset by its own fixture; the parent's are passed under
    // other names, and an unset one as empty.
    for (const char* variable : kUserFolders)
        environment.insert(ParentFolderVariable(variable), qEnvironmentVariable(variable));
    environment.insert(QStringLiteral("TMPDIR"), aTemporaryFolder);
    // The desktop's variables go on last, over all the others.
    if (aDesktop)
        environment = aDesktop->Environment(environment);
    return std::make_unique<TProgram>(
        environment, nullptr, QCoreApplication::applicationFilePath(),
        QStringList{QStringLiteral("--gtest_filter=") + aTest, QStringLiteral("--gtest_also_run_disabled_tests")});
}

// Stops at the first variable the parent did not pass, leaving the rest as they were.
void AdoptParentFolders()
{
    for (const char* variable : kUserFolders) {
        ASSERT_TRUE(qEnvironmentVariableIsSet(ParentFolderVariable(variable).toLatin1().constData()))
            << "a child test runs only as its parent starts it";
        qputenv(variable, qgetenv(ParentFolderVariable(variable).toLatin1().constData()));
    }
}

void TellParent(const QString& aTag, const QString& aText)
{
    std::printf("%s %s\n", aTag.toUtf8().constData(), aText.toUtf8().constData());
    // Flushes at once: stdout to a pipe is buffered, and the parent reads the line while the child
    // still runs.
    std::fflush(stdout);
}

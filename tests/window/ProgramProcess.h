#pragma once
// Processes of their own for the window tests: the program itself, started
// as a user starts it, and what the tests read of it from the outside (its
// socket, its event log). Where a test must end a whole process by force,
// or leave it to end by itself, the process runs one of this test program's
// own window tests instead (a child test): one disabled in ordinary runs, on
// the user folders of the test that starts it, which tells its parent what
// it did by lines on its output.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TOtherUser;
class TXDesktop;

// The program itself (bin/quenlar, or aProgram, on the demo content beside
// it), started as a process with the given environment and arguments, as
// the given user; killed when the object goes unless it ended.
class TProgram {
public:
    explicit TProgram(const QProcessEnvironment& anEnvironment, const TOtherUser* aUser = nullptr,
                      const QString& aProgram = QStringLiteral(QUENLAR_PROGRAM), const QStringList& anArguments = {});
    ~TProgram() { Crash(); }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    bool Running() const { return fProcess.state() == QProcess::Running; }
    // Sends it a signal, as a desktop, a terminal or kill does.
    void Signal(int aSignal);
    // Waits until the program ends by itself; its exit code, or -1 when a
    // signal ended it or it did not end in time.
    int ExitCode();
    // Waits until the program ends: the signal that ended it, 0 when it
    // ended by itself, or -1 when it did not end in time.
    int EndingSignal();
    // The signals it catches (bit n - 1 for signal n), as /proc tells; none
    // once it has ended, also while its parent has yet to hear of it.
    std::optional<quint64> CaughtSignals() const;
    // Ends it as a crash would (SIGKILL): no shutdown runs.
    void Crash();
    // What the program told with aTag (TellParent); empty when it ended, or
    // did not tell, in time.
    QString Told(const QString& aTag);

private:
    // Waits until the program ends: whether it did in time.
    bool Ended();

    QProcess fProcess;
    QString fOutput;
};

// The program under aName in aFolder, a link to bin/quenlar (or a copy
// where no link can be made) with the demo content beside it, as
// kvapp.dat; a test may put something else in the content's place.
QString ProgramCopy(const QString& aFolder, const QString& aName);

// The environment the program runs in: the test's folders, the offscreen
// platform, and aRuntimeFolder as the user's runtime folder.
QProcessEnvironment ProgramEnvironment(const QString& aRuntimeFolder);

// A copy of the program listens in the runtime folder: a connection to its
// socket is taken (a socket a crashed copy left behind refuses it).
bool Listening(const QString& aRuntimeFolder);

// The events of the program's event log, as "event|message"; none before
// the program has made its database and the log in it (the file comes first).
QStringList LogEvents(const QString& aUserDb);

// This test program running only aTest ("Suite.DISABLED_Name") on the user
// folders of this process; aTemporaryFolder holds what the child's own
// fixture makes, which a child ended by force leaves behind. On aDesktop
// when one is given, offscreen otherwise.
std::unique_ptr<TProgram> StartChildTest(const QString& aTest, const QString& aTemporaryFolder,
                                         const TXDesktop* aDesktop = nullptr);
// In a child test: the user folders are its parent's.
void AdoptParentFolders();
// In a child test: tells the parent aText under aTag.
void TellParent(const QString& aTag, const QString& aText);

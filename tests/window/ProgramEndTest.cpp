// How the program ends. Closing its window ends it, also when a language
// change begins just after. The ways a desktop and a terminal end a
// program, SIGTERM (a logout, a shutdown, kill), SIGHUP and SIGINT
// (Ctrl+C), end the program itself, a process started as a user starts it,
// as closing its window does: its answers saved, its lock and socket gone,
// status 0; also when more signals follow, from its first moments to its
// last, on a desktop with a window manager as offscreen, also when it was
// started with SIGHUP and SIGINT ignored, and when a dialog is open. A
// program whose window is stuck in a call that does not return ends all the
// same, within the limit after the signal, as the signal ends a program
// that does not catch it. A session manager's request to save at a logout
// writes the answers at once.

#include "app/ui/uDocViewer.h"
#include "app/ui/uChoiceList.h"
#include "app/ui/uProgramEnd.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/XDesktop.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QSessionManager>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TProgramEndTest : public TMainWindowTest {
protected:
    QString UserDbOfTheProgram() const { return fFolders.Folder("XDG_DATA_HOME") + QStringLiteral("/quenlar/user.db"); }

    // Starts the program and waits until its window is up: its first idle
    // moment, which restores the answers, comes before it answers a second
    // start.
    std::unique_ptr<TProgram> StartProgram()
    {
        auto program = std::make_unique<TProgram>(ProgramEnvironment(fRuntime.Path()));
        EXPECT_TRUE(WaitUntil([&] { return Listening(fRuntime.Path()) || !program->Running(); }));
        TProgram second(ProgramEnvironment(fRuntime.Path()));
        EXPECT_EQ(second.ExitCode(), 0) << "the open copy answers";
        return program;
    }

    // The program ended as a close ends it: status 0, its lock and socket
    // gone, the shutdown logged once more, the answers of every question saved.
    void ExpectClosed(TProgram& aProgram, int aShutdowns)
    {
        EXPECT_EQ(aProgram.ExitCode(), 0);
        EXPECT_FALSE(QFile::exists(UserDbOfTheProgram() + QStringLiteral(".lock")));
        EXPECT_TRUE(QDir(fRuntime.Path()).entryList({QStringLiteral("quenlar-*")}, QDir::System).isEmpty());
        EXPECT_EQ(LogEvents(UserDbOfTheProgram()).count(QStringLiteral("app|shutdown")), aShutdowns);
        const TOracleResult saved = RunOracle(QStringLiteral("session_read.py"), {UserDbOfTheProgram()});
        EXPECT_TRUE(saved.output.contains(QStringLiteral("Wall insulation=open\n"))) << saved.output.toStdString();
    }

    // The program, started as a background job under nohup starts it (SIGHUP
    // and SIGINT ignored), gets SIGTERM, SIGHUP and SIGINT in turn every
    // 20 ms until it is gone: from the moment it catches them, or from the
    // moment its window is up. It catches them to its last moment and ends
    // as a close ends it; or, where its end takes longer than the limit (a
    // loaded machine may take that long to finish the start), no sooner than
    // the limit, as the first signal it heard ends a program that does not
    // catch it.
    void SignalUntilGone(const QProcessEnvironment& anEnvironment, bool aFromTheStart)
    {
        const int shutdowns = LogEvents(UserDbOfTheProgram()).count(QStringLiteral("app|shutdown"));
        TProgram program(anEnvironment, nullptr, QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("trap '' HUP INT; exec \"$0\""), QStringLiteral(QUENLAR_PROGRAM)});
        ASSERT_TRUE(WaitUntil([&] { return CatchesTheEndSignals(program.CaughtSignals()) || !program.Running(); }));
        if (!aFromTheStart) {
            ASSERT_TRUE(WaitUntil([&] { return Listening(fRuntime.Path()) || !program.Running(); }));
        }
        const qint64 limitMs = std::chrono::milliseconds(TProgramEnd::kEndLimit).count();
        QElapsedTimer sinceFirst;
        QElapsedTimer sinceLast;
        int sent = 0;
        // The signals found not caught while the program ran, before the limit and past it.
        quint64 missedWithin = 0;
        quint64 missedPast = 0;
        WaitUntil([&] {
            const std::optional<quint64> caught = program.CaughtSignals();
            if (!caught)
                return true;
            (sent > 0 && sinceFirst.elapsed() >= limitMs ? missedPast : missedWithin) |= ~*caught & EndSignalBits();
            if (sent == 0)
                sinceFirst.start();
            if (sent == 0 || sinceLast.elapsed() >= 20) {
                sinceLast.start();
                program.Signal(TProgramEnd::kSignals[sent++ % TProgramEnd::kSignals.size()]);
            }
            return false;
        });
        const qint64 goneAfterMs = sinceFirst.elapsed();
        EXPECT_EQ(missedWithin, 0u) << "the signals were caught until the program was gone";
        EXPECT_GT(sent, 1);
        const int endingSignal = program.EndingSignal();
        if (endingSignal == 0) {
            EXPECT_EQ(missedPast, 0u);
            ExpectClosed(program, shutdowns + 1);
        } else {
            // The first signal the program heard, which it catches no more as it ends by it.
            ASSERT_EQ(std::ranges::count(TProgramEnd::kSignals, endingSignal), 1) << "ended by " << endingSignal;
            EXPECT_EQ(missedPast & ~Bit(endingSignal), 0u);
            EXPECT_GE(goneAfterMs, limitMs);
        }
    }

    // A signal's bit in the masks of /proc.
    static quint64 Bit(int aSignal) { return quint64(1) << (aSignal - 1); }
    static quint64 EndSignalBits()
    {
        quint64 bits = 0;
        for (const int signal : TProgramEnd::kSignals)
            bits |= Bit(signal);
        return bits;
    }
    static bool CatchesTheEndSignals(const std::optional<quint64>& aCaught)
    {
        return aCaught && (*aCaught & EndSignalBits()) == EndSignalBits();
    }

    TTempDir fRuntime;
};

// The window is closed, and a page's language change (asked for just before,
// as a click on a language does) begins before the program has ended: the
// change waits for its splash page in an event loop of its own, and builds
// the pages anew; the program still ends. The program's own end, here in
// this test program, with its main loop.
TEST_F(TProgramEndTest, AWindowClosedAsTheLanguageChangesEndsTheProgram)
{
    const TProgramEnd programEnd;
    Start();
    OpenFirstQuestion();
    OpenQuestion(Topic(QStringLiteral("Heating system")));
    // The close comes first, the language change in the same round of events.
    QTimer close;
    close.setSingleShot(true);
    close.setInterval(0);
    QObject::connect(&close, &QTimer::timeout, [this] { fWindow->windowHandle()->close(); });
    close.start();
    fWindow->htmlUrlClick(QStringLiteral("SetLanguage('de')"));
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QApplication::exit(1); });
    giveUp.start(cWebTimeoutMs);
    EXPECT_EQ(QApplication::exec(), 0) << "the program ended";
    EXPECT_EQ(fWindow->App().LangCode(), QStringLiteral("de"));
    fWindow.reset();
}

TEST_F(TProgramEndTest, EachSignalEndsTheProgramAsAClose)
{
    int shutdowns = 0;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const std::unique_ptr<TProgram> program = StartProgram();
        program->Signal(signal);
        ExpectClosed(*program, ++shutdowns);
    }
}

// Signals that come while the program ends, in its first moments as when
// its window is up: it ends once, as a close.
TEST_F(TProgramEndTest, MoreSignalsWhileTheProgramEndsChangeNothing)
{
    for (const bool fromTheStart : {false, true}) {
        SCOPED_TRACE(fromTheStart ? "from the start" : "from the window up");
        SignalUntilGone(ProgramEnvironment(fRuntime.Path()), fromTheStart);
    }
}

// The same on a desktop with a window manager.
TEST_F(TProgramEndTest, MoreSignalsWhileTheProgramEndsChangeNothingOnADesktop)
{
    if (!XDesktopAvailable())
        GTEST_SKIP() << "no Xvfb or openbox";
    const TXDesktop desktop(QSize(1280, 1024));
    for (const bool fromTheStart : {false, true}) {
        SCOPED_TRACE(fromTheStart ? "from the start" : "from the window up");
        SignalUntilGone(desktop.Environment(ProgramEnvironment(fRuntime.Path())), fromTheStart);
    }
}

// The window thread waits for good to open the content, a named pipe that
// no program writes, as it would on a hung network share: it cannot take
// the signal. The program is ended within the limit after the signal all
// the same, as the signal ends a program that does not catch it.
TEST_F(TProgramEndTest, AProgramWhoseWindowIsStuckEndsWithinTheLimit)
{
    const TTempDir bin;
    const QString program = ProgramCopy(bin.Path(), QStringLiteral("quenlar"));
    const QByteArray content = QFile::encodeName(bin.File(QStringLiteral("kvapp.dat")));
    ASSERT_EQ(::unlink(content.constData()), 0);
    ASSERT_EQ(::mkfifo(content.constData(), 0600), 0);
    TProgram stuck(ProgramEnvironment(fRuntime.Path()), nullptr, program);
    // The lock is taken just before the content is opened, the signals caught before both.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(UserDbOfTheProgram() + QStringLiteral(".lock")) || !stuck.Running(); }));
    ASSERT_TRUE(CatchesTheEndSignals(stuck.CaughtSignals()));
    QElapsedTimer sinceTheSignal;
    sinceTheSignal.start();
    stuck.Signal(SIGTERM);
    EXPECT_EQ(stuck.EndingSignal(), SIGTERM);
    // The limit, and time enough for a loaded machine to wake the thread that keeps it.
    EXPECT_LT(sinceTheSignal.elapsed(), std::chrono::milliseconds(TProgramEnd::kEndLimit).count() + 5000);
}

// A user database the program cannot read: the start asks whether to begin
// on a new one, and the signal comes while it asks (the lock is taken just
// before). The program ends without an answer, leaving the file as it was.
TEST_F(TProgramEndTest, ASignalWhileTheStartAsksEndsTheProgram)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(UserDbOfTheProgram()).absolutePath()));
    QFile damaged(UserDbOfTheProgram());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("no database at all\n");
    damaged.close();
    const QByteArray before = Sha256(UserDbOfTheProgram());

    TProgram program(ProgramEnvironment(fRuntime.Path()));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(UserDbOfTheProgram() + QStringLiteral(".lock")); }));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_FALSE(QFile::exists(UserDbOfTheProgram() + QStringLiteral(".lock")));
    EXPECT_EQ(Sha256(UserDbOfTheProgram()), before);
    EXPECT_EQ(QDir(QFileInfo(UserDbOfTheProgram()).absolutePath()).entryList({QStringLiteral("user.db.broken-*")}),
              QStringList());
}

// A document viewer open over the window, modal: the signal leaves its
// loop and the program's, and the window closes as ever. The program's own
// end, here in this test program, with its main loop.
TEST_F(TProgramEndTest, ASignalWhileADialogIsOpenEndsTheMainLoop)
{
    std::optional<TProgramEnd> programEnd(std::in_place);
    Start();
    OpenFirstQuestion();
    OpenQuestion(Topic(QStringLiteral("Heating system")));
    auto* choices = Find<TChoiceList>("lbChoices");
    QWidget* info = choices->InfoButton(choices->item(0));
    ASSERT_NE(info, nullptr);
    bool signalled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!signalled && qobject_cast<TformDocViewer*>(QApplication::activeModalWidget())) {
            signalled = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    poll.start(20);
    QTimer::singleShot(0, info, [info] { QTest::mouseClick(info, Qt::LeftButton); });
    // Ends the loop when the signal does not.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QApplication::exit(1); });
    giveUp.start(cWebTimeoutMs);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(signalled);
    EXPECT_TRUE(programEnd->Signalled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Its limit on the end would end this test program, which goes on.
    programEnd.reset();
    Quit();
}

// The session manager asks the program to save at a logout: the answer
// just given is in the user database when the request returns.
TEST_F(TProgramEndTest, ASessionManagersRequestToSaveWritesTheAnswersAtOnce)
{
    Start();
    OpenFirstQuestion();
    OpenQuestion(Topic(QStringLiteral("Wall insulation")));
    auto* manager = qApp->findChild<QSessionManager*>();
    ASSERT_NE(manager, nullptr);
    ClickItem(Find<QListWidget>("lbChoices"), 0);
    Q_EMIT qApp->commitDataRequest(*manager);
    const TOracleResult saved = RunOracle(QStringLiteral("session_read.py"), {DKalvorinApp::UserDbFileName()});
    EXPECT_TRUE(saved.output.contains(QStringLiteral("Wall insulation=answered no insulation\n"))) << saved.output.toStdString();
    Quit();
}

}  // namespace

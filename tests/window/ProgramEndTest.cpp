// How the program ends. Closing its window ends it, also when a language
// change begins just after. The ways a desktop and a terminal end a
// program, SIGTERM (a logout, a shutdown, kill), SIGHUP and SIGINT
// (Ctrl+C), end the program itself, a process started as a user starts it,
// as closing its window does: its answers saved, its lock and socket gone,
// status 0; also when more signals follow, and when a dialog is open. A
// session manager's request to save at a logout writes the answers at once.

#include "app/ui/uDocViewer.h"
#include "app/ui/uChoiceList.h"
#include "app/ui/uProgramEnd.h"
#include "tests/support/ExternalTools.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSessionManager>
#include <QWindow>
#include <csignal>
#include <cstring>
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

// Signals that come while the program ends: it ends once, as a close.
TEST_F(TProgramEndTest, MoreSignalsWhileTheProgramEndsChangeNothing)
{
    const std::unique_ptr<TProgram> program = StartProgram();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
        program->Signal(signal);
    ExpectClosed(*program, 1);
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
    const TProgramEnd programEnd;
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
    EXPECT_TRUE(programEnd.Signalled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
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

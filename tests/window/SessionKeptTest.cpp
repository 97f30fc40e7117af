// The answers are kept as they are given: every change of them (a choice
// clicked, an answer typed, a skip, an answer cleared or reverted, a
// question left out, answers a page's script clears) reaches the user
// database a moment after it is made, as the sqlite3 command line and
// Python's configparser read it while the window is open, with the date of
// the change and never on the click's way; a program ended by SIGKILL right
// after gives all of them back at the next start. The changes the program
// makes to every answer at once (forgetting the settings, loading saved
// answers, clearing the check, a language change) are kept the same way,
// never undone by a write of what came before them. Another program that
// holds the user database holds no answer back from the screen; a close
// while it holds some asks whether to wait longer or lose them, and an end
// by a signal asks nothing.

#include "app/ui/uAnalysisNavigation.h"
#include "app/ui/uProgramEnd.h"
#include "engine/core/DChoiceItem.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDesktop.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

// An input method as a desktop runs one for scripts typed by composing (a
// Japanese one, say): what the user types shows in the field as a
// composition, which the method hands over as text only when the field is
// about to lose the focus (Qt asks it to at every change of the focus).
class TComposingInputMethod : public QObject {
public:
    explicit TComposingInputMethod(QWidget* aField) : fField(aField) { aField->installEventFilter(this); }

    void Compose(const QString& aText)
    {
        fComposed = aText;
        QInputMethodEvent composing(aText, {});
        QCoreApplication::sendEvent(fField, &composing);
    }

protected:
    bool eventFilter(QObject*, QEvent* anEvent) override
    {
        if (anEvent->type() == QEvent::FocusAboutToChange && !fComposed.isEmpty()) {
            QInputMethodEvent commit;
            commit.setCommitString(std::exchange(fComposed, QString()));
            QCoreApplication::sendEvent(fField, &commit);
        }
        return false;
    }

private:
    QWidget* fField;
    QString fComposed;
};

// The sqlite3 command line holding a database in a transaction of its own
// (BEGIN EXCLUSIVE), as another program may: no one else reads or writes
// the file until it lets go.
class TSqliteHolder {
public:
    explicit TSqliteHolder(const QString& aPath)
    {
        fCli.start(QStringLiteral("sqlite3"), {aPath});
        // The program's own writes are waited for; what the shell prints after the lock says it holds.
        fCli.write(".timeout 10000\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
        WaitUntil([&] {
            fCli.waitForReadyRead(100);
            fOutput += fCli.readAllStandardOutput();
            return fOutput.contains("held") || fCli.state() != QProcess::Running;
        });
    }
    ~TSqliteHolder() { LetGo(); }
    TSqliteHolder(const TSqliteHolder&) = delete;
    TSqliteHolder& operator=(const TSqliteHolder&) = delete;

    bool Holds() { return fOutput.contains("held") && fCli.readAllStandardError().isEmpty(); }
    // Lets go aSeconds from now, whatever this program does meanwhile.
    void LetGoAfter(int aSeconds)
    {
        fCli.write(QStringLiteral(".shell sleep %1\nROLLBACK;\n").arg(aSeconds).toUtf8());
        fCli.waitForBytesWritten(cWebTimeoutMs);
    }
    void LetGo()
    {
        if (fCli.state() != QProcess::Running)
            return;
        fCli.write("ROLLBACK;\n");
        fCli.closeWriteChannel();
        fCli.waitForFinished(cWebTimeoutMs);
    }

private:
    QProcess fCli;
    QByteArray fOutput;
};

class TSessionKeptTest : public TMainWindowTest {
protected:
    // What the user database holds for each question, as an outside reader
    // finds it: "answered <text>", "skipped", "left out" or "open".
    QMap<QString, QString> Saved() const
    {
        const TOracleResult read = RunOracle(QStringLiteral("session_read.py"), {DKalvorinApp::UserDbFileName()});
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        QMap<QString, QString> saved;
        for (const QString& line : read.output.split(u'\n', Qt::SkipEmptyParts))
            saved.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        return saved;
    }

    // Waits until the user database holds aState for the question.
    bool WaitForSaved(const char* aTopic, const QString& aState)
    {
        return WaitUntil([&] { return Saved().value(QString::fromLatin1(aTopic)) == aState; });
    }

    // Every question as the window shows it: its row's state in the question
    // list and its answer.
    QString Shown()
    {
        const QAbstractItemModel* rows = Find<QListView>("lvAnalysisNavigation")->model();
        QStringList shown;
        for (DSimpleVarNode* topic : Analysis().DataTopics()) {
            const int row = Analysis().DataTopics().IndexOf(topic);
            shown << topic->GetName() + u' ' +
                         QString::number(rows->index(row, 0).data(TAnalysisNavigationModel::StyleRole).toInt()) + u' ' +
                         (topic->GetValue() ? topic->GetValue()->AsString() : QString());
        }
        return shown.join(u'|');
    }

    // Clicks a button of the answer field once it takes clicks.
    void Click(const char* aButton)
    {
        auto* button = Find<QToolButton>(aButton);
        ASSERT_TRUE(WaitUntil([&] { return button->isEnabled(); })) << aButton;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Makes one change of each kind, by clicks and keys, and calls aMade
    // after each with the question and what the user database is to hold
    // for it.
    void ChangeInEveryWay(const std::function<void(const char*, const QString&)>& aMade)
    {
        auto* choices = Find<QListWidget>("lbChoices");
        const auto open = [&](const char* aTopic) {
            OpenQuestion(Topic(QString::fromLatin1(aTopic)));
            return Question();
        };
        const auto leave = [&](DSimpleVarNode* aTopic) { ASSERT_TRUE(WaitUntil([&] { return Question() != aTopic; })); };

        DSimpleVarNode* topic = open("Wall insulation");
        ClickItem(choices, 0);
        leave(topic);
        aMade("Wall insulation", QStringLiteral("answered no insulation"));

        topic = open("Floor area");
        QTest::mouseClick(Find<QLineEdit>("editChoice"), Qt::LeftButton);
        TypeText(QStringLiteral("120"));
        PressKey(Qt::Key_Return);
        leave(topic);
        aMade("Floor area", QStringLiteral("answered 120"));

        topic = open("Heating system");
        ClickItem(choices, choices->count() - 1);
        leave(topic);
        aMade("Heating system", QStringLiteral("skipped"));

        topic = open("Roof insulation");
        ClickItem(choices, 1);
        leave(topic);
        aMade("Roof insulation", QStringLiteral("answered 5"));
        open("Roof insulation");
        Click("btnClear");
        aMade("Roof insulation", QStringLiteral("open"));

        open("Home type");
        QTest::mouseClick(Find<QLineEdit>("editChoice"), Qt::LeftButton);
        TypeText(QStringLiteral("flat"));
        aMade("Home type", QStringLiteral("answered flat"));
        Click("btnRevert");
        aMade("Home type", QStringLiteral("open"));

        topic = open("Thermostatic valves");
        Click("btnIgnore");
        leave(topic);
        aMade("Thermostatic valves", QStringLiteral("left out"));
    }

    // A child of the test above: answers two questions, and a third once
    // the sqlite3 command line holds the user database; then waits for the
    // user's close and answers the question it brings.
    void CloseWhileHeld(bool aWaitLonger)
    {
        AdoptParentFolders();
        TformMain& window = Start();
        ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('de')"));
        ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == u"de"; }));
        OpenFirstQuestion();
        QStringList answered;
        const auto answer = [&] {
            DSimpleVarNode* asked = Question();
            AnswerWithFirstChoice();
            answered << asked->GetName() + QStringLiteral("=answered ") + asked->GetValue()->AsString();
        };
        answer();
        answer();
        ASSERT_TRUE(WaitUntil([&] {
            const QMap<QString, QString> saved = Saved();
            return std::all_of(answered.cbegin(), answered.cend(), [&](const QString& anAnswer) {
                return saved.value(anAnswer.section(u'=', 0, 0)) == anAnswer.section(u'=', 1);
            });
        }));
        TSqliteHolder holder(DKalvorinApp::UserDbFileName());
        ASSERT_TRUE(holder.Holds());
        answer();
        // The word of the lock while the window is open comes first.
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
        ASSERT_TRUE(WaitUntilSettled());
        fBoxes.TakeTexts();
        fBoxes.AnswerConfirmation(aWaitLonger, [&] {
            if (aWaitLonger)
                holder.LetGo();
        });
        window.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow(); }));
        TellParent(QStringLiteral("ready"), QStringLiteral("to close"));
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); })) << "closed through the window manager";
        const QStringList texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("noch immer fest"))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("Noch nicht in die Datei geschriebene Antworten: 1."))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("oder schließen und sie verlieren?"))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(DKalvorinApp::UserDbFileName())) << texts[0].toStdString();
        // The window is closed already: it goes as the program's end frees it.
        fWindow.reset();
        holder.LetGo();
        TellParent(QStringLiteral("answered"), answered.join(u'|'));
    }

    // The demo check's first choice answers the open question; the next one opens.
    void AnswerWithFirstChoice()
    {
        DSimpleVarNode* asked = Question();
        ClickItem(Find<QListWidget>("lbChoices"), 0);
        ASSERT_TRUE(WaitUntil([&] { return Question() != asked; }));
        ASSERT_TRUE(WaitForQuestion());
    }
};

TEST_F(TSessionKeptTest, EveryChangeOfTheAnswersIsInTheUserDatabaseWhileTheWindowIsOpen)
{
    Start();
    OpenFirstQuestion();
    ChangeInEveryWay([&](const char* aTopic, const QString& aState) {
        // One change not written is enough to know.
        if (HasFailure())
            return;
        EXPECT_TRUE(WaitForSaved(aTopic, aState)) << aTopic << ": " << aState.toStdString() << ", saved "
                                                  << Saved().value(QString::fromLatin1(aTopic)).toStdString();
    });
    Quit();
}

// The program that made the changes, a copy of this test program running
// the window as the user's program does, is ended by SIGKILL once the user
// database holds them: no shutdown runs. The next start shows every
// question as that program showed it.
TEST_F(TSessionKeptTest, AProgramEndedBySigkillGivesEveryAnswerBackAtTheNextStart)
{
    const std::unique_ptr<TProgram> program =
        StartChildTest(QStringLiteral("TSessionKeptTest.DISABLED_ChangesTheAnswersUntilKilled"), fFiles.Path());
    const QString shown = program->Told(QStringLiteral("shown"));
    ASSERT_FALSE(shown.isEmpty()) << "the changes are made";
    const QMap<QString, QString> kept{{QStringLiteral("Wall insulation"), QStringLiteral("answered no insulation")},
                                      {QStringLiteral("Floor area"), QStringLiteral("answered 120")},
                                      {QStringLiteral("Heating system"), QStringLiteral("skipped")},
                                      {QStringLiteral("Roof insulation"), QStringLiteral("open")},
                                      {QStringLiteral("Home type"), QStringLiteral("open")},
                                      {QStringLiteral("Thermostatic valves"), QStringLiteral("left out")}};
    ASSERT_TRUE(WaitUntil([&] {
        const QMap<QString, QString> saved = Saved();
        return std::all_of(kept.keyValueBegin(), kept.keyValueEnd(),
                           [&](const auto& aKept) { return saved.value(aKept.first) == aKept.second; });
    })) << "written while the program runs";
    ASSERT_TRUE(program->Running());
    program->Crash();

    Start();
    RunEnergyCheck();
    EXPECT_EQ(Shown(), shown);
    Quit();
}

TEST_F(TSessionKeptTest, DISABLED_ChangesTheAnswersUntilKilled)
{
    AdoptParentFolders();
    Start();
    OpenFirstQuestion();
    ChangeInEveryWay([](const char*, const QString&) {});
    TellParent(QStringLiteral("shown"), Shown());
    // Its parent kills it once it has seen the answers written, or gives up
    // before this wait ends; left to itself, it ends without the shutdown
    // that would write them.
    WaitUntil([] { return false; }, 2 * cWebTimeoutMs);
    std::_Exit(1);
}

// A click on a choice waits for no write: the answer, the date of the
// change (".last_modification") and that of the question it opens go to
// the file together, a moment after the click, and nothing before. Then
// the results page's script clears every answer (kb.ClearData()): the user
// database follows a moment later, as after a click.
TEST_F(TSessionKeptTest, AClickWritesNothingAndWhatAPageScriptClearsIsSavedToo)
{
    Start(ChangedContent(QStringLiteral("UPDATE appsettings SET appsetting = replace(appsetting, "
                                        "'include(\"js.results\");', 'kb.ClearData(); include(\"js.results\");') "
                                        "WHERE id = 'analysis.energy';")));
    OpenFirstQuestion();
    const QString changed = QStringLiteral("analysis.energy.last_modification");
    ASSERT_TRUE(WaitUntil([&] { return !UserSetting(QStringLiteral("analysis.energy.last_review")).isEmpty(); }))
        << "the question opened is dated too";
    DSimpleVarNode* topic = Question();
    const QByteArray name = topic->GetName().toUtf8();
    ClickItem(Find<QListWidget>("lbChoices"), 0);
    ASSERT_TRUE(topic->HasData());
    EXPECT_EQ(UserSetting(changed), QString()) << "written on the click's way";
    ASSERT_TRUE(WaitForSaved(name.constData(), QStringLiteral("answered ") + topic->GetValue()->AsString()));
    EXPECT_FALSE(UserSetting(changed).isEmpty());

    QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !topic->HasData(); })) << "the script ran";
    EXPECT_TRUE(WaitForSaved(name.constData(), QStringLiteral("open")));
    Quit();
}

// The sqlite3 command line holds the user database while the user answers
// (BEGIN EXCLUSIVE): every answer shows at once and the next question
// opens, and the user is told once, in their language, that the answers go
// to the file when that program lets go, and that those not written yet
// when the program is closed are lost (its end waits for that program a
// few seconds only). Once it lets go, every answer is in the file, and the
// window closes as always.
TEST_F(TSessionKeptTest, AnotherProgramHoldingTheUserDatabaseHoldsNoAnswerBack)
{
    TformMain& window = Start();
    ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('de')"));
    ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == u"de"; }));
    OpenFirstQuestion();
    ASSERT_TRUE(WaitUntilSettled());
    fBoxes.TakeTexts();
    TSqliteHolder holder(DKalvorinApp::UserDbFileName());
    ASSERT_TRUE(holder.Holds());
    const QAbstractItemModel* rows = Find<QListView>("lvAnalysisNavigation")->model();
    QMap<QString, QString> answered;
    for (int i = 0; i < 3; ++i) {
        DSimpleVarNode* asked = Question();
        AnswerWithFirstChoice();
        ASSERT_TRUE(asked->HasData());
        EXPECT_EQ(rows->index(Analysis().DataTopics().IndexOf(asked), 0).data(TAnalysisNavigationModel::StyleRole),
                  int(TIndicatorStyle::HasData))
            << "marked as answered";
        answered.insert(asked->GetName(), QStringLiteral("answered ") + asked->GetValue()->AsString());
    }
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
    const QStringList texts = fBoxes.TakeTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("sobald das andere Programm sie freigibt"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("beim Schließen noch nicht geschrieben sind, gehen verloren")))
        << "closing before then loses them: " << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(DKalvorinApp::UserDbFileName())) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("locked"))) << texts[0].toStdString();

    holder.LetGo();
    EXPECT_TRUE(WaitUntil([&] {
        const QMap<QString, QString> saved = Saved();
        return std::all_of(answered.keyValueBegin(), answered.keyValueEnd(),
                           [&](const auto& anAnswer) { return saved.value(anAnswer.first) == anAnswer.second; });
    })) << "written once the lock is gone";
    EXPECT_FALSE(UserSetting(QStringLiteral("analysis.energy.last_modification")).isEmpty());
    ASSERT_TRUE(WaitUntilSettled());
    EXPECT_TRUE(fBoxes.TakeTexts().isEmpty()) << "said once";
    Quit();
}

// Another program holds the user database (the sqlite3 command line, BEGIN
// EXCLUSIVE) when the user, who speaks German, closes the window through the
// window manager (openbox, Alt+F4) of a real desktop, with one answer of
// three not written yet. After the wait for that program the window asks,
// in German, whether to wait longer or to close and lose the one answer.
// Waiting longer, while the program lets go, writes all three; closing
// loses the one, and the two before it stay in the file.
TEST_F(TSessionKeptTest, AClosingUserIsAskedWhetherToWaitForAnotherProgramOrLoseTheAnswersItHolds)
{
    if (!XDesktopAvailable())
        GTEST_SKIP() << "no Xvfb or openbox";
    const TXDesktop desktop(QSize(1280, 1024));
    struct TCase {
        const char* child;
        bool thirdKept;
    };
    for (const TCase& testCase : {TCase{"DISABLED_ClosesWhileHeldAndWaitsLonger", true},
                                  TCase{"DISABLED_ClosesWhileHeldAndLosesWhatIsHeld", false}}) {
        SCOPED_TRACE(testCase.child);
        QFile::remove(DKalvorinApp::UserDbFileName());
        const TTempDir childFiles;
        const std::unique_ptr<TProgram> child =
            StartChildTest(QStringLiteral("TSessionKeptTest.") + QLatin1String(testCase.child), childFiles.Path(), &desktop);
        ASSERT_EQ(child->Told(QStringLiteral("ready")), QStringLiteral("to close"));
        desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
        const QStringList answered = child->Told(QStringLiteral("answered")).split(u'|');
        ASSERT_EQ(answered.size(), 3);
        EXPECT_EQ(child->ExitCode(), 0) << "the child's own checks";
        const QMap<QString, QString> saved = Saved();
        for (int i = 0; i < answered.size(); ++i) {
            const QString topic = answered[i].section(u'=', 0, 0);
            EXPECT_EQ(saved.value(topic), i < 2 || testCase.thirdKept ? answered[i].section(u'=', 1) : QStringLiteral("open"))
                << topic.toStdString();
        }
    }
}

TEST_F(TSessionKeptTest, DISABLED_ClosesWhileHeldAndWaitsLonger)
{
    CloseWhileHeld(true);
}

TEST_F(TSessionKeptTest, DISABLED_ClosesWhileHeldAndLosesWhatIsHeld)
{
    CloseWhileHeld(false);
}

// A signal ends the program while another program holds the user database,
// with one answer not written yet: no one is there to ask, and nothing is
// asked. The end waits for that program as ever, which lets go two seconds
// later, and every answer is in the file.
TEST_F(TSessionKeptTest, ASignalWhileAnotherProgramHoldsTheUserDatabaseEndsWithoutAsking)
{
    std::optional<TProgramEnd> programEnd(std::in_place);
    Start();
    OpenFirstQuestion();
    QMap<QString, QString> answered;
    const auto answer = [&] {
        DSimpleVarNode* asked = Question();
        AnswerWithFirstChoice();
        answered.insert(asked->GetName(), QStringLiteral("answered ") + asked->GetValue()->AsString());
    };
    answer();
    TSqliteHolder holder(DKalvorinApp::UserDbFileName());
    ASSERT_TRUE(holder.Holds());
    answer();
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; })) << "the word of the lock";
    ASSERT_TRUE(WaitUntilSettled());
    fBoxes.TakeTexts();
    holder.LetGoAfter(2);
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(programEnd->Signalled());
    fWindow.reset();
    EXPECT_TRUE(fBoxes.TakeTexts().isEmpty()) << "asked at a signal's end";
    // Its limit on the end would end this test program, which goes on.
    programEnd.reset();
    const QMap<QString, QString> saved = Saved();
    for (auto it = answered.cbegin(); it != answered.cend(); ++it)
        EXPECT_EQ(saved.value(it.key()), it.value()) << it.key().toStdString();
}

// An answer an input method still composes when the program ends, on a
// user data folder whose path holds blanks, quotation marks, ü and 日本: the
// method hands it over as the field loses the focus, and it is saved. The
// window is freed without a close before: so the program ends after a
// signal, and so it ends after a close whose loss of the focus the window
// system reports only later, after the main loop has ended.
TEST_F(TSessionKeptTest, AnAnswerStillComposedWhenTheProgramEndsIsSaved)
{
    const QString folder = fFolders.Folder("XDG_DATA_HOME") + QString::fromUtf8("/my \"data\" ü 日本");
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    Start();
    OpenFirstQuestion();
    OpenQuestion(Topic(QStringLiteral("Heating system")));
    auto* field = Find<QLineEdit>("editChoice");
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return KeyboardFocus() == field; }));
    TComposingInputMethod inputMethod(field);
    inputMethod.Compose(QStringLiteral("OIL BOILER"));
    fWindow.reset();
    EXPECT_EQ(Saved().value(QStringLiteral("Heating system")), QStringLiteral("answered oil boiler"));
}

// Each change of every answer at once, made right after an answer: what
// the user database holds is what the window shows afterwards, also once a
// later answer is written and once the window has closed.
TEST_F(TSessionKeptTest, ChangesOfEveryAnswerAreKeptAndNotUndoneByAnEarlierAnswer)
{
    struct TCase {
        const char* link;
        const char* panel;
        // The message boxes the change shows.
        int boxes;
        // What the wall insulation question holds afterwards.
        const char* wall;
    };
    const TCase kCases[] = {{"ClearUserDb()", "htmlOptions", 2, "open"},
                            {"LoadAnalysisData()", "htmlAnalysisMenu", 1, "answered fully insulated"},
                            {"ClearAnalysisData()", "htmlAnalysisMenu", 1, "open"},
                            {"SetLanguage('de')", "htmlHome", 0, "answered keine Dämmung"}};
    const QString wallName = QStringLiteral("Wall insulation");
    for (const TCase& testCase : kCases) {
        SCOPED_TRACE(testCase.link);
        TformMain& window = Start();
        OpenFirstQuestion();
        // Saved answers to load: a fully insulated wall.
        OpenQuestion(Topic(wallName));
        ClickItem(Find<QListWidget>("lbChoices"), 2);
        ASSERT_TRUE(WaitForSaved("Wall insulation", QStringLiteral("answered fully insulated")));
        QTest::mouseClick(Find<QToolButton>("btnAnalysisActions"), Qt::LeftButton);
        ClickLink(Panel("htmlAnalysisMenu"), QStringLiteral("SaveAnalysisData()"));
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() == 1; }));
        fBoxes.TakeTexts();

        OpenQuestion(Topic(wallName));
        AnswerWithFirstChoice();
        const QString panel = QString::fromLatin1(testCase.panel);
        if (panel == u"htmlAnalysisMenu")
            QTest::mouseClick(Find<QToolButton>("btnAnalysisActions"), Qt::LeftButton);
        else
            ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>(panel == u"htmlHome" ? "tabMainHome" : "tabMainOptions"));
        fBoxes.AnswerConfirmation(true);
        ClickLink(Panel(testCase.panel), QString::fromLatin1(testCase.link));
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() == testCase.boxes; }));
        if (testCase.boxes == 0) {
            ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == u"de"; }));
        }
        window.RunAnalysis(QStringLiteral("analysis.energy"));
        const DChoiceItem* wall = Topic(wallName)->GetValue();
        EXPECT_EQ(wall ? QStringLiteral("answered ") + wall->AsString() : QStringLiteral("open"), QString::fromUtf8(testCase.wall));

        OpenQuestion(Topic(QStringLiteral("Window glazing")));
        AnswerWithFirstChoice();
        EXPECT_TRUE(WaitUntil([&] { return Saved().value(QStringLiteral("Window glazing")).startsWith(u"answered"); }));
        EXPECT_EQ(Saved().value(wallName), QString::fromUtf8(testCase.wall));
        Quit();
        EXPECT_EQ(Saved().value(wallName), QString::fromUtf8(testCase.wall));
        fBoxes.TakeTexts();
        Sqlite3(DKalvorinApp::UserDbFileName(), QStringLiteral("DELETE FROM settings;"));
    }
}

}  // namespace

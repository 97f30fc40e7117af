// What a user of the main window waits for, on the demo content and on
// generated contents (tree shape, three choices on every question, home,
// help and options pages in two languages), each until the pixels of the
// window on its screen show the new page as it finally looks: the window is
// grabbed from its screen after every few milliseconds of event handling
// until its pixels have stayed the same for a while, and the figure is the
// time of the first grab that showed them.
// - start-to-home: from starting the program to its home page on screen
//   (a process of its own per start, after one start that makes the user's
//   files);
// - tab-switch: a click on a main tab (home, help, options in turn) until
//   that tab's page is on screen;
// - language-switch: a click on a language of the home page's language menu
//   until the home page is on screen in that language;
// - click-to-question: a click on a choice until the next question is on
//   screen (its page and its choices);
// - keystroke-to-navigation: a key typed in the answer field until the
//   navigation list is current and repainted, beside the floor of setting
//   the same answer on the topic directly and reading every question's state.
// One line per content and path, the median of its runs:
//   <path> <content> <topics> <ms> ms goal <ms> ms
//   keystroke-to-navigation <content> <topics> <ms> ms floor <ms> ratio <r>
//
// Usage: quenlar_window_bench [--once] [TOPICS...]    (default: 10000)
//   --once: each path a few times only, enough to show that it works (the
//   test script's run under the sanitizers, where every grab is slow).
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.

#include "app/KvMessageBox.h"
#include "app/ui/uAnalysisNavigation.h"
#include "app/ui/uHtmlPanel.h"
#include "app/ui/uMain.h"
#include "app/ui/uWebEngineStart.h"
#include "app/uKVEng_Analysis.h"
#include "bench/BenchTools.h"
#include "bench/GeneratedContent.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvLocalization.h"
#include "tests/ui/WebTestTools.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// How many times each path runs.
struct TRuns {
    int starts;
    int tabSwitches;
    int languageRounds;
    int clicks;
    int keystrokes;
};
constexpr TRuns kMeasuring{5, 9, 2, 20, 40};
constexpr TRuns kOnce{1, 3, 1, 2, 2};
const char* const kOnceOption = "--once";
constexpr int kTimeoutMs = 60000;
// How often the window is grabbed from its screen while a page comes.
constexpr int kGrabIntervalMs = 4;
// Pixels that stay the same this long are what the user was waiting for.
constexpr int kSettledMs = 400;

const char* const kStartChild = "--start";

double msBetween(TClock::time_point aStart, TClock::time_point anEnd)
{
    return std::chrono::duration<double, std::milli>(anEnd - aStart).count();
}

// The pixels of a widget as its window shows them on the screen.
QImage onScreen(QWidget& anArea)
{
    QWidget* window = anArea.window();
    const QPoint at = anArea.mapTo(window, QPoint(0, 0));
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), anArea.width(), anArea.height()).toImage();
}

// Handles events and grabs the area every few milliseconds until aReady
// holds and the pixels have not changed for a while; the time of the first
// grab that showed those pixels. None on time-out.
std::optional<TClock::time_point> firstSettledFrame(QWidget& anArea, const std::function<bool()>& aReady)
{
    struct TFrame {
        TClock::time_point at;
        QImage pixels;
    };
    std::vector<TFrame> changes;
    std::optional<TClock::time_point> settled;
    QEventLoop loop;
    QTimer grab;
    grab.setInterval(kGrabIntervalMs);
    QObject::connect(&grab, &QTimer::timeout, &loop, [&] {
        const TClock::time_point now = TClock::now();
        QImage pixels = onScreen(anArea);
        if (changes.empty() || pixels != changes.back().pixels) {
            changes.push_back({now, std::move(pixels)});
            return;
        }
        if (msBetween(changes.back().at, now) < kSettledMs || !aReady())
            return;
        for (const TFrame& frame : changes) {
            if (frame.pixels == changes.back().pixels) {
                settled = frame.at;
                break;
            }
        }
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    grab.start();
    loop.exec();
    return settled;
}

// Runs anAction and measures until anArea shows what it settles on.
std::optional<double> msUntilShown(QWidget& anArea, const std::function<void()>& anAction,
                                   const std::function<bool()>& aReady)
{
    const TClock::time_point start = TClock::now();
    anAction();
    const std::optional<TClock::time_point> shown = firstSettledFrame(anArea, aReady);
    if (!shown)
        return std::nullopt;
    return msBetween(start, *shown);
}

void clickTab(QTabWidget& aTabs, int anIndex)
{
    QTabBar* bar = aTabs.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(anIndex).center());
}

class TWindowRun {
public:
    TWindowRun(const QString& aContent, const QString& anAnalysis, const TRuns& aRuns)
        : fWindow(aContent), fAnalysisId(anAnalysis), fRuns(aRuns)
    {
        fWindow.show();
        fTabs = fWindow.findChild<QTabWidget*>(QStringLiteral("tabsMain"));
        fHome = fWindow.findChild<THtmlPanel*>(QStringLiteral("htmlHome"));
        fChoices = fWindow.findChild<QListWidget*>(QStringLiteral("lbChoices"));
        fAnswer = fWindow.findChild<QLineEdit*>(QStringLiteral("editChoice"));
        fQuestion = fWindow.findChild<THtmlPanel*>(QStringLiteral("htmlAnalysisQuestion"));
        fNavigation = fWindow.findChild<QListView*>(QStringLiteral("lvAnalysisNavigation"));
        fDataPage = fWindow.findChild<QWidget*>(QStringLiteral("tabAnalysisData"));
        WaitUntil([this] { return HomeShown(); }, kTimeoutMs);
    }

    int Topics()
    {
        return fWindow.App().GetAnalysis(fAnalysisId)->DataTopics().Count();
    }

    // Home, help and options in turn.
    void MeasureTabSwitches(std::vector<double>& aTimes)
    {
        QList<int> tabs;
        for (const char* name : {"tabMainHelp", "tabMainOptions", "tabMainHome"}) {
            const int index = fTabs->indexOf(fWindow.findChild<QWidget*>(QString::fromLatin1(name)));
            if (fTabs->isTabVisible(index))
                tabs << index;
        }
        for (int turn = 0; turn < fRuns.tabSwitches; ++turn) {
            const int index = tabs[turn % tabs.size()];
            const std::optional<double> time = msUntilShown(
                *fTabs, [&] { clickTab(*fTabs, index); }, [&] { return fTabs->currentIndex() == index; });
            if (!time)
                return;
            aTimes.push_back(*time);
        }
    }

    // The home page's language menu, through every language and back.
    void MeasureLanguageSwitches(std::vector<double>& aTimes)
    {
        fTabs->setCurrentWidget(fWindow.findChild<QWidget*>(QStringLiteral("tabMainHome")));
        QStringList codes = fWindow.App().LangsInstalled().keys();
        const QString first = fWindow.App().LangCode();
        codes.removeAll(first);
        codes.append(first);
        for (int round = 0; round < fRuns.languageRounds; ++round) {
            for (const QString& code : codes) {
                if (!WaitUntil([this] { return HomeShown(); }, kTimeoutMs))
                    return;
                const QString link = QStringLiteral("SetLanguage('%1')").arg(code);
                const std::optional<double> time = msUntilShown(
                    *fTabs, [&] { ClickElement(fHome->View(), link); },
                    [&] { return fWindow.App().LangCode() == code && HomeShown(); });
                if (!time)
                    return;
                aTimes.push_back(*time);
            }
        }
    }

    void OpenFirstQuestion()
    {
        fWindow.RunAnalysis(fAnalysisId);
        fWindow.NextAnalysisPage();
        fAnalysis = fWindow.App().CurrentAnalysis();
        WaitUntil([this] { return fQuestion->IsLoaded(); }, kTimeoutMs);
    }

    // Clicks the choices of the questions in turn; questions without choices
    // are answered by typing and the next-page button, and not counted.
    void MeasureClicks(std::vector<double>& aTimes)
    {
        for (int turn = 0; static_cast<int>(aTimes.size()) < fRuns.clicks; ++turn) {
            DSimpleVarNode* topic = fAnalysis->CurrentDataTopic();
            if (!topic)
                return;
            const auto shown = [this, topic] { return fAnalysis->CurrentDataTopic() != topic && fQuestion->IsLoaded(); };
            if (topic->ChoicesCount() == 0) {
                QTest::keyClicks(fAnswer, QStringLiteral("7"));
                fWindow.NextAnalysisPage();
                WaitUntil(shown, kTimeoutMs);
                continue;
            }
            QListWidgetItem* item = fChoices->item(turn % topic->ChoicesCount());
            fChoices->scrollToItem(item);
            const QPoint centre = fChoices->visualItemRect(item).center();
            const std::optional<double> time = msUntilShown(
                *fDataPage, [&] { QTest::mouseClick(fChoices->viewport(), Qt::LeftButton, Qt::NoModifier, centre); },
                shown);
            if (!time || !fAnalysis->CurrentDataTopic())
                return;
            aTimes.push_back(*time);
        }
    }

    // Types a digit and takes it back again, on the open question.
    void MeasureKeystrokes(std::vector<double>& aTimes, std::vector<double>& aFloors)
    {
        DSimpleVarNode* topic = fAnalysis->CurrentDataTopic();
        if (!topic)
            return;
        fAnswer->setFocus();
        fAnswer->clear();
        for (int turn = 0; turn < fRuns.keystrokes; ++turn) {
            const Qt::Key key = turn % 2 == 0 ? Qt::Key(Qt::Key_1 + (turn / 2) % 9) : Qt::Key_Backspace;
            TClock::time_point start = TClock::now();
            QTest::keyClick(fAnswer, key);
            fNavigation->viewport()->repaint();
            aTimes.push_back(msBetween(start, TClock::now()));

            start = TClock::now();
            if (turn % 2 == 0) {
                const DChoiceItem typed(fAnswer->text(), QString(), QString(), false, KV_ArgumentOperators::EQ, false);
                topic->SetValue(&typed);
            } else {
                topic->ClearValue();
            }
            const QList<TNavigationRow> rows = NavigationRows(*fAnalysis);
            aFloors.push_back(msBetween(start, TClock::now()));
            if (rows.isEmpty())
                return;
        }
    }

private:
    bool HomeShown()
    {
        const QString splash = fWindow.App().Parse(fWindow.App().GetAppSetting(QStringLiteral("page.splash")));
        return fWindow.Inited() && fHome->isVisible() && fHome->IsLoaded() && fHome->Html() != splash;
    }

    TformMain fWindow;
    QString fAnalysisId;
    TRuns fRuns;
    DKalvorinAnalysis* fAnalysis = nullptr;
    QTabWidget* fTabs = nullptr;
    THtmlPanel* fHome = nullptr;
    QListWidget* fChoices = nullptr;
    QLineEdit* fAnswer = nullptr;
    THtmlPanel* fQuestion = nullptr;
    QListView* fNavigation = nullptr;
    QWidget* fDataPage = nullptr;
};

// One start of the program in a process of its own: the time from before
// the process is made until its home page is on screen, which the process
// reports as a point of the clock all processes share.
std::optional<double> measureStart(const QString& aContent)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const TClock::time_point start = TClock::now();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStartChild), aContent});
    if (!child.waitForFinished(kTimeoutMs) || child.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const qint64 shown = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return msBetween(start, TClock::time_point(TClock::duration(shown)));
}

// The process of one start: the window on the content, its home page
// watched until it is on screen.
int runStart(const QString& aContent)
{
    std::optional<TClock::time_point> shown;
    {
        TformMain window(aContent);
        window.show();
        auto* home = window.findChild<THtmlPanel*>(QStringLiteral("htmlHome"));
        const QString splash = window.App().Parse(window.App().GetAppSetting(QStringLiteral("page.splash")));
        shown = firstSettledFrame(
            *home, [&] { return window.Inited() && home->isVisible() && home->IsLoaded() && home->Html() != splash; });
    }
    if (!shown)
        return 1;
    std::printf("%lld\n", static_cast<long long>(shown->time_since_epoch().count()));
    return 0;
}

void measure(const QString& aName, const QString& aContent, const QString& anAnalysis, const TRuns& aRuns)
{
    std::vector<double> starts;
    measureStart(aContent);
    for (int i = 0; i < aRuns.starts; ++i) {
        if (const std::optional<double> time = measureStart(aContent))
            starts.push_back(*time);
    }
    TWindowRun run(aContent, anAnalysis, aRuns);
    const int topics = run.Topics();
    PrintMsGoal(QStringLiteral("start-to-home"), aName, topics, Median(starts), 1500);
    std::vector<double> tabs;
    run.MeasureTabSwitches(tabs);
    PrintMsGoal(QStringLiteral("tab-switch"), aName, topics, Median(tabs), 50);
    std::vector<double> languages;
    run.MeasureLanguageSwitches(languages);
    PrintMsGoal(QStringLiteral("language-switch"), aName, topics, Median(languages), 500);
    run.OpenFirstQuestion();
    std::vector<double> clicks;
    run.MeasureClicks(clicks);
    PrintMsGoal(QStringLiteral("click-to-question"), aName, topics, Median(clicks), 100);
    std::vector<double> keystrokes;
    std::vector<double> states;
    run.MeasureKeystrokes(keystrokes, states);
    PrintMsFigure(QStringLiteral("keystroke-to-navigation"), aName, topics, Median(keystrokes), Median(states));
}

}  // namespace

int main(int argc, char** argv)
{
    // A start's own process keeps the home folder of the run that made it.
    const bool startChild = argc == 3 && qstrcmp(argv[1], kStartChild) == 0;
    std::optional<QTemporaryDir> home;
    if (!startChild) {
        home.emplace();
        UseHomeOfTheRun(*home);
    }
    UseOffscreenWebEngine();
    TWebEngineStart webEngine(argc, argv);
    QApplication application(webEngine.Argc(), webEngine.Argv());
    // A blinking caret would never let the pixels settle.
    QApplication::setCursorFlashTime(0);
    TFormatSettings::InitUser();
    DSession::Init();
    // A message box would stop the run: its text goes to the error output.
    TKvMessageBox::SetHandler([](const QString& aText) { std::fprintf(stderr, "%s\n", aText.toUtf8().constData()); });
    int exitCode = 0;
    if (startChild) {
        exitCode = runStart(QString::fromLocal8Bit(argv[2]));
    } else {
        const bool once = argc > 1 && qstrcmp(argv[1], kOnceOption) == 0;
        const TRuns& runs = once ? kOnce : kMeasuring;
        const QList<qint64> sizes = BenchSizes(argc, argv, 10000);
        measure(QStringLiteral("demo"), QStringLiteral(QUENLAR_DEMO_CONTENT), QStringLiteral("analysis.energy"), runs);
        for (const qint64 size : sizes) {
            const QString file = home->filePath(QStringLiteral("kvapp-%1.dat").arg(size));
            WriteGeneratedContent(file, TKbShape::tree, size, 3);
            measure(QStringLiteral("tree"), file, QStringLiteral("analysis.bench"), runs);
        }
    }
    TKvMessageBox::SetHandler(nullptr);
    DSession::Finish();
    t::Reset();
    return exitCode;
}

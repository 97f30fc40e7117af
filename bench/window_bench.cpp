// The main window's two hot paths, driven through the real window on the
// demo content and on generated contents (tree shape, three choices on every
// question):
// - click-to-question: a mouse click on a choice until the next question's
//   page has finished loading in its panel (WebEngine's load finished),
//   beside the floor of loading that same page into the panel once more;
// - keystroke-to-navigation: a key typed in the answer field until the
//   navigation list is current and repainted, beside the floor of setting
//   the same answer on the topic directly and reading every question's state.
// One line per content and path:
//   click-to-question <content> <topics> <ms> ms floor <ms> ratio <r>
//   keystroke-to-navigation <content> <topics> <ms> ms floor <ms> ratio <r>
// Both figures are medians over one run through the questions.
//
// Usage: quenlar_window_bench [TOPICS...]    (default: 10000)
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
#include "foundation/ZorvMathUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kClicks = 20;
constexpr int kKeystrokes = 40;
constexpr int kTimeoutMs = 60000;

// Runs the event loop until the panel has loaded a page and aDone holds.
bool waitForPanel(THtmlPanel& aPanel, const std::function<bool()>& aDone)
{
    if (aPanel.IsLoaded() && aDone())
        return true;
    QEventLoop loop;
    QObject::connect(&aPanel, &THtmlPanel::PageLoaded, &loop, [&] {
        if (aPanel.IsLoaded() && aDone())
            loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return aPanel.IsLoaded() && aDone();
}

bool waitUntil(const std::function<bool()>& aDone)
{
    QElapsedTimer timer;
    timer.start();
    while (!aDone()) {
        if (timer.elapsed() > kTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

class TWindowRun {
public:
    TWindowRun(const QString& aContent, const QString& anAnalysis) : fWindow(aContent)
    {
        fWindow.show();
        waitUntil([this] { return fWindow.Inited(); });
        fChoices = fWindow.findChild<QListWidget*>(QStringLiteral("lbChoices"));
        fAnswer = fWindow.findChild<QLineEdit*>(QStringLiteral("editChoice"));
        fQuestion = fWindow.findChild<THtmlPanel*>(QStringLiteral("htmlAnalysisQuestion"));
        fNavigation = fWindow.findChild<QListView*>(QStringLiteral("lvAnalysisNavigation"));
        fWindow.RunAnalysis(anAnalysis);
        fWindow.NextAnalysisPage();
        fAnalysis = fWindow.App().CurrentAnalysis();
        waitForPanel(*fQuestion, [] { return true; });
    }

    int Topics() { return fAnalysis->DataTopics().Count(); }

    // Clicks the choices of the questions in turn; questions without choices
    // are answered by typing and the next-page button, and not counted.
    void MeasureClicks(std::vector<double>& aTimes, std::vector<double>& aFloors)
    {
        for (int turn = 0; aTimes.size() < kClicks; ++turn) {
            DSimpleVarNode* topic = fAnalysis->CurrentDataTopic();
            if (!topic)
                return;
            const auto shown = [this, topic] { return fAnalysis->CurrentDataTopic() != topic; };
            if (topic->ChoicesCount() == 0) {
                QTest::keyClicks(fAnswer, QStringLiteral("7"));
                fWindow.NextAnalysisPage();
                waitForPanel(*fQuestion, shown);
                continue;
            }
            QListWidgetItem* item = fChoices->item(turn % topic->ChoicesCount());
            fChoices->scrollToItem(item);
            const QPoint centre = fChoices->visualItemRect(item).center();
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(fChoices->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
            if (!waitForPanel(*fQuestion, shown))
                return;
            aTimes.push_back(ElapsedMs(timer));
            if (!fAnalysis->CurrentDataTopic())
                return;
            timer.restart();
            fQuestion->SetHtml(fQuestion->Html());
            waitForPanel(*fQuestion, [] { return true; });
            aFloors.push_back(ElapsedMs(timer));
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
        for (int turn = 0; turn < kKeystrokes; ++turn) {
            const Qt::Key key = turn % 2 == 0 ? Qt::Key(Qt::Key_1 + (turn / 2) % 9) : Qt::Key_Backspace;
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(fAnswer, key);
            fNavigation->viewport()->repaint();
            aTimes.push_back(ElapsedMs(timer));

            timer.restart();
            if (turn % 2 == 0) {
                const DChoiceItem typed(fAnswer->text(), QString(), QString(), false, KV_ArgumentOperators::EQ, false);
                topic->SetValue(&typed);
            } else {
                topic->ClearValue();
            }
            const QList<TNavigationRow> rows = NavigationRows(*fAnalysis);
            aFloors.push_back(ElapsedMs(timer));
            if (rows.isEmpty())
                return;
        }
    }

private:
    TformMain fWindow;
    DKalvorinAnalysis* fAnalysis = nullptr;
    QListWidget* fChoices = nullptr;
    QLineEdit* fAnswer = nullptr;
    THtmlPanel* fQuestion = nullptr;
    QListView* fNavigation = nullptr;
};

void measure(const QString& aName, const QString& aContent, const QString& anAnalysis)
{
    TWindowRun run(aContent, anAnalysis);
    const int topics = run.Topics();
    std::vector<double> clicks;
    std::vector<double> loads;
    run.MeasureClicks(clicks, loads);
    PrintMsFigure(QStringLiteral("click-to-question"), aName, topics, Median(clicks), Median(loads));
    std::vector<double> keystrokes;
    std::vector<double> states;
    run.MeasureKeystrokes(keystrokes, states);
    PrintMsFigure(QStringLiteral("keystroke-to-navigation"), aName, topics, Median(keystrokes), Median(states));
}

}  // namespace

int main(int argc, char** argv)
{
    const QList<qint64> sizes = BenchSizes(argc, argv, 10000);
    QTemporaryDir home;
    UseHomeOfTheRun(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    TWebEngineStart webEngine(argc, argv);
    QApplication application(webEngine.Argc(), webEngine.Argv());
    TFormatSettings::InitUser();
    DSession::Init();
    // A message box would stop the run: its text goes to the error output.
    TKvMessageBox::SetHandler([](const QString& aText) { std::fprintf(stderr, "%s\n", aText.toUtf8().constData()); });
    measure(QStringLiteral("demo"), QStringLiteral(QUENLAR_DEMO_CONTENT), QStringLiteral("analysis.energy"));
    for (const qint64 size : sizes) {
        const QString file = home.filePath(QStringLiteral("kvapp-%1.dat").arg(size));
        WriteGeneratedContent(file, TKbShape::tree, size, 3);
        measure(QStringLiteral("tree"), file, QStringLiteral("analysis.bench"));
    }
    TKvMessageBox::SetHandler(nullptr);
    DSession::Finish();
    t::Reset();
    return 0;
}

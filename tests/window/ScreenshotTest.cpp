// Screenshots of the home, question and results pages in English, German and
// Hebrew, for a person to look at. Grabs of WebEngine views come out blank on
// the offscreen platform, so this runs only on a display: ctest runs it
// under xvfb-run (test window_screenshots); the files go to
// build/test/screenshots/.

#include "app/uKVEng_Analysis.h"
#include "tests/window/WindowTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// How long the window must look the same before it is taken.
constexpr int cSettledMs = 300;

class TScreenshotTest : public TMainWindowTest {
protected:
    // Saves the window once what it shows has stopped changing.
    void Save(const QString& aName)
    {
        QImage previous;
        QImage shot;
        QElapsedTimer sinceChange;
        sinceChange.start();
        QElapsedTimer sinceGrab;
        sinceGrab.start();
        const bool settled = WaitUntil([&] {
            if (sinceGrab.elapsed() < cSettledMs / 3)
                return false;
            sinceGrab.restart();
            shot = fWindow->screen()->grabWindow(fWindow->winId()).toImage();
            if (shot.isNull() || shot != previous) {
                previous = shot;
                sinceChange.restart();
            }
            return sinceChange.elapsed() >= cSettledMs;
        });
        EXPECT_TRUE(settled) << aName.toStdString();
        const QString file = QDir(QStringLiteral(QUENLAR_SCREENSHOTS_DIR)).filePath(aName + QStringLiteral(".png"));
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }

    // Picks the second choice of a few questions, so that the results have
    // something to show; the answers stay through the language changes.
    void AnswerSomeQuestions()
    {
        auto* choices = Find<QListWidget>("lbChoices");
        DKalvorinAnalysis* analysis = fWindow->App().CurrentAnalysis();
        for (int i = 0; i < 8; ++i) {
            // A choice counts once its question is on screen.
            ASSERT_TRUE(WaitForQuestion());
            DSimpleVarNode* topic = analysis->CurrentDataTopic();
            ClickItem(choices, 1);
            ASSERT_TRUE(WaitUntil([&] { return analysis->CurrentDataTopic() != topic; }));
        }
        ASSERT_TRUE(WaitForPage(Panel("htmlAnalysisQuestion"), QStringLiteral("<h2>") + analysis->CurrentDataTopic()->GetDisplayName()));
    }
};

TEST_F(TScreenshotTest, TheHomeQuestionAndResultsPagesInEveryLanguage)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "screenshots need a display: run under xvfb-run with QT_QPA_PLATFORM=xcb";
    QDir().mkpath(QStringLiteral(QUENLAR_SCREENSHOTS_DIR));
    TformMain& window = Start();
    auto* tabs = Find<QTabWidget>("tabsMain");
    auto* pages = Find<QStackedWidget>("tabsAnalysis");
    THtmlPanel* home = Panel("htmlHome");
    THtmlPanel* question = Panel("htmlAnalysisQuestion");
    THtmlPanel* results = Panel("htmlAnalysisResults");
    for (const char* code : {"en", "de", "he"}) {
        const QString language = QString::fromLatin1(code);
        SCOPED_TRACE(code);
        tabs->setCurrentWidget(Find<QWidget>("tabMainHome"));
        if (window.App().LangCode() != language)
            window.InitLanguageChange(language);
        ASSERT_TRUE(WaitUntil([&] {
            return window.App().LangCode() == language && home->IsLoaded() && home->Html().contains(u" home\"");
        }));
        Save(QStringLiteral("home-") + language);

        window.RunAnalysis(QStringLiteral("analysis.energy"));
        pages->setCurrentIndex(TformMain::cPageIntro);
        window.NextAnalysisPage();
        ASSERT_TRUE(WaitForPage(question, QStringLiteral("<h2>")));
        if (language == u"en")
            AnswerSomeQuestions();
        Save(QStringLiteral("question-") + language);

        pages->setCurrentIndex(TformMain::cPageResults);
        ASSERT_TRUE(WaitForPage(results, QStringLiteral("goalbar|")));
        Save(QStringLiteral("results-") + language);
    }
}

}  // namespace

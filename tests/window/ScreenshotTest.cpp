// Screenshots of the home, question and results pages in English, German and
// Hebrew, for a person to look at. Grabs of WebEngine views come out blank on
// the offscreen platform, so this runs only on a display (scripts/test runs
// it under xvfb-run); the files go to build/test/screenshots/.

#include "app/uKVEng_Analysis.h"
#include "tests/window/WindowTest.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

namespace {

class TScreenshotTest : public TMainWindowTest {
protected:
    // Grabs the window once what it shows has stopped changing.
    void Save(const QString& aName)
    {
        QImage previous;
        QImage shot;
        const bool settled = WaitUntil([&] {
            QCoreApplication::processEvents();
            shot = fWindow->screen()->grabWindow(fWindow->winId()).toImage();
            const bool same = shot == previous && !shot.isNull();
            previous = shot;
            return same;
        });
        EXPECT_TRUE(settled) << aName.toStdString();
        const QString file = QDir(QStringLiteral(QUENLAR_SCREENSHOTS_DIR)).filePath(aName + QStringLiteral(".png"));
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }
};

TEST_F(TScreenshotTest, TheHomeQuestionAndResultsPagesInEveryLanguage)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "screenshots need a display: run under xvfb-run with QT_QPA_PLATFORM=xcb";
    QDir().mkpath(QStringLiteral(QUENLAR_SCREENSHOTS_DIR));
    TformMain& window = Start();
    auto* tabs = Find<QTabWidget>("tabsMain");
    auto* choices = Find<QListWidget>("lbChoices");
    THtmlPanel* home = Panel("htmlHome");
    THtmlPanel* question = Panel("htmlAnalysisQuestion");
    THtmlPanel* results = Panel("htmlAnalysisResults");
    for (const char* code : {"en", "de", "he"}) {
        const QString language = QString::fromLatin1(code);
        SCOPED_TRACE(language.toStdString());
        ClickTab(tabs, tabs->widget(0));
        ClickLink(home, QStringLiteral("SetLanguage('%1')").arg(language));
        ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == language; }));
        ASSERT_TRUE(WaitForPage(home, QStringLiteral(" home\"")));
        Save(QStringLiteral("home-") + language);

        ClickLink(home, QStringLiteral("RunAnalysis('analysis.energy')"));
        ASSERT_TRUE(WaitUntil([&] { return tabs->currentIndex() == 1; }));
        QTest::mouseClick(Find<QToolButton>("btnInfo"), Qt::LeftButton);
        ClickLink(Panel("htmlAnalysisIntro"), QStringLiteral("NextPage()"));
        ASSERT_TRUE(WaitForPage(question, QStringLiteral("<h2>")));
        ClickItem(choices, 1);
        ASSERT_TRUE(WaitUntil([&] { return window.App().CurrentAnalysis()->GetHasData() && question->IsLoaded(); }));
        Save(QStringLiteral("question-") + language);

        QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
        ASSERT_TRUE(WaitForPage(results, QStringLiteral("goalbar|")));
        Save(QStringLiteral("results-") + language);
    }
}

}  // namespace

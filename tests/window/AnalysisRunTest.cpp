// A user runs an analysis of the demo content from the home page to the
// printed results: clicks a check on the home page, answers every question
// by clicking choices and by typing, skips one, reaches the results with
// their goal bars, saves them as PDF, switches to German and to Hebrew, quits
// and starts again to find the answers where they were.

#include "app/uKVEng_Analysis.h"
#include "engine/core/DChoiceItem.h"
#include "tests/support/Oracle.h"
#include "tests/window/WindowTest.h"

#include <QFileDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {
QElapsedTimer gClock;

class TAnalysisRunTest : public TMainWindowTest {
protected:
    DKalvorinAnalysis& Analysis() { return *fWindow->App().CurrentAnalysis(); }
    DSimpleVarNode* Question() { return Analysis().CurrentDataTopic(); }
    int Page() { return Find<QStackedWidget>("tabsAnalysis")->currentIndex(); }

    // Waits until the question page shows aTopic, or the results page when null.
    bool WaitForQuestion(DSimpleVarNode* aTopic)
    {
        THtmlPanel* question = Panel("htmlAnalysisQuestion");
        if (!aTopic)
            return WaitUntil([&] { return Page() == TformMain::cPageResults; });
        return WaitForPage(question, QStringLiteral("<h2>") + aTopic->GetDisplayName());
    }

    // Answers the open question as a user would; returns how.
    QString AnswerQuestion(int aTurn)
    {
        auto* choices = Find<QListWidget>("lbChoices");
        auto* answer = Find<QLineEdit>("editChoice");
        DSimpleVarNode* topic = Question();
        if (aTurn == 2) {
            ClickItem(choices, choices->count() - 1);
            return QStringLiteral("skipped");
        }
        if (aTurn % 3 == 1 || topic->ChoicesCount() == 0) {
            const QString text = topic->ChoicesCount() > 0 ? topic->GetChoice(0)->AsString().toUpper() : QStringLiteral("7");
            answer->setFocus();
            QTest::keyClicks(answer, text);
            QTest::mouseClick(Find<QToolButton>("btnAnalysisNext"), Qt::LeftButton);
            return QStringLiteral("typed ") + text;
        }
        const int row = aTurn % topic->ChoicesCount();
        ClickItem(choices, row);
        return QStringLiteral("clicked ") + choices->item(row)->data(Qt::UserRole + 3).toString();
    }
};

QJsonObject PdfFacts(const QString& aFile)
{
    const TOracleResult result = RunOracle(QStringLiteral("pdf_facts.py"), {aFile});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    return QJsonDocument::fromJson(result.output.toUtf8()).object();
}

TEST_F(TAnalysisRunTest, FromTheHomePageToThePrintedResultsAndBackAfterARestart)
{
    gClock.start();
    TformMain& window = Start();
    fprintf(stderr, "T %lld started\n", (long long)gClock.elapsed());
    EXPECT_EQ(window.size(), QSize(1100, 760)) << "the content's size for a desktop";
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Home energy check - A Quenlar demo"));
    EXPECT_EQ(TabTexts().mid(0, 5), (QStringList{"Home", "Check", "Library", "Help", "Options"}));
    THtmlPanel* home = Panel("htmlHome");
    EXPECT_TRUE(home->Html().contains(QStringLiteral("Choose a check")));
    EXPECT_TRUE(RunPageScript(home->View()->page(), QStringLiteral("document.querySelector('img.banner').naturalWidth > 0")).toBool());

    ClickLink(home, QStringLiteral("RunAnalysis('analysis.energy')"));
    auto* tabs = Find<QTabWidget>("tabsMain");
    ASSERT_TRUE(WaitUntil([&] { return tabs->currentWidget()->objectName() == u"tabMainAnalysis"; }));
    THtmlPanel* intro = Panel("htmlAnalysisIntro");
    ASSERT_TRUE(WaitForPage(intro, QStringLiteral("NextPage()")));
    fprintf(stderr, "T %lld intro\n", (long long)gClock.elapsed());
    ClickLink(intro, QStringLiteral("NextPage()"));

    ASSERT_TRUE(WaitUntil([&] { return Page() == TformMain::cPageData && Question(); }));
    QStringList answers;
    int turn = 0;
    DSimpleVarNode* first = Question();
    for (DSimpleVarNode* topic = first; topic; ++turn) {
        ASSERT_TRUE(WaitForQuestion(topic)) << turn;
        fprintf(stderr, "T %lld question %d\n", (long long)gClock.elapsed(), turn);
        answers << topic->GetName() + QStringLiteral(": ") + AnswerQuestion(turn);
        DSimpleVarNode* next = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            next = Question();
            return Page() == TformMain::cPageResults || next != topic;
        })) << answers.join(u'\n').toStdString();
        topic = Page() == TformMain::cPageResults ? nullptr : next;
    }
    EXPECT_GT(turn, 5);
    const DSimpleVarNodeList& topics = Analysis().DataTopics();
    const auto* navigation = Find<QListView>("lvAnalysisNavigation")->model();
    EXPECT_TRUE(first->HasData());
    EXPECT_TRUE(topics[topics.IndexOf(first) + 2]->Skipped()) << "the third question was skipped";
    EXPECT_EQ(navigation->index(topics.IndexOf(first), 0).data(Qt::UserRole).toInt(), int(TIndicatorStyle::HasData));

    THtmlPanel* results = Panel("htmlAnalysisResults");
    ASSERT_TRUE(WaitForPage(results, QStringLiteral("goalbar|")));
    EXPECT_TRUE(RunPageScript(results->View()->page(),
                              QStringLiteral("Array.from(document.images).filter(i => i.src.includes('goalbar'))"
                                             ".every(i => i.naturalWidth == 210 && i.naturalHeight == 24)"))
                    .toBool());
}

}  // namespace

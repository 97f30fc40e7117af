// What a restart gives back: the answers as they were chosen, in the
// language now shown, and the questions left out, so that the results are
// the same as before.

#include "app/ui/uAnalysisNavigation.h"
#include "engine/core/DChoiceItem.h"
#include "tests/window/WindowTest.h"

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

namespace {

class TRestartTest : public TMainWindowTest {
protected:
    // Chooses a choice of a question with a click.
    void Choose(DSimpleVarNode* aTopic, int aRow)
    {
        OpenQuestion(aTopic);
        ClickItem(Find<QListWidget>("lbChoices"), aRow);
        ASSERT_TRUE(WaitUntil([&] { return Question() != aTopic; }));
    }

    // The goal bars of the results page: each names its value and how much
    // of its data is missing.
    QStringList ResultBars()
    {
        QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
        THtmlPanel* results = Panel("htmlAnalysisResults");
        EXPECT_TRUE(WaitForPage(results, QStringLiteral("goalbar|")));
        QStringList bars;
        const QRegularExpression bar(QStringLiteral("goalbar\\|[^\"]*\\.kv"));
        for (const QRegularExpressionMatch& match : bar.globalMatch(results->Html()))
            bars << match.captured();
        return bars;
    }
};

TEST_F(TRestartTest, AnswersComeBackAsChosenAndLeftOutQuestionsStayLeftOut)
{
    Start();
    OpenFirstQuestion();
    DSimpleVarNode* wall = Topic(QStringLiteral("Wall insulation"));
    DSimpleVarNode* roof = Topic(QStringLiteral("Roof insulation"));
    Choose(wall, 0);
    Choose(roof, 0);
    // Roof insulation answered, then left out.
    OpenQuestion(roof);
    QTest::mouseClick(Find<QToolButton>("btnIgnore"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return roof->GetIgnore() && Question() != roof; }));
    const QStringList bars = ResultBars();
    ASSERT_FALSE(bars.isEmpty());

    Quit();
    TformMain& window = Start();
    RunEnergyCheck();
    wall = Topic(QStringLiteral("Wall insulation"));
    roof = Topic(QStringLiteral("Roof insulation"));
    EXPECT_EQ(ResultBars(), bars) << "the same results after the restart";
    EXPECT_TRUE(roof->GetIgnore());
    const int roofRow = Analysis().DataTopics().IndexOf(roof);
    EXPECT_EQ(Find<QListView>("lvAnalysisNavigation")->model()->index(roofRow, 0).data(TAnalysisNavigationModel::StyleRole).toInt(),
              int(TIndicatorStyle::Ignored));

    OpenQuestion(wall);
    auto* choices = Find<QListWidget>("lbChoices");
    auto* answer = Find<QLineEdit>("editChoice");
    EXPECT_EQ(wall->GetValue(), wall->GetChoice(0));
    EXPECT_TRUE(choices->item(0)->isSelected()) << "the restored answer shows as the choice";
    EXPECT_EQ(answer->text(), QStringLiteral("no insulation"));
    OpenQuestion(roof);
    EXPECT_TRUE(Find<QToolButton>("btnIgnore")->isChecked());

    // The restored answer speaks the language chosen now.
    ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
    ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('de')"));
    ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == u"de"; }));
    window.RunAnalysis(QStringLiteral("analysis.energy"));
    OpenQuestion(Topic(QStringLiteral("Wall insulation")));
    EXPECT_EQ(answer->text(), QStringLiteral("keine Dämmung"));
    EXPECT_TRUE(choices->item(0)->isSelected());
    EXPECT_TRUE(ResultBars() == bars);
    EXPECT_TRUE(Panel("htmlAnalysisResults")->Html().contains(QStringLiteral("keine Dämmung")));
}

}  // namespace

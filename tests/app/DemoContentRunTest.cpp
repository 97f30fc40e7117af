// The application on the bundled demo content, from start to shutdown: its
// languages and analyses, the question order, answers and the next question,
// the pages built by their scripts, and the answers saved and restored,
// without a single message box and without writing the content.

#include "app/uKVEng_Analysis.h"
#include "engine/core/DChoiceItem.h"
#include "foundation/ZorvLocalization.h"
#include "tests/app/AppTest.h"

namespace {

// Each test builds its app through OpenDemo into fApp; the test's Close and the checks on
// fMessages come from TAppTest.
class TDemoContentRunTest : public TAppTest {
protected:
    void TearDown() override
    {
        // The base teardown runs before t::Reset.
        TAppTest::TearDown();
        t::Reset();
    }
    DKalvorinApp& OpenDemo()
    {
        // Any app fApp still holds is destroyed when this one takes its place. A second call after
        // Close gives a fresh app over the same content, which still sees the user settings the
        // first one stored.
        fApp = std::make_unique<DKalvorinApp>(QStringLiteral(QUENLAR_DEMO_CONTENT));
        return *fApp;
    }
    // Gives aTopic its first choice, as a click on it does.
    static void PickFirstChoice(DSimpleVarNode* aTopic)
    {
        // An ASSERT inside a void helper returns only from the helper, so a topic without choices
        // fails the test but the calling loop goes on.
        ASSERT_GT(aTopic->ChoicesCount(), 0) << aTopic->GetName().toStdString();
        aTopic->SetPersistentValue(aTopic->GetChoice(0));
    }
};

TEST_F(TDemoContentRunTest, AnAnalysisRunsFromItsIntroductionToItsResults)
{
    // The hash is taken before the app exists, so the equal hash at the end shows that nothing in
    // the run wrote to the content.
    const QByteArray contentHash = Sha256(QUENLAR_DEMO_CONTENT);
    DKalvorinApp& app = OpenDemo();
    app.SetUserSetting("font_size_factor", "1.0");
    EXPECT_EQ(app.LangCode(), "en");
    EXPECT_EQ(app.LangsInstalled().keys(), (QStringList{"de", "en", "he"}));
    // A "<$" left in the parsed page would be markup that the parse did not replace.
    EXPECT_FALSE(app.Parse(app.GetAppSetting("page.home")).contains("<$"));
    EXPECT_FALSE(app.GetCSS().isEmpty());
    for (const char* icon : {"home", "gears", "library", "help", "menu", "locust", "igore", "skip", "info", "bulb"})
        EXPECT_TRUE(app.GetIcon(icon)) << icon;

    // The report analysis is counted but hidden; only energy and comfort are run below.
    ASSERT_EQ(app.Analyses().size(), 3u);
    EXPECT_TRUE(app.Analyses().at("analysis.report")->Hidden());
    DKalvorinAnalysis* energy = app.RunAnalysis("analysis.energy");
    const DSimpleVarNodeList& questions = energy->DataTopics();
    ASSERT_GE(questions.Count(), 20);
    // Adjacent pairs are compared, so each topic's impact must be at least that of the next one.
    for (int i = 1; i < questions.Count(); ++i)
        EXPECT_GE(energy->DataImpact(questions[i - 1]), energy->DataImpact(questions[i])) << "largest impact first";
    const QString intro = energy->GetIntroPage();
    EXPECT_TRUE(intro.contains(QString::number(questions.Count()))) << intro.toStdString();

    // GetNextTopic returns null once the analysis asks nothing more. asked is incremented with
    // each fetch, so it counts the topics answered. It may stay below Count, since the test does
    // not require every question to be asked.
    DSimpleVarNode* first = energy->GetNextTopic();
    ASSERT_EQ(first, questions[0]);
    int asked = 0;
    for (DSimpleVarNode* topic = first; topic; topic = energy->GetNextTopic(), ++asked) {
        // The question page is built for the current topic, so the topic must be made current
        // before the page is checked.
        energy->SetCurrentDataTopic(topic);
        EXPECT_TRUE(energy->QuestionPageHtml(false).contains("<h2>" + topic->GetDisplayName())) << asked;
        PickFirstChoice(topic);
    }
    EXPECT_GT(asked, 5);
    EXPECT_LE(asked, questions.Count());
    const QString results = energy->GetResultsPage();
    EXPECT_TRUE(results.contains("goalbar|")) << results.toStdString();
    EXPECT_FALSE(results.contains("<$"));

    DKalvorinAnalysis* comfort = app.RunAnalysis("analysis.comfort");
    QStringList firstSix;
    for (int i = 0; i < 6; ++i)
        firstSix << comfort->DataTopics()[i]->GetName();
    EXPECT_EQ(firstSix, (QStringList{"Thermostat setting", "Draughts", "Airing habit", "Heating hours",
                                     "Wall insulation", "Window glazing"}));
    EXPECT_TRUE(comfort->GetResultsPage().startsWith("<body class=\"comfort results\">"));

    // This snapshot holds the English answers to both analyses and is compared again at the end.
    const QString saved = app.GetSessionData();
    // Switching the language keeps the current analysis, and pages built afterwards are
    // right-to-left.
    app.SetLangCode("he");
    EXPECT_TRUE(app.UsingRtlLanguage());
    EXPECT_EQ(app.CurrentAnalysis()->ID(), "analysis.comfort");
    EXPECT_TRUE(app.RunAnalysis("analysis.energy")->GetIntroPage().contains("dir=\"rtl\""));
    app.ClearData();
    EXPECT_NE(app.GetSessionData(), saved);
    // The stored count is refreshed only by this call, so it is read after
    // UpdateAnalysesStatsData.
    app.UpdateAnalysesStatsData();
    EXPECT_EQ(app.GetUserSetting("analysis.energy.nTopicsWithData"), "0");
    // The snapshot is kept as a user setting so that it outlives Close and reaches the next app.
    app.SetUserSetting("session.restore.data", saved);
    Close();

    DKalvorinApp& again = OpenDemo();
    EXPECT_EQ(again.LangCode(), "he");
    ASSERT_NE(again.GetKnowledgeBase(), nullptr);
    EXPECT_TRUE(again.SetSessionData(again.GetUserSetting("session.restore.data")));
    // The answers come back as the choices they were, which speak the
    // language shown now.
    EXPECT_TRUE(again.GetSessionData().contains(QString::fromUtf8("value=כן"))) << again.GetSessionData().toStdString();
    again.SetLangCode("en");
    // Back in English, the restored answers give exactly the text that was saved.
    EXPECT_EQ(again.GetSessionData(), saved);
    EXPECT_EQ(again.RunAnalysis("analysis.energy")->GetNextTopic(), nullptr) << "every question is answered";
    Close();

    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n---\n").toStdString();
    EXPECT_EQ(Sha256(QUENLAR_DEMO_CONTENT), contentHash);
}

// The five rows of goal bars on the energy check's results name a level
// only once enough answers are in; before, each says so in the language
// shown.
TEST_F(TDemoContentRunTest, TheResultsSayWhenThereAreNotEnoughAnswersForALevel)
{
    // code is the language to switch to; notEnough is that language's text for a row without
    // enough answers.
    struct TCase {
        const char* code;
        const char* notEnough;
    };
    DKalvorinApp& app = OpenDemo();
    for (const TCase& c : {TCase{"en", "not enough answers yet"}, TCase{"de", "noch zu wenige Antworten"},
                           TCase{"he", "אין עדיין מספיק תשובות"}}) {
        SCOPED_TRACE(c.code);
        app.SetLangCode(QString::fromLatin1(c.code));
        // Clearing the data after each switch starts every language from no answers.
        app.ClearData();
        DKalvorinAnalysis* energy = app.RunAnalysis("analysis.energy");
        const QString notEnough = QString::fromUtf8(c.notEnough);
        const QString empty = energy->GetResultsPage();
        // With no answers yet, each of the five rows shows the text.
        EXPECT_EQ(empty.count(notEnough), 5) << empty.toStdString();
        EXPECT_FALSE(empty.contains("class=\"level ")) << "no level without answers";

        for (DSimpleVarNode* topic = energy->GetNextTopic(); topic; topic = energy->GetNextTopic()) {
            energy->SetCurrentDataTopic(topic);
            PickFirstChoice(topic);
        }
        const QString answered = energy->GetResultsPage();
        EXPECT_EQ(answered.count(notEnough), 0) << answered.toStdString();
        EXPECT_EQ(answered.count("class=\"level "), 5);
        // No topic stays current before the next language's round.
        energy->SetCurrentDataTopic(nullptr);
    }
    Close();
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n---\n").toStdString();
}

}  // namespace

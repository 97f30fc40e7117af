// Analyses: their definitions, topics, question orders, next question,
// impacts, statistics, pages and scripts.

#include "app/uKVEng_Analysis.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "tests/app/AppTest.h"

#include <functional>
#include <utility>

namespace {

// Keeps list order, so assertions compare question orders exactly.
QStringList names(const DSimpleVarNodeList& aTopics)
{
    QStringList result;
    for (const DSimpleVarNode* topic : aTopics)
        result << topic->GetName();
    return result;
}

void answer(DSimpleVarNode* aTopic, double aValue)
{
    // Answers the topic with aValue through a choice item whose operator is EQ.
    const DChoiceItem item(aValue, QString(), QString(), KV_ArgumentOperators::EQ);
    aTopic->SetValue(&item);
}

// Data topics A to D under the goals Zeta (A, B) and Alpha (C, D), the group
// Both over the two goals, the calculated topic Total of A; E is in no
// network.
class DKalvorinAnalysisTest : public TAppTest {
protected:
    void SetUp() override
    {
        TAppTest::SetUp();
        // This knowledge base is only built and compressed into the content. The application loads
        // its own copy, so tests reach nodes through Data() and not through a to e.
        TKbBuilder kb;
        DSimpleVarNode* a = kb.Data("A");
        DSimpleVarNode* b = kb.Data("B");
        DSimpleVarNode* c = kb.Data("C");
        DSimpleVarNode* d = kb.Data("D");
        kb.Data("E");
        DBossNodeList goals(false);
        // Weights: Zeta holds A with 1 and B with 2; Alpha holds C with 3 and D with 4.
        goals.Add(kb.Goal("Zeta", {{a, 1}, {b, 2}}));
        goals.Add(kb.Goal("Alpha", {{c, 3}, {d, 4}}));
        kb.KB().CreateGroup("Both", goals, false, false);
        auto* total = new DCalcedVarNode(&kb.KB(), "Total");
        kb.KB().AddTopic(total);
        // Total's equation holds A, which makes A an antecedent of a calculated result.
        TCreateNode::CreateNode(kvVARH, total->Equation(), a);
        // The hint and link of B are what the question page test expects to see.
        b->SetHint("How big is B?");
        b->SetHyperlink("guide.rtf");
        fContent->KnowledgeBase(kb.Compressed());
    }

    DKalvorinAnalysis& Analysis(const QString& aDefinition, const QString& anId = "analysis.test")
    {
        // Removes any earlier row with this id so that only one definition exists. The application
        // is then closed and reopened, so the returned reference comes from the new application
        // and is stale after the next Analysis, Open or Close.
        Sqlite3(ContentFile(), QStringLiteral("DELETE FROM appsettings WHERE id = '%1';").arg(anId));
        fContent->AppSetting(anId, aDefinition);
        Close();
        return *Open().GetAnalysis(anId);
    }
    DSimpleVarNode* Data(const QString& aName) const
    {
        // The lookup goes to the currently open application; the cast assumes the name is a data
        // topic.
        return static_cast<DSimpleVarNode*>(fApp->GetKnowledgeBase()->GetNamedObject(aName));
    }
    // The impact of aTopic on the result topics by the plain rule, asked alone.
    static double PlainImpact(DKalvorinAnalysis& anAnalysis, DBossNode* aTopic)
    {
        // The reference rule: for each result topic, antecedent impacts are collected and aTopic's
        // impact on that result is added to the sum.
        double sum = 0;
        DBossNodeList scratch(false);
        for (DBossNode* result : anAnalysis.Topics()) {
            result->CollectAntecedentImpact(scratch);
            sum += aTopic->GetImpact(result);
        }
        return sum;
    }
};

// Expected: the group first, then goals by name, then calculations, so Both, Alpha, Zeta, Total. E
// is in no network and is not a data topic. With no app.name setting, "<$app.name />" expands to
// nothing, leaving " check". An empty definition falls back to the id as the title.
TEST_F(DKalvorinAnalysisTest, WithoutResultTopicsItTakesGroupsGoalsAndCalculationsInNameOrder)
{
    DKalvorinAnalysis& analysis = Analysis("[meta]\ntitle=<$app.name /> check\n");
    QStringList results;
    for (const DBossNode* topic : analysis.Topics())
        results << topic->GetName();
    EXPECT_EQ(results, (QStringList{"Both", "Alpha", "Zeta", "Total"}));
    EXPECT_EQ(names(analysis.DataTopics()), (QStringList{"A", "B", "C", "D"})) << "alpha when nothing is listed";
    EXPECT_EQ(analysis.Title(), " check") << "the title is expanded";
    EXPECT_EQ(analysis.ResultsFilename(), "results");
    EXPECT_EQ(Analysis("").Title(), "analysis.test");
}

TEST_F(DKalvorinAnalysisTest, ResultTopicsAndDataSortsGiveTheQuestionOrder)
{
    struct TCase {
        const char* definition;
        QStringList order;
        QStringList messages;
    };
    // Case 1: names match regardless of case, and order follows the result topics, giving C D A B.
    // Case 2: indented and blank lines are accepted and the unknown name is reported. Case 3: the
    // custom order comes first (D, E, B, with Nope reported) and A and C follow. Case 4: without
    // result topics the order stays A B C D.
    const TCase cases[] = {
        {"[result topics]\nalpha\nzeta\n", {"C", "D", "A", "B"}, {}},
        {"[result topics]\n  Zeta\n\nNope\n[options]\ndata sort=Alpha", {"A", "B"}, {"Topic \"Nope\" not found in knowledge base."}},
        {"[result topics]\nZeta\nAlpha\n[options]\ndata sort=custom\n[custom data order]\nD\nNope\nE\nB\n",
         {"D", "E", "B", "A", "C"},
         {"Topic \"Nope\" not found in knowledge base."}},
        {"[options]\ndata sort = custom\n[custom data order]\nD\n", {"A", "B", "C", "D"}, {}},
    };
    for (const TCase& c : cases) {
        // Cleared for each case, so each case compares only its own messages.
        fMessages.clear();
        DKalvorinAnalysis& analysis = Analysis(c.definition);
        EXPECT_EQ(names(analysis.DataTopics()), c.order) << c.definition;
        EXPECT_EQ(fMessages, c.messages) << c.definition;
    }

    // The application is reopened only to learn Zeta's id. The definition then names Zeta by
    // "id=text", and the id alone picks the topic.
    const qint32 zetaID = Open().GetKnowledgeBase()->GetNamedObject("Zeta")->GetID();
    DKalvorinAnalysis& byID = Analysis(QStringLiteral("[result topics]\n%1=the goal Zeta\n").arg(zetaID));
    ASSERT_EQ(byID.Topics().Count(), 1);
    EXPECT_EQ(byID.Topics()[0]->GetName(), "Zeta");

    DKalvorinAnalysis& byImpact = Analysis("[options]\ndata sort=impact\n");
    const DSimpleVarNodeList& order = byImpact.DataTopics();
    // Impacts must strictly decrease; the count of 4 shows that E is left out.
    for (int i = 1; i < order.Count(); ++i)
        EXPECT_GT(byImpact.DataImpact(order[i - 1]), byImpact.DataImpact(order[i])) << "largest impact first";
    EXPECT_EQ(order.Count(), 4);
}

TEST_F(DKalvorinAnalysisTest, TheOverrideHoldsOverTheSharedDefinitionByKeyAndBySection)
{
    // The shared "analysis" setting provides defaults. The analysis's own definition overrides it
    // key by key (hidden) and section by section (custom data order). Its no-link images come
    // first, followed by the shared ones: photo, then map.
    fContent->AppSetting("analysis", "[options]\ndata sort=custom\nhidden=yes\n[custom data order]\nC\n"
                                     "[no-link images]\nmap\n");
    DKalvorinAnalysis& shared = Analysis("[meta]\ntitle=Shared\n[no-link images]\nphoto\n");
    EXPECT_EQ(names(shared.DataTopics()), (QStringList{"C", "A", "B", "D"}));
    EXPECT_TRUE(shared.Hidden());
    EXPECT_EQ(shared.NoLinkImageNames(), (QStringList{"photo", "map"}));

    DKalvorinAnalysis& own = Analysis("[options]\nhidden=no\n[custom data order]\nB\n");
    EXPECT_EQ(names(own.DataTopics()), (QStringList{"B", "A", "C", "D"}));
    EXPECT_FALSE(own.Hidden());

    fMessages.clear();
    // A value that is neither true nor false reads as false and is reported once.
    EXPECT_FALSE(Analysis("[options]\nhidden=maybe\n").Hidden());
    EXPECT_EQ(fMessages, QStringList{"The option \"hidden\" of the analysis \"analysis.test\" is neither true nor false."});
}

TEST_F(DKalvorinAnalysisTest, TheNextTopicIsTheFirstLaterOneThatCanStillChangeAResult)
{
    // E is put first in the custom order, so the test can show that a zero-impact topic is passed
    // over.
    DKalvorinAnalysis& analysis =
        Analysis("[result topics]\nZeta\nAlpha\n[options]\ndata sort=custom\n[custom data order]\nE\n");
    ASSERT_EQ(names(analysis.DataTopics()), (QStringList{"E", "A", "B", "C", "D"}));
    EXPECT_EQ(analysis.DataImpact(Data("E")), 0.0) << "in no network";
    EXPECT_EQ(analysis.GetNextTopic(), Data("A")) << "E has no impact";

    // With B answered, C skipped and A current, the next topic is D. Once D is ignored, nothing
    // remains.
    answer(Data("B"), 70);
    Data("C")->SetSkipped(true);
    analysis.SetCurrentDataTopic(Data("A"));
    EXPECT_EQ(analysis.GetNextTopic(), Data("D")) << "answered and skipped topics are passed over";
    Data("D")->SetIgnore(true);
    EXPECT_EQ(analysis.GetNextTopic(), nullptr);
    analysis.SetCurrentDataTopic(Data("D"));
    // Clearing A after the current topic moved to D does not bring A back.
    Data("A")->ClearValue();
    EXPECT_EQ(analysis.GetNextTopic(), nullptr) << "topics before the current one are never asked again";
    // Still true, because B keeps its answer.
    EXPECT_TRUE(analysis.GetHasData());

    analysis.UnSkipAll();
    EXPECT_FALSE(Data("C")->Skipped());
    analysis.ClearData();
    EXPECT_FALSE(analysis.GetHasData());
    EXPECT_FALSE(Data("B")->HasData());
}

// Impacts are formed once per change of the knowledge base's data, and are
// always those of the plain rule asked topic by topic.
TEST_F(DKalvorinAnalysisTest, KeptImpactsAreThoseOfThePlainRuleAfterEveryChange)
{
    // The changes are cumulative and applied in order; the first one changes nothing and checks
    // the starting state. All kept impacts are read before any plain impact is computed, so a
    // value cached from before a change would show as a mismatch.
    DKalvorinAnalysis& analysis = Analysis("[result topics]\nBoth\nZeta\nTotal\n");
    const std::vector<std::function<void()>> changes{
        [] {},
        [this] { answer(Data("A"), 80); },
        [this] { Data("D")->SetIgnore(true); },
        [this] { Data("C")->SetRequired(true); },
        [this] { Data("A")->ClearValue(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        std::vector<double> kept;
        for (DSimpleVarNode* topic : analysis.DataTopics())
            kept.push_back(analysis.DataImpact(topic));
        // Exact double equality is expected, not a tolerance.
        for (int k = 0; k < analysis.DataTopics().Count(); ++k)
            EXPECT_EQ(kept[static_cast<std::size_t>(k)], PlainImpact(analysis, analysis.DataTopics()[k]))
                << "change " << i << ", topic " << analysis.DataTopics()[k]->GetName().toStdString();
    }
}

TEST_F(DKalvorinAnalysisTest, StatisticsCountTheTopicsWithDataAndThoseStillNeeded)
{
    DKalvorinAnalysis& analysis =
        Analysis("[result topics]\nZeta\nAlpha\n[options]\ndata sort=custom\n[custom data order]\nE\n");
    // The expected settings rows are 4, 1 and their ratio 1/4 = 0.25; E, with no impact, is not
    // among the four.
    answer(Data("B"), 20);
    analysis.UpdateStatsData();
    EXPECT_EQ(UserDb("SELECT group_concat(setting, ';') FROM settings WHERE id LIKE 'analysis.test.%' ORDER BY rowid;"),
              "4;1;0.25");

    // An unknown result topic leaves nothing to count, giving 0, 0 and a ratio of 0 with no
    // division.
    DKalvorinAnalysis& none = Analysis("[result topics]\nNope\n", "analysis.none");
    none.UpdateStatsData();
    EXPECT_EQ(UserDb("SELECT group_concat(setting, ';') FROM settings WHERE id LIKE 'analysis.none.%' ORDER BY rowid;"),
              "0;0;0");
}

// Every change of the answers counts, whatever made it: a value, a skip, a
// page script's kb.ClearData(), the skips cleared, an ignore; choosing the
// next question and building the pages change none. Kept, the answers go
// to the user database with the next write and count as unchanged again.
TEST_F(DKalvorinAnalysisTest, EveryChangeOfTheAnswersCountsWhateverMadeIt)
{
    // Restoring, choosing the next topic, building the question and results pages and reading
    // impacts must all leave the changed flag clear.
    DKalvorinAnalysis& analysis = Analysis("[result topics]\nZeta\nAlpha\n");
    fApp->RestoreAnswers();
    EXPECT_FALSE(fApp->AnswersChanged()) << "restored";
    analysis.SetCurrentDataTopic(analysis.GetNextTopic());
    analysis.QuestionPageHtml(false);
    for (DSimpleVarNode* topic : analysis.DataTopics())
        analysis.DataImpact(topic);
    analysis.GetResultsPage();
    EXPECT_FALSE(fApp->AnswersChanged()) << "asked";
    const std::pair<const char*, std::function<void()>> kChanges[] = {
        {"an answer", [&] { answer(Data("A"), 60); }},
        {"a skip", [&] { Data("B")->SetSkipped(true); }},
        {"a page script's kb.ClearData()", [&] { analysis.RunScript({"kb.ClearData();"}); }},
        {"the skips cleared", [&] { analysis.UnSkipAll(); }},
        {"an ignore", [&] { Data("C")->SetIgnore(true); }},
    };
    // KeepAnswers clears the flag before each change, so each change is checked alone.
    // SCOPED_TRACE names the change in failure output.
    for (const auto& [what, change] : kChanges) {
        SCOPED_TRACE(what);
        fApp->KeepAnswers();
        ASSERT_FALSE(fApp->AnswersChanged());
        change();
        EXPECT_TRUE(fApp->AnswersChanged());
    }
    fApp->KeepAnswers();
    // After the final keep, writing the settings stores the ignored topic C.
    EXPECT_TRUE(fApp->WriteUserSettings());
    EXPECT_TRUE(UserDb("SELECT setting FROM settings WHERE id = 'session.restore.ignored';").startsWith("[C]"));
}

TEST_F(DKalvorinAnalysisTest, PagesArePlainTextOrScripts)
{
    // js.analysis supplies default page functions, used when a definition has no introduction or
    // results section.
    fContent->AppSetting("x", "expanded")
        .Text("js.analysis", "function PrintDefaultIntro() { print('h1', 'Welcome <$app.x />'); }\n"
                             "function PrintDefaultResults() { print('p', kb.Name + ' ' + resultTopics.length); }");
    // The introduction text is trimmed and expanded; the results text is trimmed only.
    DKalvorinAnalysis& plain = Analysis("[introduction]\n  <p><$app.x /></p>  \n[results]\n<p><$app.x /></p>\n");
    EXPECT_EQ(plain.GetIntroPage(), "<p>expanded</p>");
    EXPECT_EQ(plain.GetResultsPage(), "<p><$app.x /></p>") << "a plain results page is not expanded";

    DKalvorinAnalysis& defaults = Analysis("[result topics]\nZeta\nAlpha\n");
    EXPECT_EQ(defaults.GetIntroPage(), "<h1>Welcome expanded</h1>");
    // kb.Name prints empty, and the two result topics give " 2".
    EXPECT_EQ(defaults.GetResultsPage(), "<p> 2</p>");

    DKalvorinAnalysis& scripted =
        Analysis("[introduction]\n// Script\nprint('<$app.x />');\nprintln('b', dataTopics[0].Name);\n"
                 "[results]\n // Script\nprint('not run');\n");
    // println adds "\r\n". The results marker is indented, so that section stays plain text with
    // its line breaks turned into "\r\n".
    EXPECT_EQ(scripted.GetIntroPage(), "expanded<b>A</b>\r\n") << "the printed output is expanded";
    EXPECT_EQ(scripted.GetResultsPage(), "// Script\r\nprint('not run');") << "only an unindented marker counts";
    // The marker also matches with more slashes, other letter case and trailing words.
    EXPECT_EQ(Analysis("[introduction]\n///  SCRIPT page\nprint(1);\n").GetIntroPage(), "1");
}

TEST_F(DKalvorinAnalysisTest, AScriptErrorIsShownOnceAndThePageKeepsWhatWasPrinted)
{
    DKalvorinAnalysis& analysis = Analysis("[script init]\nvar = broken;\n"
                                           "[introduction]\n// Script\nprint('before');\nnothing();\nprint('after');\n");
    ASSERT_EQ(fMessages.size(), 1) << "the set-up script's syntax error";
    EXPECT_TRUE(fMessages[0].startsWith("SyntaxError: ")) << fMessages[0].toStdString();
    EXPECT_TRUE(fMessages[0].contains(" on (1)\r\n1: var = broken;\r\n2: var device = new Device();"))
        << fMessages[0].toStdString();
    fMessages.clear();
    EXPECT_EQ(analysis.GetIntroPage(), "before");
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith("ReferenceError: ")) << fMessages[0].toStdString();
    EXPECT_TRUE(fMessages[0].contains(" on (3)\r\n1: // Script\r\n2: print('before');\r\n3: nothing();\r\n"
                                      "4: print('after');"))
        << fMessages[0].toStdString();
    EXPECT_EQ(analysis.RunScript({"print(1 + 1);"}), "2") << "the engine goes on";
}

TEST_F(DKalvorinAnalysisTest, ScriptsSeeTheDefinitionTheTopicsAndTheirOwnGlobalsOnly)
{
    fContent->AppSetting("greeting", "hello")
        .Text("js.analysis.local", "var included = (typeof included == 'number') ? included + 1 : 1;")
        .Text("helper", "var helped = (typeof helped == 'number') ? helped + 1 : 1;");
    // The expected output shows that a missing meta or option key gives an empty string and its
    // default when one is passed. The no-argument forms give undefined. parse falls back to its
    // second argument, and "early" comes from the set-up script. Both "included" and "helped" are
    // 1, so js.analysis.local runs once and "helper" is included once despite the second call in
    // other case.
    DKalvorinAnalysis& one = Analysis("[meta]\nauthor=Ann\n[options]\nk=v\n[script init]\nvar early = 'set up';\n"
                                      "[introduction]\n// script\n"
                                      "print([meta('author'), meta('none'), typeof meta(), option('k'), option('x', 7),\n"
                                      "       option('x'), typeof option(), parse('<$app.greeting />', 'd'),\n"
                                      "       parse('<$app.none />', 'd'), typeof parse(), UsingRTL(), early].join('|'));\n"
                                      "include('helper'); include('HELPER');\n"
                                      "print('|' + included + helped + '|' + dataTopics.length + topics['Both'].Name);\n"
                                      "var mine = 1;\n");
    EXPECT_EQ(one.GetIntroPage(), "Ann||undefined|v|7||undefined|hello|d|undefined|false|set up|11|4Both");
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();

    // An id with no definition in the content still yields an analysis, and its engine does not
    // see "mine".
    DKalvorinAnalysis* other = fApp->GetAnalysis("analysis.other");
    EXPECT_EQ(other->RunScript({"print(typeof mine);"}), "undefined") << "each analysis has its own engine";
    EXPECT_EQ(one.RunScript({"print(typeof mine);"}), "number");
}

TEST_F(DKalvorinAnalysisTest, TopicNamesEnterTheSetUpScriptAsLiterals)
{
    TKbBuilder kb;
    // The names carry quotes, a backslash, a newline, a string-closing sequence and U+2028.
    // kb.Data is evaluated before Goal adds the goal, so GoalCount gives 0 to 4 for the data
    // names.
    for (const char* name : {"say \"hi\"", "back\\slash", "line\nbreak", "end\"); alert('x'); (\"", "sep\u2028arator"})
        kb.Goal(name, {{kb.Data(QStringLiteral("data of %1").arg(kb.KB().GoalCount())), 1}});
    // The fixture's knowledge base is removed so that only this one loads.
    Sqlite3(ContentFile(), "DELETE FROM kbs;");
    fContent->KnowledgeBase(kb.Compressed());
    DKalvorinAnalysis& analysis = Analysis("");
    // In the keys, each double quote appears as %22, while Name returns every name unchanged.
    EXPECT_EQ(analysis.RunScript({"for (var k in topics) println(k + '=' + topics[k].Name);"}),
              "back\\slash=back\\slash\r\nend%22); alert('x'); (%22=end\"); alert('x'); (\"\r\n"
              "line\nbreak=line\nbreak\r\nsay %22hi%22=say \"hi\"\r\nsep\u2028arator=sep\u2028arator\r\n"
              "data of 0=data of 0\r\ndata of 1=data of 1\r\ndata of 2=data of 2\r\ndata of 3=data of 3\r\n"
              "data of 4=data of 4\r\n");
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();
}

TEST_F(DKalvorinAnalysisTest, TheQuestionPageShowsTheCurrentTopic)
{
    // The glossary entry turns the word "big" in B's hint into a hint span.
    fContent->Text("app.glossary", "big=large");
    fContent->AppSetting("dklang.default", "en").Translation("en-US");
    DKalvorinAnalysis& analysis = Analysis("");
    // With no current topic the page is empty.
    EXPECT_EQ(analysis.QuestionPageHtml(false), "");
    analysis.SetCurrentDataTopic(Data("B"));
    // Passing true gives the body dir="rtl". B's link adds an info image inside the heading.
    EXPECT_EQ(analysis.QuestionPageHtml(true),
              "<body dir=\"rtl\">\r\n<div class=\"analysis-question\">\r\n<h2>B\r\n"
              " <a id=\"ShowDocument(guide.rtf)\"><img src=\"gui_imgInfo\"></a>\r\n</h2>\r\n"
              "<p>How <span class=\"hint\" tabindex=\"0\" data-hint=\"big: large\">big</span> is B?</p>\r\n</div>\r\n</body>\r\n");
    analysis.SetCurrentDataTopic(Data("A"));
    // A has no hint and no link, so only its name and an empty paragraph remain.
    EXPECT_EQ(analysis.QuestionPageHtml(false),
              "<body>\r\n<div class=\"analysis-question\">\r\n<h2>A\r\n</h2>\r\n<p></p>\r\n</div>\r\n</body>\r\n");
}

}  // namespace

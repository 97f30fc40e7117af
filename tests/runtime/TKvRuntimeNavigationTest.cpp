/*
 * Tests how the runtime module ranks questions, picks the next one and walks its pages.
 * RuntimeNavigation builds variables on a 0 to 100 fuzzy scale, goals whose top node holds those
 * variables with weights, and summary or report sections whose items name the goals. After each
 * item is added, UpdateDataSections rebuilds the data section of questions, which the tests drive
 * through QuestionImpact, NextQuestion and PlanFuture under the two sort methods. RuntimeWalk
 * fixes a four-page layout and checks moving forward and back, the history, how removing a topic
 * from the knowledge base moves the current page, and the session file written and then read back
 * by a second module. A page's text is its section index, an underscore and, when an item is
 * current, that item's index.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Types.h"
#include "foundation/ZorvIniFiles.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/Oracle.h"

#include <random>

namespace {

// Fixture helpers that build a knowledge base by hand on top of the sample module, so each test
// states exactly which variables feed which goals and with what weight.
class RuntimeNavigation : public TSampleModuleTest {
protected:
    template <typename TItem>
    TItem* AddItem(TKvRuntimeSection* aSection, DBossNode* aTopic)
    {
        // The item is appended at index ItemCount, so items keep the order in which they were
        // added. The data section is rebuilt at once, so a test can read it straight after the
        // call.
        auto* item = new TItem(aSection, aTopic);
        aSection->SetItem(aSection->ItemCount(), item);
        module->UpdateDataSections();
        return item;
    }
    DSimpleVarNode* Variable(const QString& aName)
    {
        // The variable is registered in the sample knowledge base before its scale is built, so
        // the topic exists by the time other nodes refer to it.
        auto* variable = new DSimpleVarNode(sample.kb.get(), aName);
        sample.kb->AddTopic(variable);
        auto* scale = new DFuzzyArgNode(variable);
        // The scale pairs 0 with -1 and 100 with 1. It is not kept here: Hold and the goal network
        // reach it again as the variable's argument 0.
        scale->SetPoints({QStringLiteral("0"), QStringLiteral("100")}, {QStringLiteral("-1"), QStringLiteral("1")});
        return variable;
    }
    // A holder of aVariable under aParent, weighing aWeight.
    static DProxyNode* Hold(DSimpleVarNode* aVariable, DNode* aParent, double aWeight)
    {
        // The holder compares through the variable's scale, not the raw value, so an answer is
        // read on the -1 to 1 scale. Its weight sets its share of the goal's impact; the first
        // test shows that weight 2 outranks weight 1.
        auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, aParent, aVariable));
        holder->SetCompareDirectly(false);
        holder->AddArg(static_cast<const DVarNode*>(aVariable)->GetArg(0));
        holder->SetWeight(aWeight);
        return holder;
    }
    DGoalNode* Goal(const QString& aName, qint32 aKind)
    {
        // Each goal gets exactly one node of aKind (AND, OR or UNION) as the first child of its
        // network; Top returns that node, and holders are attached under it.
        auto* goal = new DGoalNode(sample.kb.get(), aName);
        sample.kb->AddTopic(goal);
        TCreateNode::CreateNode(aKind, goal->itsNetwork());
        return goal;
    }
    static DNode* Top(DGoalNode* aGoal) { return aGoal->itsNetwork()->GetChild(0); }
    TKvRuntimeDataSection* DataSection() const
    {
        // In these tests the data section is placed ahead of the sections that use its questions,
        // so with no message page in front it is section 0.
        return static_cast<TKvRuntimeDataSection*>(module->GetSection(0));
    }
    TKvRuntimeDataItem* Item(DBossNode* aTopic) const { return module->TopicToDataItem(aTopic); }
};

// Three questions: "none" feeds only a page that is switched off, "light"
// and "heavy" feed the goal shown, with weights 1 and 2.
TEST_F(RuntimeNavigation, TheNextQuestionIsTheFirstOrTheMostInfluentialOpenOne)
{
    // The variables are made in this order, and the assertions below show that the data section
    // lists them in the same order: none, light, heavy.
    DSimpleVarNode* none = Variable(QStringLiteral("none"));
    DSimpleVarNode* light = Variable(QStringLiteral("light"));
    DSimpleVarNode* heavy = Variable(QStringLiteral("heavy"));
    DGoalNode* off = Goal(QStringLiteral("off"), kvUNION);
    Hold(none, Top(off), 1);
    DGoalNode* shown = Goal(QStringLiteral("shown"), kvUNION);
    DProxyNode* lightHolder = Hold(light, Top(shown), 1);
    Hold(heavy, Top(shown), 2);
    // The "off" goal's page depends on the session variable show_off, which is unset for now, so
    // the page counts as switched off.
    auto* hidden = AddSection<TKvRuntimeSummarySection>();
    AddItem<TKvRuntimeSummaryItem>(hidden, off);
    hidden->propEnableVariable().SetValue(QStringLiteral("show_off"));
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    AddItem<TKvRuntimeSummaryItem>(summary, shown);
    TKvRuntimeDataSection* data = DataSection();
    // The data section lists all three questions, including the one that only feeds the
    // switched-off page.
    ASSERT_EQ(data->ItemCount(), 3);
    ASSERT_EQ(data->GetItem(0), Item(none));
    ASSERT_EQ(data->GetItem(2), Item(heavy));

    // Impact is counted only toward the goals of pages that are switched on: none's only goal sits
    // on the off page, so its impact is 0, while heavy's weight 2 gives it more than light's
    // weight 1.
    EXPECT_EQ(module->QuestionImpact(data, Item(none)), 0);
    EXPECT_GT(module->QuestionImpact(data, Item(light)), 0);
    EXPECT_GT(module->QuestionImpact(data, Item(heavy)), module->QuestionImpact(data, Item(light)));
    // Sort method 0 takes the first question in data order that has any impact; method 1 takes the
    // one with the largest impact.
    const auto next = [this, data](qint32 aMethod) {
        module->propDataSortMethod().SetAsInteger(aMethod);
        return module->NextQuestion(data);
    };
    // Under method 0, none is passed over for its zero impact, and light comes before heavy in
    // data order.
    EXPECT_EQ(next(0), Item(light)) << "the first with an impact";
    EXPECT_EQ(next(1), Item(heavy)) << "the largest impact";
    // With both weights at 2 the two impacts are exactly equal, and method 1 keeps the earlier
    // question, light.
    lightHolder->SetWeight(2);
    EXPECT_EQ(module->QuestionImpact(data, Item(heavy)), module->QuestionImpact(data, Item(light)));
    EXPECT_EQ(next(1), Item(light)) << "the first of equals";

    // The targets follow the pages switched on.
    module->SetSessionVariableAsString(QStringLiteral("show_off"), QStringLiteral("yes"));
    // Once show_off reads yes, the off goal becomes a target, so none gains impact and, being
    // first, wins under method 0. The variable is set back to no afterwards so the checks below
    // see the original targets.
    EXPECT_GT(module->QuestionImpact(data, Item(none)), 0);
    EXPECT_EQ(next(0), Item(none));
    module->SetSessionVariableAsString(QStringLiteral("show_off"), QStringLiteral("no"));

    // Accepted, skipped or hidden items are never asked.
    ASSERT_TRUE(Item(light)->TryValue(QStringLiteral("50")));
    // Light is now answered and accepted, so only heavy is left to ask. Skipping heavy, or hiding
    // its item, leaves no question under either method.
    EXPECT_EQ(next(1), Item(heavy));
    Item(heavy)->Skip();
    EXPECT_EQ(next(1), nullptr);
    Item(heavy)->UnSkip();
    Item(heavy)->propHidden().SetAsBoolean(true);
    EXPECT_EQ(next(0), nullptr);
    Item(heavy)->propHidden().SetAsBoolean(false);

    // Answered without being accepted: no impact, yet data.
    Answer(heavy, 30.0);
    // An answer given without acceptance drops the question's impact to 0, yet under method 0 the
    // question is still offered because it has data; under method 1 nothing with impact remains.
    EXPECT_EQ(module->QuestionImpact(data, Item(heavy)), 0);
    EXPECT_EQ(next(1), nullptr) << "no impact left";
    EXPECT_EQ(next(0), Item(heavy)) << "the first with data";
    module->propDataSortMethod().SetAsInteger(1);
    // With method 1 and no question left to ask, planning moves on to the next page, the shown
    // summary, with no item planned.
    module->PlanFuture();
    EXPECT_EQ(module->PlannedSection(), summary) << "planning goes on to the next page";
    EXPECT_EQ(module->PlannedItem(), nullptr);
}

// Random networks, answers and required topics: the impacts kept between
// changes are those the plain rule gives for each question alone, to the bit.
TEST_F(RuntimeNavigation, KeptImpactsAreThoseOfThePlainRule)
{
    // A fixed seed keeps the random networks, answers and changes the same on every run, so a
    // failure can be reproduced.
    std::mt19937 random(20);
    std::vector<DSimpleVarNode*> variables;
    for (int i = 0; i < 24; ++i)
        variables.push_back(Variable(QStringLiteral("v%1").arg(i)));
    std::vector<DGoalNode*> goals;
    const qint32 kinds[] = {kvAND, kvOR, kvUNION};
    // Each goal's top node is AND, OR or UNION at random, with five holders of random variables
    // weighing 1 to 4. From the third goal on, a goal holder links to an earlier goal, so goals
    // feed one another only backwards and no cycle can form.
    for (int g = 0; g < 8; ++g) {
        DGoalNode* goal = Goal(QStringLiteral("g%1").arg(g), kinds[random() % 3]);
        for (int k = 0; k < 5; ++k)
            Hold(variables[random() % variables.size()], Top(goal), 1 + random() % 4);
        if (g >= 2)
            TCreateNode::CreateNode(kvGOALH, Top(goal), goals[random() % goals.size()]);
        goals.push_back(goal);
    }
    // Goals 2 to 7 go on a summary page and a group of goals 5 and 7 on a report page; goals 0 and
    // 1 are reached only through goal holders.
    auto* first = AddSection<TKvRuntimeSummarySection>();
    for (int g = 2; g < 8; ++g)
        AddItem<TKvRuntimeSummaryItem>(first, goals[g]);
    DBossNodeList grouped(false);
    grouped.Add(goals[5]);
    grouped.Add(goals[7]);
    auto* report = AddSection<TKvRuntimeReportBuilderSection>();
    AddItem<TKvRuntimeReportItem>(report, sample.kb->CreateGroup(QStringLiteral("pair"), grouped, true, false));
    TKvRuntimeDataSection* data = DataSection();
    // With 24 variables and 40 random holders, at least half of the variables should end up as
    // questions.
    ASSERT_GE(data->ItemCount(), 12);
    module->propDataSortMethod().SetAsInteger(1);

    std::vector<DBossNode*> targets;
    // The targets are the topics of every item on both pages, including the group, in page order.
    for (TKvRuntimeSection* section : {static_cast<TKvRuntimeSection*>(first), static_cast<TKvRuntimeSection*>(report)}) {
        for (int i = 0; i < section->ItemCount(); ++i)
            targets.push_back(section->GetItem(i)->Topic());
    }
    // Computes the reference impact from scratch: for each target it first collects the antecedent
    // impacts into a throwaway list, then reads the topic's impact toward that target and sums
    // every result that is not ERROR_FLAG.
    const auto plainImpact = [&targets](DBossNode* aTopic) {
        double sum = 0;
        DBossNodeList scratch(false);
        for (DBossNode* target : targets) {
            target->CollectAntecedentImpact(scratch);
            const double impact = aTopic->GetImpact(target);
            if (impact != ERROR_FLAG)
                sum += impact;
        }
        return sum;
    };
    int withImpact = 0;
    for (int step = 0; step < 30; ++step) {
        std::vector<double> kept;
        // The kept impacts are read before the plain rule runs, so they come from the module's own
        // bookkeeping, not from values the reference just refreshed.
        for (int i = 0; i < data->ItemCount(); ++i)
            kept.push_back(module->QuestionImpact(data, static_cast<TKvRuntimeDataItem*>(data->GetItem(i))));
        TKvRuntimeDataItem* best = nullptr;
        double bestImpact = 0;
        for (int i = 0; i < data->ItemCount(); ++i) {
            auto* item = static_cast<TKvRuntimeDataItem*>(data->GetItem(i));
            const double plain = plainImpact(item->Topic());
            // The doubles must match exactly, not within a tolerance, so the module has to add the
            // per-target impacts in the same target order as the reference.
            EXPECT_EQ(kept[static_cast<std::size_t>(i)], plain) << "step " << step << " item " << i;
            // Asking again after the reference ran must give the same value, so running the
            // reference does not change what the module keeps.
            EXPECT_EQ(module->QuestionImpact(data, item), plain) << "kept after the plain rule ran";
            withImpact += plain > 0;
            // The expected pick mirrors sort method 1: a strict comparison keeps the earliest of
            // equal maxima, skipped questions are left out, and a question with zero impact is
            // never chosen.
            if (plain > bestImpact && !item->Skipped()) {
                best = item;
                bestImpact = plain;
            }
        }
        EXPECT_EQ(module->NextQuestion(data), best) << "step " << step;

        // Each step makes one random change (clear an answer, flip required, skip a question, or
        // answer with 0 to 100), so the next step checks that the kept impacts followed that
        // change.
        DSimpleVarNode* changed = variables[random() % variables.size()];
        switch (random() % 4) {
        case 0: changed->ClearValue(); break;
        case 1: changed->SetRequired(!changed->Required()); break;
        case 2: Item(changed)->Skip(); break;
        default: Answer(changed, static_cast<double>(random() % 101)); break;
        }
    }
    // Summed over 30 steps and at least 12 questions, more than 100 question-steps must have had
    // impact, so the comparisons above were not made mostly on zeros.
    EXPECT_GT(withImpact, 100) << "the networks reach most questions";
}

class RuntimeWalk : public RuntimeNavigation {
protected:
    // Pages: a message section of three items (the middle one shows
    // nothing), the questions, a summary of the outcome and a report on
    // the health.
    void SetUp() override
    {
        // The project GUID is set here so the session test can copy the same value into its second
        // module before that module reads the session.
        RuntimeNavigation::SetUp();
        module->propProjectGuid().SetValue(QStringLiteral("{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}"));
        welcome = AddSection<TKvRuntimeMsgSection>();
        for (int i = 0; i < 3; ++i)
            welcome->SetItem(i, new TKvRuntimeMessageItem(welcome));
        // Emptying the middle message's content makes it a page that shows nothing, which
        // navigation passes over.
        static_cast<TKvRuntimeMessageItem*>(welcome->GetItem(1))->propContent().SetValue(QString());
        summary = AddSection<TKvRuntimeSummarySection>();
        AddItem<TKvRuntimeSummaryItem>(summary, sample.outcome);
        report = AddSection<TKvRuntimeReportBuilderSection>();
        AddItem<TKvRuntimeReportItem>(report, sample.health);
        // Three sections were added by hand; the fourth is the data section, placed second, ahead
        // of the summary.
        ASSERT_EQ(module->SectionCount(), 4) << "message, data, summary, report";
        data = static_cast<TKvRuntimeDataSection*>(module->GetSection(1));
        ASSERT_EQ(data->ItemCount(), 2);
    }
    // The page as its text in the session file.
    QString Here() const { return module->PageToString(module->cSection(), module->cItem()); }
    QStringList SessionDot() const
    {
        // Runs the ini-reading oracle on the session file and keeps only the position keys
        // (completed, current page, history) from the "[.]" section. If that header is missing,
        // indexOf gives -1, the loop starts at 0 and stops at once, so the result is empty.
        const TOracleResult read = RunOracle(QStringLiteral("ini_read.py"), {module->SessionFilename()});
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        const QStringList lines = read.output.split(u'\n', Qt::SkipEmptyParts);
        QStringList dot;
        for (qsizetype i = lines.indexOf(QStringLiteral("[.]")) + 1; i > 0 && i < lines.size() && !lines[i].startsWith(u'['); ++i) {
            if (lines[i].startsWith(QStringLiteral("session_completed")) ||
                lines[i].startsWith(QStringLiteral("session_onpage")) || lines[i].startsWith(QStringLiteral("session_history")))
                dot << lines[i];
        }
        return dot;
    }

    TKvRuntimeMsgSection* welcome = nullptr;
    TKvRuntimeDataSection* data = nullptr;
    TKvRuntimeSummarySection* summary = nullptr;
    TKvRuntimeReportBuilderSection* report = nullptr;
};

TEST_F(RuntimeWalk, PagesFollowEachOtherAndQuestionsWaitForTheirAnswers)
{
    // Before MoveHome there is no current page, so there is nothing to move back to.
    EXPECT_FALSE(module->CanMovePrev());
    ASSERT_TRUE(module->MoveHome());
    EXPECT_EQ(Here(), QStringLiteral("0_0"));
    EXPECT_TRUE(module->CanMoveNext());
    EXPECT_FALSE(module->CanMovePrev());
    ASSERT_TRUE(module->MoveNext());
    EXPECT_EQ(Here(), QStringLiteral("0_2")) << "an item that shows nothing is passed over";
    ASSERT_TRUE(module->MoveNext());
    EXPECT_EQ(Here(), QStringLiteral("1_0"));
    EXPECT_EQ(module->cItem(), Item(sample.score));
    // Moving on from a question is blocked until it has an answer.
    EXPECT_FALSE(module->CanMoveNext()) << "the question is not answered";
    ASSERT_TRUE(Item(sample.score)->TryValue(QStringLiteral("75")));
    EXPECT_TRUE(module->CanMoveNext()) << "the answer is seen without the session tracking data";
    ASSERT_TRUE(module->MoveNext());
    EXPECT_EQ(module->cItem(), Item(sample.smoker));
    // A skipped question counts as dealt with, so MoveNext may leave it.
    Item(sample.smoker)->Skip();
    ASSERT_TRUE(module->MoveNext());
    EXPECT_EQ(Here(), QStringLiteral("2_")) << "a skipped question is not asked again";
    EXPECT_TRUE(module->CanMoveNext());
    ASSERT_TRUE(module->MoveNext());
    EXPECT_EQ(Here(), QStringLiteral("3_"));
    EXPECT_FALSE(module->CanMoveNext()) << "the last page";
    // The six entries are 0_0, 0_2, the two questions, the summary and the report.
    EXPECT_EQ(module->History().Count(), 6);

    // Back to the question, then forward again: each page is kept once.
    ASSERT_TRUE(module->MovePrev());
    // Each MovePrev drops the page it leaves from the history, so after two steps back four
    // entries remain.
    EXPECT_EQ(module->cSection(), summary);
    ASSERT_TRUE(module->MovePrev());
    EXPECT_EQ(module->cItem(), Item(sample.smoker));
    EXPECT_EQ(module->History().Count(), 4);
    // Jumping to a question already in the history moves its entry to the end instead of adding a
    // second one.
    ASSERT_TRUE(module->MoveToTopic(sample.score));
    EXPECT_EQ(module->History().Count(), 4);
    EXPECT_EQ(module->History()[3], Item(sample.score)) << "a page visited again moves to the end";

    // Beyond the last page there is none.
    module->MakeCurrent(report);
    // Past the last page MoveNext fails and leaves no current section; MoveHome then starts again
    // with a history of one.
    EXPECT_FALSE(module->MoveNext());
    EXPECT_EQ(module->cSection(), nullptr);
    ASSERT_TRUE(module->MoveHome());
    EXPECT_EQ(module->History().Count(), 1);
}

TEST_F(RuntimeWalk, AQuestionWhoseVariableLeavesTheKnowledgeBaseGivesWayToTheNextPage)
{
    // A session is created so that each move writes the session file, which SessionDot reads
    // below.
    module->CreateSession();
    ASSERT_TRUE(module->MoveHome());
    ASSERT_TRUE(module->MoveNext());
    ASSERT_TRUE(module->MoveNext());
    ASSERT_EQ(module->cItem(), Item(sample.score));
    TKvRuntimeDataItem* const smoker = Item(sample.smoker);

    // The current question's topic is removed. HandleKbChanges returns true because the page had
    // to change, and the position text stays 1_0 because smoker now sits at index 0 of the data
    // section.
    ASSERT_TRUE(sample.kb->RemoveTopic(sample.score));
    EXPECT_TRUE(module->HandleKbChanges(true));
    EXPECT_EQ(Here(), QStringLiteral("1_0"));
    EXPECT_EQ(module->cItem(), smoker) << "the next question";
    EXPECT_FALSE(module->CanMoveNext()) << "which waits for its answer";
    // The session file already holds the new position and a history of three pages.
    EXPECT_EQ(SessionDot(), QStringList({"session_completed=0", "session_onpage=1_0", "session_history_count=3",
                                         "session_history_0=0_0", "session_history_1=0_2", "session_history_2=1_0"}));
    ASSERT_TRUE(module->CanMovePrev());
    ASSERT_TRUE(module->MovePrev());
    EXPECT_EQ(Here(), QStringLiteral("0_2"));

    // The last question goes while it is asked: the summary follows.
    ASSERT_TRUE(module->MoveNext());
    ASSERT_EQ(module->cItem(), smoker);
    ASSERT_TRUE(sample.kb->RemoveTopic(sample.smoker));
    EXPECT_TRUE(module->HandleKbChanges(true));
    EXPECT_EQ(Here(), QStringLiteral("2_"));
    EXPECT_TRUE(module->CanMoveNext());
    EXPECT_TRUE(module->CanMovePrev());

    // A page that stays is kept.
    EXPECT_FALSE(module->HandleKbChanges(true));
    // HandleKbChanges returns false when the current page still exists, and the position is
    // unchanged.
    EXPECT_EQ(Here(), QStringLiteral("2_"));
}

TEST_F(RuntimeWalk, AQuestionLeftAtTheEndOfThePagesGoesHome)
{
    // Both later pages now depend on session variables that are unset, so once the last question
    // is gone no page follows the questions and the walk goes home with a fresh history.
    summary->propEnableVariable().SetValue(QStringLiteral("with_summary"));
    report->propEnableVariable().SetValue(QStringLiteral("with_report"));
    ASSERT_TRUE(module->MoveToTopic(sample.smoker));
    Answer(sample.score, 50);
    Item(sample.score)->SetAccepted(true);
    ASSERT_TRUE(sample.kb->RemoveTopic(sample.smoker));
    EXPECT_TRUE(module->HandleKbChanges(true));
    EXPECT_EQ(Here(), QStringLiteral("0_0")) << "no page after the questions";
    EXPECT_EQ(module->History().Count(), 1);
}

TEST_F(RuntimeWalk, PlanningPassesOverPagesSwitchedOffAndTheSummaryShown)
{
    // The summary's enable variable is unset. Whether it is off or simply the page being shown,
    // planning from it goes to the report.
    summary->propEnableVariable().SetValue(QStringLiteral("with_summary"));
    module->MakeCurrent(summary);
    module->PlanFuture();
    EXPECT_EQ(module->PlannedSection(), report) << "the summary shown is passed over";
    module->MakeCurrent(Item(sample.smoker));
    // With score hidden and smoker accepted, no question is left, so planning from the data page
    // has to choose among the later pages.
    Item(sample.score)->propHidden().SetAsBoolean(true);
    Answer(sample.smoker, QStringLiteral("no"));
    Item(sample.smoker)->SetAccepted(true);
    module->PlanFuture();
    EXPECT_EQ(module->PlannedSection(), report) << "the switched-off summary is passed over";
    // Setting section_enable_variable to WITH_SUMMARY, in upper case, switches on the summary
    // whose enable value is with_summary, and planning now stops there.
    module->SetSessionVariableAsString(QStringLiteral("section_enable_variable"), QStringLiteral("WITH_SUMMARY"));
    module->PlanFuture();
    EXPECT_EQ(module->PlannedSection(), summary);
}

TEST_F(RuntimeWalk, TheSessionFileKeepsThePositionFromTheSecondPageOn)
{
    module->CreateSession();
    ASSERT_TRUE(module->MoveHome());
    // The first page writes nothing; the file first appears after the move to the second page.
    EXPECT_FALSE(QFile::exists(module->SessionFilename())) << "the first page writes nothing";
    ASSERT_TRUE(module->MoveNext());
    EXPECT_EQ(SessionDot(), QStringList({"session_completed=0", "session_onpage=0_2", "session_history_count=2",
                                         "session_history_0=0_0", "session_history_1=0_2"}));
    ASSERT_TRUE(module->MoveNext());
    // Both questions are answered and accepted so that MoveNext can pass through the data section
    // to the summary and then the report. Completion reads 1 once the last page is reached.
    ASSERT_TRUE(Item(sample.score)->TryValue(QStringLiteral("20")));
    Answer(sample.smoker, QStringLiteral("yes"));
    Item(sample.smoker)->SetAccepted(true);
    ASSERT_TRUE(module->MoveNext());
    ASSERT_TRUE(module->MoveNext());
    EXPECT_EQ(SessionDot(), QStringList({"session_completed=1", "session_onpage=3_", "session_history_count=5",
                                         "session_history_0=0_0", "session_history_1=0_2", "session_history_2=1_0",
                                         "session_history_3=2_", "session_history_4=3_"}));

    // A module that reads the file continues there.
    TKvRuntimeModule again(sample.kb.get());
    // A second module builds the same message, summary and report pages by hand;
    // UpdateDataSections adds the data section. The project GUID is copied before CreateSession
    // and RestoreSession.
    auto* copy = new TKvRuntimeMsgSection(&again);
    again.SetSection(0, copy);
    for (int i = 0; i < 3; ++i)
        copy->SetItem(i, new TKvRuntimeMessageItem(copy));
    auto* copySummary = new TKvRuntimeSummarySection(&again);
    again.SetSection(1, copySummary);
    copySummary->SetItem(0, new TKvRuntimeSummaryItem(copySummary, sample.outcome));
    auto* copyReport = new TKvRuntimeReportBuilderSection(&again);
    again.SetSection(3, copyReport);
    copyReport->SetItem(0, new TKvRuntimeReportItem(copyReport, sample.health));
    again.UpdateDataSections();
    again.propProjectGuid().SetValue(module->propProjectGuid().Value());
    again.CreateSession();
    again.RestoreSession();
    // The restored module is on the report, with the full history of five, and can step back to
    // the summary.
    EXPECT_EQ(again.cSection(), copyReport);
    EXPECT_EQ(again.History().Count(), 5);
    ASSERT_TRUE(again.MovePrev());
    EXPECT_EQ(again.cSection(), copySummary);
}

}  // namespace

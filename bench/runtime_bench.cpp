// Runtime modules generated around knowledge bases of the tree shape: a
// message section, a data section, a summary section of value classes of
// every goal and a report section of a group of the goals, with one data
// item per simple variable and page templates that use the page functions
// (the list of every question, the goals, the question's input and menu).
// Three figures per size, each beside a floor measured in the same run:
//   load-module tree <topics> <ms> ms floor <ms> ratio <r>
//     reading the module file, including making its session file, not
//     freeing the module; floor: inflating the same file with zlib;
//   plan-question tree <topics> <ms> ms floor <ms> ratio <r>
//     from an answer to the next page planned, the most influential
//     question first; floor: the same answer and evaluating the goals the
//     questions serve, which any planning needs;
//   question-page tree <topics> <ms> ms floor <ms> ratio <r>
//     building the next question's page; floor: one pass over the page's
//     characters (HTML-encoding them).
// The figures are medians of repeated runs or answers.
//
// Usage: quenlar_runtime_bench [TOPICS...]    (default: 10000)

#include "bench/BenchTools.h"
#include "bench/KbGenerator.h"
#include "engine/core/DGoalNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStringUtils.h"
#include "runtime/TKvRuntimeModule.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

int topicCount(const DKnowledgeBase& aKB)
{
    return aKB.VarCount() + aKB.CalcCount() + aKB.GoalCount() + aKB.GroupCount();
}

// Writes the module file for a knowledge base of about aTopics topics and
// returns its topic count.
int writeModule(const QString& aFileName, qint64 aTopics)
{
    // About 3.4 nodes per topic in the tree shape.
    TGeneratedKb generated = GenerateKb(TKbShape::tree, aTopics * 34 / 10);
    DKnowledgeBase& kb = *generated.kb;
    TKvRuntimeModule module(&kb);
    auto* welcome = new TKvRuntimeMsgSection(&module);
    module.SetSection(0, welcome);
    welcome->SetItem(0, new TKvRuntimeMessageItem(welcome));
    DBossNodeList goals(false);
    for (int i = 0; i < kb.GoalCount(); ++i) {
        module.SetSection(module.SectionCount(), new TKvRuntimeSummarySection(&module, kb.GetGoal(i), 3));
        goals.Add(kb.GetGoal(i));
    }
    DGoalGroupNode* group = kb.CreateGroup(QStringLiteral("all goals"), goals, true, false);
    module.SetSection(module.SectionCount(), new TKvRuntimeReportBuilderSection(&module, group));
    const auto tag = [&module](const char* aName, const char* aText) {
        module.textTags().SetDefaultTag(QString::fromLatin1(aName), QString::fromLatin1(aText), QString());
    };
    tag("XHTML_PAGE_DATA",
        "<html><head><style><$css_dynamic /></style></head><body><table><$kb_menu /></table>"
        "<table class=\"nav\"><$list_data /></table><form><h1><$current_topic_name /></h1>"
        "<p><$current_topic_hint /></p><$current_topic_input /><$current_topic_input_ignore />"
        "<input type=\"hidden\" name=\"skip_cmd\" value=\"GotoNextPage()\"></form>"
        "<table><$current_topic_menu /></table><table><$list_goals /></table></body></html>");
    tag("CSS_INLINE_STATUS_IGNORED", "class=\"ignored\"");
    tag("CSS_INLINE_STATUS_HASDATA", "class=\"hasdata\"");
    tag("CSS_INLINE_STATUS_SKIPPED", "class=\"skipped\"");
    tag("CSS_INLINE_STATUS_NODATA", "class=\"nodata\"");
    module.propDataSortMethod().SetAsInteger(1);
    module.SaveToFile(aFileName);
    return topicCount(kb);
}

QByteArray readFile(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr int kAnswers = 40;

// Answers the question shown, on either side of the arguments' threshold.
void answer(TKvRuntimeModule& aModule, int aTurn)
{
    if (auto* question = dynamic_cast<TKvRuntimeDataItem*>(aModule.cItem()))
        question->TryValue(aTurn % 3 ? QStringLiteral("10") : QStringLiteral("90"));
}

void measurePages(const QString& aFileName, int aTopics)
{
    TKvRuntimeModule module(aFileName);
    module.MoveHome();
    module.MoveNext();
    std::vector<double> plans;
    std::vector<double> pages;
    std::vector<double> planFloors;
    std::vector<double> pageFloors;
    std::vector<TKvRuntimeDataItem*> answered;
    for (int turn = 0; turn < kAnswers && dynamic_cast<TKvRuntimeDataItem*>(module.cItem()); ++turn) {
        answered.push_back(static_cast<TKvRuntimeDataItem*>(module.cItem()));
        QElapsedTimer timer;
        timer.start();
        answer(module, turn);
        module.PlanFuture();
        plans.push_back(ElapsedMs(timer));

        module.MoveNext();
        timer.start();
        const QString page = module.CurrentPage();
        pages.push_back(ElapsedMs(timer));
        timer.start();
        benchmark::DoNotOptimize(TZorvStringUtils::HtmlEncode(page, false));
        pageFloors.push_back(ElapsedMs(timer));
    }
    std::vector<DBossNode*> goals;
    for (int i = 0; i < module.itsKB()->GoalCount(); ++i)
        goals.push_back(module.itsKB()->GetGoal(i));
    for (std::size_t turn = 0; turn < answered.size(); ++turn) {
        QElapsedTimer timer;
        timer.start();
        answered[turn]->TryValue(turn % 3 ? QStringLiteral("90") : QStringLiteral("10"));
        for (DBossNode* goal : goals)
            benchmark::DoNotOptimize(goal->Evaluate());
        planFloors.push_back(ElapsedMs(timer));
    }
    PrintMsFigure(QStringLiteral("plan-question"), QStringLiteral("tree"), aTopics, Median(plans), Median(planFloors));
    PrintMsFigure(QStringLiteral("question-page"), QStringLiteral("tree"), aTopics, Median(pages), Median(pageFloors));
}

void measure(qint64 aTopics, const QString& aFolder)
{
    const QString fileName = aFolder + QStringLiteral("/generated.kvr");
    const int topics = writeModule(fileName, aTopics);
    const int repeats = aTopics <= 10000 ? 11 : 5;

    std::vector<double> loads;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto module = std::make_unique<TKvRuntimeModule>(fileName);
        loads.push_back(ElapsedMs(timer));
    }

    // A buffer that holds the inflated content, found by growing it.
    const QByteArray compressed = readFile(fileName);
    QByteArray content(compressed.size() * 4, Qt::Uninitialized);
    for (uLongf size = static_cast<uLongf>(content.size());
         uncompress(reinterpret_cast<Bytef*>(content.data()), &size,
                    reinterpret_cast<const Bytef*>(compressed.constData()),
                    static_cast<uLong>(compressed.size())) == Z_BUF_ERROR;
         size = static_cast<uLongf>(content.size()))
        content.resize(content.size() * 2);
    std::vector<double> floors;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = readFile(fileName);
        uLongf size = static_cast<uLongf>(content.size());
        uncompress(reinterpret_cast<Bytef*>(content.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
                   static_cast<uLong>(bytes.size()));
        floors.push_back(ElapsedMs(timer));
    }

    PrintMsFigure(QStringLiteral("load-module"), QStringLiteral("tree"), topics, Median(loads), Median(floors));
    measurePages(fileName, topics);
}

}  // namespace

int main(int argc, char** argv)
{
    const QList<qint64> sizes = BenchSizes(argc, argv, 10000);
    QTemporaryDir home;
    UseHomeOfTheRun(home);
    DSession::Init();
    TKvRuntimeModule::RegisterWithSession();
    for (const qint64 size : sizes)
        measure(size, home.path());
    DSession::Finish();
    return 0;
}

// The time from setting an answer to having the next question chosen, the
// question page's HTML built and the impact of every question known for the
// navigation list beside it, with the user settings the window dates on the
// way (the answer's ".last_modification", the next question's
// ".last_review"), on the demo content and on contents generated around
// knowledge bases of the three benchmark shapes, beside a floor measured in
// the same run: setting the same answers and evaluating the analysis's
// result topics, which any way of choosing the next question needs. The user
// database lies on a disk whose every sync takes kSyncMs; the window's
// delayed write of the answers follows each answer, outside the time taken,
// and the dates in the file are older than a click's own before it, as for
// a user who answers seconds apart.
// One line per content:
//   answer-to-question <shape> <topics> <ms> ms floor <evaluate ms> ratio <r>
// Both figures are medians over the answers of one run through the questions.
// Then the time the analysis takes to clear its data, beside one evaluation
// of every topic of the knowledge base after it (everything above the data
// topics is dirty then):
//   clear-data <shape> <topics> <ms> ms floor <evaluate ms> ratio <r>
// both medians over a few rounds of answering and clearing. Then what the
// window's save of the answers costs, which waits for the next question's
// page to be up (the session data of every topic and the ignore list,
// written to the user database in one transaction), beside writing the same
// texts alone (under other ids, so that the disk is written to):
//   session-save <shape> <topics> <ms> ms floor <write ms> ratio <r>
//
// Usage: quenlar_app_bench [--smoke] [TOPICS...]    (default: 10000)
//   --smoke: 200 topics and a sync of 1 ms (the test script's run under the
//   sanitizers, which would otherwise wait minutes for the disk).

#include "app/uKVEng_Analysis.h"
#include "app/uKVEng_App.h"
#include "bench/BenchTools.h"
#include "bench/GeneratedContent.h"
#include "bench/KbGenerator.h"
#include "bench/SlowSyncVfs.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvMathUtils.h"

#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <utility>
#include <vector>

namespace {

constexpr int kAnswers = 40;
constexpr int kClearings = 3;
constexpr int kSaves = 10;
// A slow disk's sync, which no click may wait for.
constexpr int kSyncMs = 50;
const char* const kSmokeOption = "--smoke";
constexpr int kSmokeTopics = 200;
constexpr int kSmokeSyncMs = 1;
// A date in the fixed format of user settings, before any click of the run.
const QString kOlderDate = QStringLiteral("2000.01.01 00.00.00");

// A click on the first choice where there are choices, else a number on
// either side of the arguments' threshold.
void answer(DSimpleVarNode* aTopic, int aTurn)
{
    if (aTopic->ChoicesCount() > 0) {
        aTopic->SetPersistentValue(aTopic->GetChoice(aTurn % aTopic->ChoicesCount()));
        return;
    }
    const DChoiceItem item(aTurn % 3 ? 10.0 : 90.0, QString(), QString(), KV_ArgumentOperators::EQ);
    aTopic->SetValue(&item);
}

int topicCount(DKnowledgeBase& aKB)
{
    return aKB.VarCount() + aKB.CalcCount() + aKB.GoalCount() + aKB.GroupCount();
}

void evaluateResults(const DKalvorinAnalysis& anAnalysis)
{
    for (DBossNode* result : anAnalysis.Topics())
        benchmark::DoNotOptimize(result->Evaluate());
}

// Each save follows an answer, as in the window.
void measureSessionSave(const QString& aShape, DKalvorinApp& anApp, const std::vector<DSimpleVarNode*>& anAnswered)
{
    std::vector<double> saves;
    std::vector<double> writes;
    for (int turn = 0; turn < kSaves; ++turn) {
        answer(anAnswered[static_cast<std::size_t>(turn) % anAnswered.size()], turn);
        QElapsedTimer timer;
        timer.start();
        anApp.KeepAnswers();
        anApp.WriteUserSettings();
        saves.push_back(ElapsedMs(timer));
        const QList<std::pair<QString, QString>> texts{
            {QStringLiteral("bench.data"), anApp.GetUserSetting(QStringLiteral("session.restore.data"))},
            {QStringLiteral("bench.ignored"), anApp.GetUserSetting(QStringLiteral("session.restore.ignored"))}};
        timer.start();
        anApp.SetUserSettings(texts);
        writes.push_back(ElapsedMs(timer));
    }
    PrintMsFigure(QStringLiteral("session-save"), aShape, topicCount(*anApp.GetKnowledgeBase()), Median(saves),
                  Median(writes));
}

void measure(const QString& aShape, DKalvorinApp& anApp, const QString& anAnalysis)
{
    DKalvorinAnalysis* analysis = anApp.RunAnalysis(anAnalysis);
    const QString modified = anAnalysis + QStringLiteral(".last_modification");
    const QString reviewed = anAnalysis + QStringLiteral(".last_review");
    std::vector<double> times;
    std::vector<double> floors;
    std::vector<DSimpleVarNode*> answered;
    DSimpleVarNode* current = analysis->GetNextTopic();
    for (int turn = 0; turn < kAnswers; ++turn) {
        if (!current) {
            analysis->ClearData();
            analysis->SetCurrentDataTopic(nullptr);
            current = analysis->GetNextTopic();
        }
        anApp.SetUserSettings({{modified, kOlderDate}, {reviewed, kOlderDate}});
        QElapsedTimer timer;
        timer.start();
        answer(current, turn);
        anApp.StampUserSetting(modified);
        DSimpleVarNode* next = analysis->GetNextTopic();
        analysis->SetCurrentDataTopic(next);
        anApp.StampUserSetting(reviewed);
        benchmark::DoNotOptimize(analysis->QuestionPageHtml(false));
        // The navigation list beside the page shows every question's state.
        for (DSimpleVarNode* topic : analysis->DataTopics())
            benchmark::DoNotOptimize(analysis->DataImpact(topic));
        times.push_back(ElapsedMs(timer));
        anApp.KeepAnswers();
        anApp.WriteUserSettings();
        answered.push_back(current);
        current = next;
    }
    for (int turn = 0; turn < kAnswers; ++turn) {
        QElapsedTimer timer;
        timer.start();
        answer(answered[static_cast<std::size_t>(turn)], turn + 1);
        evaluateResults(*analysis);
        floors.push_back(ElapsedMs(timer));
    }
    PrintMsFigure(QStringLiteral("answer-to-question"), aShape, topicCount(*anApp.GetKnowledgeBase()), Median(times),
                  Median(floors));

    std::vector<double> clearings;
    std::vector<double> evaluations;
    for (int round = 0; round < kClearings; ++round) {
        for (int turn = 0; turn < kAnswers; ++turn)
            answer(answered[static_cast<std::size_t>(turn)], turn + round);
        evaluateResults(*analysis);
        QElapsedTimer timer;
        timer.start();
        analysis->ClearData();
        clearings.push_back(ElapsedMs(timer));
        timer.start();
        anApp.GetKnowledgeBase()->EvaluateAll();
        evaluations.push_back(ElapsedMs(timer));
    }
    PrintMsFigure(QStringLiteral("clear-data"), aShape, topicCount(*anApp.GetKnowledgeBase()), Median(clearings),
                  Median(evaluations));
    measureSessionSave(aShape, anApp, answered);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && qstrcmp(argv[1], kSmokeOption) == 0;
    const QList<qint64> sizes = smoke ? QList<qint64>{kSmokeTopics} : BenchSizes(argc, argv, 10000);
    QTemporaryDir home;
    UseHomeOfTheRun(home);
    UseSlowSyncVfs(smoke ? kSmokeSyncMs : kSyncMs);
    TFormatSettings::InitUser();
    DSession::Init();
    {
        DKalvorinApp demo(QStringLiteral(QUENLAR_DEMO_CONTENT));
        measure(QStringLiteral("demo"), demo, QStringLiteral("analysis.energy"));
    }
    for (const qint64 size : sizes) {
        for (const TKbShape shape : {TKbShape::tree, TKbShape::diamond, TKbShape::proxy}) {
            const QString file = home.filePath(QStringLiteral("kvapp-%1.dat").arg(ShapeName(shape)));
            WriteGeneratedContent(file, shape, size, 0);
            DKalvorinApp app(file);
            measure(ShapeName(shape), app, QStringLiteral("analysis.bench"));
        }
    }
    DSession::Finish();
    return 0;
}

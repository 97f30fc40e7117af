// The time to load a runtime-module file, on modules generated around
// knowledge bases of the tree shape: a message section, a data section, a
// summary section of value classes of every goal and a report section of a
// group of the goals, with one data item per simple variable. Beside it, a
// floor measured in the same run: inflating the same file with zlib. One
// line per size:
//   load-module tree <topics> <ms> ms floor <ms> ratio <r>
// Both figures are medians of repeated runs; the load includes making the
// module's session file, not freeing the module.
//
// Usage: quenlar_runtime_bench [TOPICS...]    (default: 10000)

#include "bench/BenchTools.h"
#include "bench/KbGenerator.h"
#include "engine/core/DGoalNode.h"
#include "engine/uKVEng_Session.h"
#include "runtime/TKvRuntimeModule.h"

#include <QTemporaryDir>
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
    module.SaveToFile(aFileName);
    return topicCount(kb);
}

QByteArray readFile(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

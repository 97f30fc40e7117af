// Speed and memory of the knowledge-base hot paths on generated knowledge
// bases, each figure beside a floor measured in the same run. One line per
// figure, shape and size:
//   <figure> <shape> <nodes> <value> <unit> floor <value> ratio <value>
// and for the rule base (RuleBase.h), at each size up to 100000 rules, the
// cost per rule of one changed input and of every input changed, each beside
// the same rule base in fuzzylite (FuzzyliteRuleBase.h, checked to agree
// before anything is timed), and of building and of freeing it:
//   <figure> rules <rules> <value> ns/rule fuzzylite <value> ratio <value>
//   <figure> rules <rules> <value> ns/rule
//
// Usage: quenlar_kb_bench [--rules|--shapes] [SIZE...]
//                                         (default: 1000 10000 100000 1000000;
//                                          --rules: the rule base alone,
//                                          --shapes: the generated shapes alone)
//        quenlar_kb_bench --memory FILE NODES   (the memory child, below)

#include "bench/BenchTools.h"
#include "bench/FlatNetwork.h"
#include "bench/FuzzyliteRuleBase.h"
#include "bench/KbGenerator.h"
#include "bench/RuleBase.h"
#include "engine/core/DBossNode.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvMathUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

namespace {

constexpr qint64 kMostRules = 100000;

QString number(double aValue, int aDigits)
{
    return TZorvMathUtils::FloatToStrF(aValue, TFloatFormat::ffFixed, 15, aDigits, TZorvMathUtils::fDotFormatSettings());
}

void print(const char* aFigure, TKbShape aShape, qint64 aNodes, double aValue, const char* aUnit, double aFloor)
{
    const double ratio = aFloor > 0 ? aValue / aFloor : aValue;
    const QString line = QStringLiteral("%1 %2 %3 %4 %5 floor %6 ratio %7\n")
                             .arg(QString::fromLatin1(aFigure), ShapeName(aShape))
                             .arg(aNodes)
                             .arg(number(aValue, 4), QString::fromLatin1(aUnit), number(aFloor, 4), number(ratio, 4));
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The best of aRepeats runs of anAction, in milliseconds; aPrepare runs
// before each, untimed.
template <typename Prepare, typename Action>
double bestOf(int aRepeats, Prepare aPrepare, Action anAction)
{
    double best = -1;
    for (int i = 0; i < aRepeats; ++i) {
        aPrepare();
        QElapsedTimer timer;
        timer.start();
        anAction();
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    return best;
}

template <typename Action>
double bestOf(int aRepeats, Action anAction)
{
    return bestOf(aRepeats, [] {}, anAction);
}

std::unique_ptr<DKnowledgeBase> load(const QByteArray& aCompressed)
{
    return DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(aCompressed));
}

void evaluateGoals(DKnowledgeBase& aKB)
{
    for (int i = 0; i < aKB.GoalCount(); ++i)
        benchmark::DoNotOptimize(aKB.GetGoal(i)->Evaluate());
}

// A folder in memory where there is one, so that the save figure measures
// the engine and the compressor rather than the disk.
QString scratchFolder()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

QByteArray readFile(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TStreams {
    QByteArray plain;
    QByteArray compressed;
};

TStreams saveFigures(TKbShape aShape, qint64 aNodes, DKnowledgeBase& aKB, const QString& aFile, int aRepeats)
{
    TStreams streams;
    TMemoryStream plain;
    aKB.WriteBin(plain);
    streams.plain = plain.Data();
    const double save = bestOf(aRepeats, [&] {
        TZorvFileSaveStream stream(aFile, false);
        aKB.WriteBin(stream);
        stream.Finish();
    });
    streams.compressed = readFile(aFile);
    QByteArray deflated(static_cast<qsizetype>(compressBound(streams.plain.size())), Qt::Uninitialized);
    const double floor = bestOf(aRepeats, [&] {
        uLongf size = deflated.size();
        compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                  reinterpret_cast<const Bytef*>(streams.plain.constData()), streams.plain.size(), 9);
    });
    print("save", aShape, aNodes, save, "ms", floor);
    return streams;
}

double loadFigure(TKbShape aShape, qint64 aNodes, const TStreams& aStreams, int aRepeats)
{
    std::unique_ptr<DKnowledgeBase> kb;
    const double loading = bestOf(aRepeats, [&] { kb.reset(); }, [&] { kb = load(aStreams.compressed); });
    QByteArray inflated(aStreams.plain.size(), Qt::Uninitialized);
    const double floor = bestOf(aRepeats, [&] {
        uLongf size = inflated.size();
        uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                   reinterpret_cast<const Bytef*>(aStreams.compressed.constData()), aStreams.compressed.size());
    });
    print("load", aShape, aNodes, loading, "ms", floor);
    return loading;
}

// Evaluation from fully dirty (a freshly read knowledge base), then one
// answer, then the impact ranking and the next question of the first goal.
void evaluationFigures(TKbShape aShape, qint64 aNodes, const TStreams& aStreams, int aRepeats)
{
    std::unique_ptr<DKnowledgeBase> kb;
    const double evaluation = bestOf(
        aRepeats,
        [&] {
            kb.reset();
            kb = load(aStreams.compressed);
            AnswerMostVariables(*kb);
        },
        [&] { evaluateGoals(*kb); });
    TFlatNetwork flat(*kb);
    const double floor = bestOf(aRepeats, [&] { benchmark::DoNotOptimize(flat.Evaluate()); });
    print("evaluate", aShape, aNodes, evaluation, "ms", floor);

    DSimpleVarNode* answered = kb->GetVar(0);
    int turn = 0;
    const double answer = bestOf(aRepeats, [&] {
        const DChoiceItem item(turn++ % 2 ? 10.0 : 90.0, QString(), QString(), KV_ArgumentOperators::EQ);
        answered->SetValue(&item);
        evaluateGoals(*kb);
    });
    print("answer", aShape, aNodes, answer, "ms", evaluation);

    DBossNode* goal = kb->GetNamedObject(QStringLiteral("goal 0 0"));
    DBossNodeList ranked(false);
    const double impact = bestOf(aRepeats, [&] {
        goal->CollectAntecedentImpact(ranked);
        benchmark::DoNotOptimize(goal->NextQuestion(nullptr, false));
    });
    print("impact", aShape, aNodes, impact, "ms", evaluation);
}

// Peak resident bytes per node of a child that reads the knowledge base.
void memoryFigure(TKbShape aShape, qint64 aNodes, const QString& aFile)
{
    QProcess child;
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--memory"), aFile, QString::number(aNodes)});
    child.waitForFinished(-1);
    double perNode = 0;
    TZorvMathUtils::TextToFloat(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), perNode,
                                TZorvMathUtils::fDotFormatSettings());
    print("memory", aShape, aNodes, perNode, "bytes/node", 0);
}

int memoryChild(const QString& aFile, qint64 aNodes)
{
    DSession::Init();
    const qint64 before = ProcessStatusKilobytes("VmRSS:");
    const std::unique_ptr<DKnowledgeBase> kb = DSession::OpenKnowledgeBase(aFile);
    const qint64 peak = ProcessStatusKilobytes("VmHWM:");
    std::printf("%s\n", number(static_cast<double>(peak - before) * 1024 / static_cast<double>(aNodes), 1)
                            .toLatin1()
                            .constData());
    return 0;
}

void printPerRule(const char* aFigure, int aRules, double aMilliseconds, double aPeerMilliseconds = -1)
{
    QString line = QStringLiteral("%1 rules %2 %3 ns/rule")
                       .arg(QString::fromLatin1(aFigure))
                       .arg(aRules)
                       .arg(number(aMilliseconds * 1e6 / aRules, 2));
    if (aPeerMilliseconds > 0) {
        line += QStringLiteral(" fuzzylite %1 ratio %2")
                    .arg(number(aPeerMilliseconds * 1e6 / aRules, 2), number(aMilliseconds / aPeerMilliseconds, 4));
    }
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Both rule bases worked out after the same changes must agree to 12 digits.
void checkAgreement(TRuleBase& aRules, TFuzzyliteRuleBase& aPeer, const char* aWhen)
{
    benchmark::DoNotOptimize(aRules.group->Evaluate());
    aPeer.Process();
    const double difference = aPeer.LargestDifference(aRules);
    if (difference <= 1e-12)
        return;
    std::fprintf(stderr, "The rule base of %zu rules and fuzzylite differ by %g %s.\n", aRules.rules.size(),
                 difference, aWhen);
    std::exit(1);
}

// The rule base after one changed input, after every input changed (each
// followed by the group's evaluation), each beside fuzzylite, and its
// building and freeing. The changes are timed on the first rule base built,
// whose nodes lie in the order they were made, as those of a rule base read
// from a file do.
void ruleFigures(int aRules)
{
    const int repeats = aRules <= 1000 ? 20 : aRules <= 10000 ? 10 : 3;
    TRuleBase rules = BuildRuleBase(aRules);
    {
        TFuzzyliteRuleBase peer(rules);
        checkAgreement(rules, peer, "as built");
        ChangeEveryInput(rules, 1);
        peer.ChangeEveryInput(1);
        checkAgreement(rules, peer, "after every input changed");
        ChangeInput(rules, 0, 2);
        peer.ChangeInput(0, 2);
        checkAgreement(rules, peer, "after one input changed");

        int round = 3;
        const int inputs = static_cast<int>(rules.inputs.size());
        const double one = bestOf(repeats * 10, [&] {
            ChangeInput(rules, round % inputs, round);
            ++round;
            benchmark::DoNotOptimize(rules.group->Evaluate());
        });
        const double peerOne = bestOf(repeats * 10, [&] {
            peer.ChangeInput(round % inputs, round);
            ++round;
            benchmark::DoNotOptimize(peer.Process());
        });
        printPerRule("one-input", aRules, one, peerOne);
        const double all = bestOf(repeats, [&] {
            ChangeEveryInput(rules, round++);
            benchmark::DoNotOptimize(rules.group->Evaluate());
        });
        const double peerAll = bestOf(repeats, [&] {
            peer.ChangeEveryInput(round++);
            benchmark::DoNotOptimize(peer.Process());
        });
        printPerRule("all-inputs", aRules, all, peerAll);
    }

    const double build = bestOf(repeats, [&] { rules = TRuleBase(); }, [&] { rules = BuildRuleBase(aRules); });
    printPerRule("build", aRules, build);
    const double freeing = bestOf(repeats, [&] { rules = BuildRuleBase(aRules); }, [&] { rules.kb.reset(); });
    printPerRule("free", aRules, freeing);
}

void measure(TKbShape aShape, qint64 aSize)
{
    const int repeats = aSize <= 1000 ? 20 : aSize <= 10000 ? 10 : aSize <= 100000 ? 3 : 2;
    TGeneratedKb generated = GenerateKb(aShape, aSize);
    const QString file = scratchFolder() + QStringLiteral("/quenlar-bench-%1.kb").arg(ShapeName(aShape));
    const TStreams streams = saveFigures(aShape, generated.nodes, *generated.kb, file, repeats);
    generated.kb.reset();
    loadFigure(aShape, generated.nodes, streams, repeats);
    evaluationFigures(aShape, generated.nodes, streams, repeats);
    memoryFigure(aShape, generated.nodes, file);
    QFile::remove(file);
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.value(0) == QStringLiteral("--memory")) {
        qint32 nodes = 1;
        TZorvMathUtils::ZorvVal(arguments.value(2), nodes);
        return memoryChild(arguments.value(1), nodes);
    }

    QList<qint64> sizes;
    for (const QString& argument : arguments) {
        qint32 size = 0;
        if (TZorvMathUtils::ZorvVal(argument, size) && size > 0)
            sizes << size;
    }
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000, 1000000};
    const bool shapes = !arguments.contains(QStringLiteral("--rules"));
    const bool rules = !arguments.contains(QStringLiteral("--shapes"));
    DSession::Init();
    for (const qint64 size : sizes) {
        for (const TKbShape shape : {TKbShape::tree, TKbShape::diamond, TKbShape::proxy}) {
            if (shapes)
                measure(shape, size);
        }
        if (rules && size <= kMostRules)
            ruleFigures(static_cast<int>(size));
    }
    DSession::Finish();
    return 0;
}

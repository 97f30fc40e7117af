// Time and peak memory of the readers of outside bytes on the inputs that
// cost them the most per byte. Each case reads its input in a child process
// of its own, which reports the input's size, what was read or the refusal,
// the time, and the peak resident memory above the child's memory once the
// input was made.
//
// Usage: quenlar_reader_bench [CASE SIZE]...   (every case at its two sizes by default)
//        quenlar_reader_bench --smoke         (every case at its small size)
//        quenlar_reader_bench --read CASE SIZE (the child)

#include "bench/BenchTools.h"
#include "bench/ReaderBenchCase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "runtime/TKvRuntimeModule.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

namespace {

QList<TReaderBenchCase> allCases()
{
    QList<TReaderBenchCase> cases;
    cases += RtfReaderCases();
    cases += PictureReaderCases();
    cases += PagesJsonReaderCases();
    cases += StreamReaderCases();
    cases += ScriptReaderCases();
    cases += ContentReaderCases();
    return cases;
}

const TReaderBenchCase* findCase(const QList<TReaderBenchCase>& aCases, const QString& aName)
{
    for (const TReaderBenchCase& c : aCases) {
        if (c.name == aName)
            return &c;
    }
    return nullptr;
}

QString megabytes(qint64 aBytes)
{
    return BenchNumber(double(aBytes) / (1 << 20));
}

int readChild(const TReaderBenchCase& aCase, qint64 aSize)
{
    const QByteArray input = aCase.makeInput(aSize);
    const qint64 rssBefore = ProcessStatusKilobytes("VmRSS:") * 1024;
    QElapsedTimer timer;
    timer.start();
    const QString outcome = aCase.read(input);
    const double seconds = ElapsedMs(timer) / 1000;
    const qint64 peak = ProcessStatusKilobytes("VmHWM:") * 1024 - rssBefore;
    PrintBenchLine(QStringLiteral("%1 %2 %3: input %4 MB\n  %5\n  %6 s, peak %7 MB (resident) above the input, %8 times the input\n")
                       .arg(aCase.name)
                       .arg(aSize)
                       .arg(aCase.sizeMeaning, megabytes(input.size()), outcome.left(200), BenchNumber(seconds),
                            megabytes(peak), BenchNumber(input.isEmpty() ? 0 : double(peak) / double(input.size()))));
    return 0;
}

struct TRun {
    QString name;
    qint64 size = 0;
};

QList<TRun> runsAsked(const QList<TReaderBenchCase>& aCases, const QStringList& aArguments)
{
    QList<TRun> runs;
    const bool smoke = aArguments == QStringList{QStringLiteral("--smoke")};
    if (smoke || aArguments.isEmpty()) {
        for (const TReaderBenchCase& c : aCases) {
            for (const qint64 size : smoke ? QList<qint64>{c.smokeSize} : c.sizes)
                runs.append({c.name, size});
        }
        return runs;
    }
    for (qsizetype i = 0; i + 1 < aArguments.size(); i += 2)
        runs.append({aArguments[i], aArguments[i + 1].toLongLong()});
    return runs;
}

}  // namespace

const QTemporaryDir& ReaderBenchHome()
{
    static const QTemporaryDir home;
    return home;
}

void StartReaderBenchSession()
{
    UseHomeOfTheRun(ReaderBenchHome());
    TFormatSettings::InitUser();
    DSession::Init();
    TKvRuntimeModule::RegisterWithSession();
}

int main(int argc, char** argv)
{
    // Some readers draw text and pictures; none needs a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QList<TReaderBenchCase> cases = allCases();
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == u"--read") {
        const TReaderBenchCase* c = findCase(cases, arguments[1]);
        return c ? readChild(*c, arguments[2].toLongLong()) : 2;
    }
    for (const TRun& run : runsAsked(cases, arguments)) {
        if (!findCase(cases, run.name)) {
            PrintBenchLine(QStringLiteral("no case %1\n").arg(run.name));
            return 2;
        }
        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedChannels);
        reader.start(application.applicationFilePath(),
                     {QStringLiteral("--read"), run.name, QString::number(run.size)});
        reader.waitForFinished(-1);
        if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
            PrintBenchLine(QStringLiteral("  the reader failed\n"));
            return 1;
        }
    }
    return 0;
}

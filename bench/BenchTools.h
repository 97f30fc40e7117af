#pragma once
// Helpers the benchmarks share: the sizes asked for on the command line, a
// home folder of the run's own, the platform of those that show pages, the
// process's memory, and the figures (medians of timed runs, written with a
// point).

#include "foundation/ZorvMathUtils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// The positive numbers among the arguments; aDefault when there are none.
inline QList<qint64> BenchSizes(int argc, char** argv, qint64 aDefault)
{
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i) {
        qint32 size = 0;
        if (TZorvMathUtils::ZorvVal(QString::fromLocal8Bit(argv[i]), size) && size > 0)
            sizes << size;
    }
    if (sizes.isEmpty())
        sizes = {aDefault};
    return sizes;
}

// Points the user's folders at aHome, so that the user database and the web
// files of the run go there.
inline void UseHomeOfTheRun(const QTemporaryDir& aHome)
{
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qputenv(variable, QFile::encodeName(aHome.path()));
}

// For the benchmarks that show pages: the offscreen platform unless
// QT_QPA_PLATFORM names another, and WebEngine able to run as root in a
// container unless its flags are given. Before the QApplication is made.
inline void UseOffscreenWebEngine()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
}

// A field of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); 0 when
// it cannot be read.
inline qint64 ProcessStatusKilobytes(const char* aField)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(aField))
            return line.mid(qsizetype(qstrlen(aField))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

inline QString BenchNumber(double aValue)
{
    return TZorvMathUtils::FloatToStrF(aValue, TFloatFormat::ffFixed, 15, 4, TZorvMathUtils::fDotFormatSettings());
}

inline double Median(std::vector<double> aTimes)
{
    std::sort(aTimes.begin(), aTimes.end());
    return aTimes.empty() ? 0 : aTimes[aTimes.size() / 2];
}

inline double ElapsedMs(const QElapsedTimer& aTimer)
{
    return static_cast<double>(aTimer.nsecsElapsed()) / 1e6;
}

// One line on the standard output, at once.
inline void PrintBenchLine(const QString& aLine)
{
    std::fputs(aLine.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// One figure in milliseconds beside its floor:
//   <figure> <content> <topics> <ms> ms floor <ms> ratio <r>
inline void PrintMsFigure(const QString& aFigure, const QString& aContent, qint64 aTopics, double aValue, double aFloor)
{
    PrintBenchLine(QStringLiteral("%1 %2 %3 %4 ms floor %5 ratio %6\n")
                       .arg(aFigure, aContent)
                       .arg(aTopics)
                       .arg(BenchNumber(aValue), BenchNumber(aFloor), BenchNumber(aFloor > 0 ? aValue / aFloor : aValue)));
}

// One figure in milliseconds beside the goal it should meet:
//   <figure> <content> <topics> <ms> ms goal <ms> ms
inline void PrintMsGoal(const QString& aFigure, const QString& aContent, qint64 aTopics, double aValue, int aGoalMs)
{
    PrintBenchLine(QStringLiteral("%1 %2 %3 %4 ms goal %5 ms\n")
                       .arg(aFigure, aContent)
                       .arg(aTopics)
                       .arg(BenchNumber(aValue))
                       .arg(aGoalMs));
}

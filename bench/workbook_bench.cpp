// Time and peak memory of reading Excel workbooks (.xlsx) that are large or
// hostile, written on the fly by tests/oracles/xlsx_books.py (nothing large
// is kept in the tree). Each workbook's first worksheet is read in a child
// process of its own, which reports the table it read or the refusal, the
// time, the memory the open table holds and the peak, both above the
// child's memory before it opened the workbook.
//
// Usage: quenlar_workbook_bench [CASE SIZE]...  (the cases below by default)
//        quenlar_workbook_bench --read FILE     (the child)

#include "bench/BenchTools.h"
#include "foundation/ZorvDataSets.h"
#include "foundation/ZorvDbUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <malloc.h>

namespace {

struct TCase {
    QString name;
    QString size;
};

// A 260 MB worksheet that deflates to a few hundred kilobytes; one shared
// string of about 200 MB; five million shared strings of which the sheet
// uses three; an honest sheet of four million values; the largest
// directory and the most cell styles a workbook may have; a worksheet of
// 29 kB that nests four million elements; and one of 200 MB that names its
// elements in twenty million ways.
const QList<TCase> kDefaultCases{{"bomb", "260"},     {"long_text", "137000000"}, {"unused_strings", "4900000"},
                                 {"large", "400000"}, {"parts", "38000"},         {"styles", "5000000"},
                                 {"deep_sheet", "4000000"}, {"many_names", "20000000"}};

qint64 heapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

QString megabytes(qint64 aBytes)
{
    return BenchNumber(double(aBytes) / (1 << 20));
}

int readChild(const QString& aPath)
{
    const qint64 rssBefore = ProcessStatusKilobytes("VmRSS:") * 1024;
    const qint64 heapBefore = heapBytesInUse();
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    std::unique_ptr<TDbConnection> book;
    std::unique_ptr<TDataSet> table;
    try {
        book = TDbConnection::OpenReadOnly(TDbType::dbtExcel, aPath);
        table = book->NewTable(QString());
        table->Open();
        outcome = QStringLiteral("read %1 rows of %2 fields").arg(table->RecordCount()).arg(table->FieldCount());
    } catch (const EDataSetError& e) {
        outcome = QStringLiteral("refused: ") + e.Message().left(200);
    }
    const double seconds = ElapsedMs(timer) / 1000;
    const qint64 held = heapBytesInUse() - heapBefore;
    const qint64 peak = ProcessStatusKilobytes("VmHWM:") * 1024 - rssBefore;
    PrintBenchLine(QStringLiteral("  %1\n  %2 s, table held %3 MB (heap), peak %4 MB (resident) above the start\n")
                       .arg(outcome, BenchNumber(seconds), megabytes(held), megabytes(peak)));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == u"--read")
        return readChild(arguments[1]);

    QList<TCase> cases;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2)
        cases.append({arguments[i], arguments[i + 1]});
    if (cases.isEmpty())
        cases = kDefaultCases;
    QTemporaryDir folder;
    for (const TCase& c : cases) {
        const QString path = folder.filePath(c.name + QStringLiteral(".xlsx"));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.setStandardOutputFile(QProcess::nullDevice());
        writer.start(QStringLiteral("python3"),
                     {QStringLiteral(QUENLAR_ORACLES_DIR "/xlsx_books.py"), c.name, path, c.size});
        if (!writer.waitForFinished(-1) || writer.exitCode() != 0) {
            PrintBenchLine(QStringLiteral("%1 %2: the workbook could not be written\n").arg(c.name, c.size));
            return 1;
        }
        PrintBenchLine(QStringLiteral("%1 %2 (%3 MB file)\n")
                           .arg(c.name, c.size, megabytes(QFileInfo(path).size())));
        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedChannels);
        reader.start(application.applicationFilePath(), {QStringLiteral("--read"), path});
        reader.waitForFinished(-1);
        QFile::remove(path);
        if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
            PrintBenchLine(QStringLiteral("  the reader failed\n"));
            return 1;
        }
    }
    return 0;
}

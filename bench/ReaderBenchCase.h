#pragma once
// One worst case of a reader of outside bytes, for quenlar_reader_bench: an
// input made in memory at a size the command line gives, and the reader
// that reads it. The bench runs each case in a process of its own and sets
// the time and the peak memory of the read beside the input's size.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>

struct TReaderBenchCase {
    QString name;
    // What the size counts, for the report ("copies of the picture", "rows").
    QString sizeMeaning;
    // The two sizes of a full run, the second about twice the first, and
    // the small size of the smoke run in the tests.
    QList<qint64> sizes;
    qint64 smokeSize = 1;
    std::function<QByteArray(qint64 aSize)> makeInput;
    // Reads aInput as the program would; returns what was read, or the
    // reader's refusal ("refused: " and its message).
    std::function<QString(const QByteArray& aInput)> read;
};

// For the cases that read through the engine: a folder of the child's own as
// the user's home (inputs may be written there, and a module that is freed
// writes its session file there), then the user's formats, the engine
// session and the runtime module's opener.
const QTemporaryDir& ReaderBenchHome();
void StartReaderBenchSession();

// The cases of each reader, in files of their own beside the bench.
QList<TReaderBenchCase> RtfReaderCases();
QList<TReaderBenchCase> PictureReaderCases();
QList<TReaderBenchCase> PagesJsonReaderCases();
QList<TReaderBenchCase> StreamReaderCases();
QList<TReaderBenchCase> ScriptReaderCases();
QList<TReaderBenchCase> ContentReaderCases();

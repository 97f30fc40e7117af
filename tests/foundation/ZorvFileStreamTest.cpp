/*
 * Checks TZorvFileSaveStream and TZorvFileLoadStream against Python's zlib, which the
 * zlib_codec.py oracle runs and which answers in hex. The save stream takes writes and counts the
 * uncompressed position. Only on Finish does it put a level-9 zlib file in place, optionally
 * keeping the previous file as a backup. The load stream inflates a file, or an owned stream from
 * its current position, and seeks only by decompressing. It refuses data that would inflate past
 * fixed bounds. The tests cover the format, bad and forged input, and the order of calls that
 * Finish imposes.
 */
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvStream.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& aFileName)
{
    QFile file(aFileName);
    // "missing" is returned for an unreadable file, so a comparison fails instead of matching
    // empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

void writeFile(const QString& aFileName, const QByteArray& aBytes)
{
    QFile file(aFileName);
    // A failed ASSERT ends only this helper, not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(aBytes), aBytes.size());
}

// Bytes that compress, but not to nothing.
QByteArray sampleBytes(int aSize)
{
    QByteArray bytes(aSize, Qt::Uninitialized);
    quint32 state = 12345;
    for (int i = 0; i < aSize; ++i) {
        // A fixed-seed linear congruential step gives the same data on every run. Taking the bits
        // from 16 up, modulo 16, picks among 16 letters starting at 'a', so the data compresses
        // without collapsing.
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>((state >> 16) % 16 + 'a');
    }
    return bytes;
}

void save(const QString& aFileName, const QByteArray& aContent, bool aBackup)
{
    TZorvFileSaveStream stream(aFileName, aBackup);
    stream.WriteBuffer(aContent.constData(), aContent.size());
    // Finish commits the file; without it the target is left as it was, as
    // UnfinishedSaveLeavesTheFileAlone shows.
    stream.Finish();
}

QByteArray pythonZlib(const QStringList& aArguments, const QByteArray& aInput)
{
    const TOracleResult result = RunOracle(QStringLiteral("zlib_codec.py"), aArguments, aInput);
    // A failing script is reported, but the decoded output is still returned and the test goes on.
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The script prints hex, and trimming drops the trailing newline before decoding.
    return QByteArray::fromHex(result.output.trimmed().toLatin1());
}

QByteArray readAll(TStream& aStream)
{
    QByteArray all;
    char buffer[1000];
    // Stops when Read gives 0 or less, so it ends at the end of the data instead of raising.
    for (qint64 got; (got = aStream.Read(buffer, sizeof buffer)) > 0;)
        all.append(buffer, got);
    return all;
}

std::unique_ptr<TZorvFileLoadStream> loadStreamOver(const QByteArray& aBytes)
{
    // The memory stream is handed over, so the load stream owns its source.
    return std::make_unique<TZorvFileLoadStream>(std::make_unique<TMemoryStream>(aBytes));
}

// ---- the compressed format ------------------------------------------------

TEST(ZorvFileStream, SavedFileIsLevel9ZlibThatPythonInflates)
{
    TTempDir dir;
    const QString fn = dir.File("kb.dat");
    const QByteArray content = sampleBytes(300000);
    {
        TZorvFileSaveStream stream(fn, false);
        stream.WriteInt(7);
        stream.WriteString(QStringLiteral("topic"));
        for (qsizetype at = 0; at < content.size(); at += 1000)
            stream.WriteBuffer(content.constData() + at, 1000);
        // The position counts uncompressed bytes: 4 for the int, then 4 for the string's count and
        // 10 for its five characters at two bytes each.
        EXPECT_EQ(stream.Position(), 4 + 14 + content.size());
        stream.Finish();
    }
    const QByteArray saved = fileBytes(fn);
    // The first two bytes must be the zlib header that the test name ties to level 9.
    EXPECT_EQ(saved.left(2), QByteArray::fromHex("78da"));
    const QByteArray inflated = pythonZlib({"inflate"}, saved);
    // The int 7 in little-endian order, then the count 5 and "topic" as UTF-16LE, then the raw
    // content.
    EXPECT_EQ(inflated.left(18), QByteArray::fromHex("07000000" "05000000" "74006f00700069006300"));
    EXPECT_EQ(inflated.mid(18), content);
}

TEST(ZorvFileStream, LoadsWhatPythonCompressed)
{
    TTempDir dir;
    const QByteArray content = sampleBytes(200000);
    // Level 0 is included, so stored, uncompressed blocks must load as well.
    for (const char* level : {"0", "1", "6", "9"}) {
        writeFile(dir.File("in.dat"), pythonZlib({"deflate", level}, content));
        TZorvFileLoadStream stream(dir.File("in.dat"));
        // The load stream does not know the inflated size in advance and reports -1.
        EXPECT_EQ(stream.Size(), -1);
        EXPECT_EQ(readAll(stream), content) << "level " << level;
        EXPECT_EQ(stream.Position(), content.size());
    }
}

TEST(ZorvFileStream, PrimitivesReadThroughTheLoadStream)
{
    TTempDir dir;
    const QString fn = dir.File("records.dat");
    const QString longText = QString::fromLatin1(sampleBytes(100000));
    {
        TZorvFileSaveStream stream(fn, false);
        stream.WriteInt(-2);
        stream.WriteString(longText);
        stream.WriteDouble(2.5);
        stream.Finish();
    }
    TZorvFileLoadStream stream(fn);
    EXPECT_EQ(stream.ReadInt(), -2);
    EXPECT_EQ(stream.ReadString(), longText);
    EXPECT_EQ(stream.ReadDouble(), 2.5);
    // Reading past the last value raises EReadError rather than returning zero.
    EXPECT_THROW(stream.ReadByte(), EReadError);
}

TEST(ZorvFileStream, LoadStreamStartsAtTheGivenPositionAndOwnsTheStream)
{
    struct Watched : TMemoryStream {
        using TMemoryStream::TMemoryStream;
        bool* freed = nullptr;
        // Sets the flag when the load stream frees its source.
        ~Watched() override { *freed = true; }
    };
    bool freed = false;
    auto source = std::make_unique<Watched>(QByteArray("prefix") + pythonZlib({"deflate", "9"}, "hello"));
    source->freed = &freed;
    // Skipping the 6-byte "prefix" shows that the load stream inflates from the source's current
    // position, not from its start.
    source->SetPosition(6);
    {
        TZorvFileLoadStream stream(std::move(source));
        EXPECT_EQ(readAll(stream), QByteArray("hello"));
        // The source lives exactly as long as the load stream and is freed with it.
        EXPECT_FALSE(freed);
    }
    EXPECT_TRUE(freed);
}

TEST(ZorvFileStream, LoadStreamSeeksByDecompressing)
{
    const QByteArray content = sampleBytes(150000);
    auto stream = loadStreamOver(pythonZlib({"deflate", "9"}, content));
    char buffer[10];
    // The forward seek is done by inflating the 100000 bytes before the target.
    stream->SetPosition(100000);
    stream->ReadBuffer(buffer, 10);
    EXPECT_EQ(QByteArray(buffer, 10), content.mid(100000, 10));
    // Rewind returns to 0, and the next reads give the whole content again.
    stream->Rewind();
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(readAll(*stream), content);
}

// ---- bad input ------------------------------------------------------------

TEST(ZorvFileStream, EmptyDataRaisesOnTheFirstRead)
{
    // Deflated empty input and no bytes at all both fail on the first read with EReadError.
    const QByteArray cases[] = {pythonZlib({"deflate", "9"}, QByteArray()), QByteArray()};
    for (const QByteArray& bytes : cases) {
        auto stream = loadStreamOver(bytes);
        EXPECT_THROW(stream->ReadInt(), EReadError) << bytes.toHex().constData();
    }
}

TEST(ZorvFileStream, DataThatIsNotZlibRaisesDecompressionErrors)
{
    QByteArray flipped = pythonZlib({"deflate", "9"}, sampleBytes(5000));
    // The flipped byte lies in the four-byte Adler-32 checksum that ends zlib data, so the data
    // inflates but fails its check.
    flipped[flipped.size() - 2] = static_cast<char>(flipped[flipped.size() - 2] ^ 0x55);
    // Plain text fails the header check. The last case is a header that asks for a preset
    // dictionary, which the load stream does not supply.
    const struct {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {QByteArray("this is plain text, not zlib"), "Decompression error: incorrect header check"},
        {flipped, "Decompression error: incorrect data check"},
        {QByteArray::fromHex("78bb00000001"), "Decompression error: need dictionary"},
    };
    for (const auto& c : cases) {
        auto stream = loadStreamOver(c.bytes);
        try {
            readAll(*stream);
            ADD_FAILURE() << "no error for " << c.bytes.toHex().constData();
        } catch (const EZDecompressionError& e) {
            // The message is zlib's own text after a fixed prefix.
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(ZorvFileStream, TruncatedOrForgedDataRaisesReadErrors)
{
    const QByteArray whole = pythonZlib({"deflate", "9"}, sampleBytes(5000));
    // Half the compressed bytes inflate to fewer than 5000 bytes, so the read runs out and raises
    // EReadError rather than a decompression error.
    auto truncated = loadStreamOver(whole.left(whole.size() / 2));
    QByteArray buffer(5000, Qt::Uninitialized);
    EXPECT_THROW(truncated->ReadBuffer(buffer.data(), buffer.size()), EReadError);

    // A string count of the longest text over a few bytes: read in bounded
    // chunks, until the bytes run out.
    auto forged = loadStreamOver(pythonZlib({"deflate", "9"}, QByteArray::fromHex("0000000241004200")));
    // Read little-endian, the count asks for 32 M characters, which is within the bound. The read
    // therefore goes on until the four bytes after the count run out.
    EXPECT_THROW(forged->ReadString(), EReadError);
}

// A few bytes of deflated data can stand for gigabytes: data a byte longer
// than the bound is read up to its last piece and refused as it passes the
// bound, and a text, or a run of bytes, one unit longer than the longest one
// is refused at its count, before anything is read for it.
TEST(ZorvFileStream, InflatedDataStaysWithinItsBounds)
{
    // The error message puts this bound at 512 MB.
    const qint64 most = TZorvFileLoadStream::kMaxInflatedBytes;
    // Deflated data one byte longer than the bound.
    auto larger = loadStreamOver(pythonZlib({"zeros", QString::number(most + 1)}, {}));
    // 1 << 20 is 1 MB, so this seek to 511 MB stays inside the bound and succeeds.
    const qint64 lastPiece = most - (1 << 20);
    larger->SetPosition(lastPiece);
    EXPECT_EQ(larger->Position(), lastPiece);
    try {
        // Seeking one byte past the bound must raise while inflating.
        larger->SetPosition(most + 1);
        ADD_FAILURE() << "inflated past the bound";
    } catch (const EZDecompressionError& e) {
        EXPECT_EQ(e.Message(), "The compressed data inflates to more than 512 MB, the most it may hold.");
    }

    const QString tooLong = "The compressed data holds a run of more than 64 MB (a text of more than 32 M characters), "
                            "the most one may take.";
    const std::function<void(TStream&)> readText = [](TStream& aStream) { aStream.ReadString(); };
    const std::function<void(TStream&)> readAnsiText = [](TStream& aStream) { aStream.ReadAnsiString(); };
    // The count comes from ReadInt, so ReadTBytes receives the forged count.
    const std::function<void(TStream&)> readBytes = [](TStream& aStream) { aStream.ReadTBytes(aStream.ReadInt()); };
    // Counts are read little-endian. "01000002" is 0x02000001, one character over 32 M. "01000004"
    // is 0x04000001, one byte over 64 MB, the limit for ANSI text and for byte runs.
    const struct {
        const char* count;
        QList<std::function<void(TStream&)>> reads;
    } runs[] = {
        {"01000002", {readText}},
        {"01000004", {readAnsiText, readBytes}},
    };
    const TTempDir dir;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.count);
        const QString file = dir.File(QStringLiteral("forged.dat"));
        // The forged count is followed by only two bytes and is saved through the save stream, so
        // the file is valid zlib and only the count is wrong.
        save(file, QByteArray::fromHex(run.count) + "AB", false);
        const QByteArray bytes = fileBytes(file);
        for (const auto& read : run.reads) {
            auto forged = loadStreamOver(bytes);
            try {
                read(*forged);
                ADD_FAILURE() << "read";
            } catch (const EZDecompressionError& e) {
                EXPECT_EQ(e.Message(), tooLong);
            }
            // Position 4 shows that the count was refused before any of its data was read.
            EXPECT_EQ(forged->Position(), 4) << "nothing read after the count";
        }
    }
}

TEST(ZorvFileStream, MissingFilesRaiseOpenErrors)
{
    TTempDir dir;
    // A missing file fails on construction, and so does a save into a folder that does not exist.
    EXPECT_THROW(TZorvFileLoadStream(dir.File("missing.dat")), EFOpenError);
    EXPECT_THROW(TZorvFileSaveStream(dir.File("no/such/folder/kb.dat"), true), EFOpenError);
}

// ---- saving safely ---------------------------------------------------------

TEST(ZorvFileStream, BackupNames)
{
    const struct {
        const char* fn;
        const char* backup;
    } cases[] = {
        {"/d/data.abc", "/d/data.~abc"},
        {"/d/data", "/d/data.~"},
        {"/d/data.tar.gz", "/d/data.tar.~gz"},
        {"/d.x/data", "/d.x/data.~"},
        {"/d/data.", "/d/data.~"},
        {"/d/.hidden", "/d/.~hidden"},
        {"data.kb", "data.~kb"},
    };
    // The "~" goes right after the last dot of the file name, and a dot in a folder name is
    // ignored. A name without a dot gets ".~". A leading dot counts as the separator, so ".hidden"
    // becomes ".~hidden".
    for (const auto& c : cases)
        EXPECT_EQ(TZorvFileSaveStream::BackupFileName(QString::fromLatin1(c.fn)), QString::fromLatin1(c.backup));
}

TEST(ZorvFileStream, SavingWithBackupKeepsThePreviousContent)
{
    TTempDir dir;
    const QString fn = dir.File("data.abc");
    const QString backup = dir.File("data.~abc");
    // Reads a saved file and inflates it through the oracle.
    const auto content = [&](const QString& aFile) { return pythonZlib({"inflate"}, fileBytes(aFile)); };

    save(fn, "first", true);
    EXPECT_EQ(content(fn), QByteArray("first"));
    // The first save had no earlier file to keep.
    EXPECT_FALSE(QFile::exists(backup)) << "nothing to back up";
    save(fn, "second", true);
    EXPECT_EQ(content(fn), QByteArray("second"));
    EXPECT_EQ(content(backup), QByteArray("first"));
    save(fn, "third", true);
    EXPECT_EQ(content(fn), QByteArray("third"));
    EXPECT_EQ(content(backup), QByteArray("second"));
    save(fn, "fourth", false);
    EXPECT_EQ(content(backup), QByteArray("second")) << "no backup unless asked";
    // After four saves only the file and one backup remain, so no temporary files are left behind.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), (QStringList{"data.abc", "data.~abc"}));
}

TEST(ZorvFileStream, UnfinishedSaveLeavesTheFileAlone)
{
    TTempDir dir;
    const QString fn = dir.File("data.abc");
    writeFile(fn, "old content");
    try {
        TZorvFileSaveStream stream(fn, true);
        stream.WriteString(QStringLiteral("half a record"));
        // The stream is destroyed by the throw without Finish having been called.
        throw EWriteError();
    } catch (const EWriteError&) {
    }
    EXPECT_EQ(fileBytes(fn), QByteArray("old content"));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{"data.abc"}) << "no backup, no temporary file";
}

TEST(ZorvFileStream, FailedBackupRaisesAndKeepsTheFile)
{
    TTempDir dir;
    const QString fn = dir.File("data.abc");
    writeFile(fn, "old content");
    // A non-empty folder under the backup's name keeps the backup from being made.
    ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("data.~abc/occupied")));
    TZorvFileSaveStream stream(fn, true);
    stream.WriteInt(1);
    EXPECT_THROW(stream.Finish(), EWriteError);
    EXPECT_THROW(stream.Finish(), EWriteError) << "a failed save stays failed";
    // The failed Finish leaves the original content in place.
    EXPECT_EQ(fileBytes(fn), QByteArray("old content"));
}

TEST(ZorvFileStream, SaveStreamIsWriteOnlyAndForwardOnly)
{
    TTempDir dir;
    TZorvFileSaveStream stream(dir.File("x.dat"), false);
    stream.WriteInt(1);
    EXPECT_THROW(stream.ReadInt(), EReadError);
    // Setting the position the stream already has, after 4 bytes written, is accepted; moving back
    // raises EZCompressionError.
    EXPECT_NO_THROW(stream.SetPosition(4));
    EXPECT_THROW(stream.SetPosition(0), EZCompressionError);
    stream.Finish();
    // A second Finish after a successful one does nothing, while a write after it raises.
    EXPECT_NO_THROW(stream.Finish());
    EXPECT_THROW(stream.WriteInt(2), EWriteError);
    // The file holds only the int written before Finish.
    EXPECT_EQ(pythonZlib({"inflate"}, fileBytes(dir.File("x.dat"))), QByteArray::fromHex("01000000"));
}

}  // namespace

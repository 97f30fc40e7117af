/*
 * Tests the binary knowledge-base stream: what SavedStream writes, as a Python walker summarises
 * it line by line, and what DSession reads back from bytes, from files and from zlib-compressed
 * data. The fixture's helpers open bytes as a knowledge base, run the walker, pick its summary
 * lines by first word, turn a failed read into its message and list topic names. The byte helpers
 * patch little-endian words, ints and id records at found or computed offsets, so a case can
 * change a version, a date, a class id, a name or an id in place. After every failed read the
 * session must be left with nothing reading, no streams and no knowledge bases.
 */
#include "engine/core/DBossNode.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Callbacks.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/KbSamples.h"
#include "tests/support/HugeText.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <functional>

namespace {

class DKnowledgeBaseStreamTest : public TEngineTest {
protected:
    static std::unique_ptr<DKnowledgeBase> Open(const QByteArray& aStream)
    {
        TMemoryStream stream(aStream);
        return DSession::OpenKnowledgeBaseFromStream(stream);
    }
    // The oracle's summary lines; empty (and a test failure) when it stopped.
    static QStringList Walk(const QByteArray& aStream, const QStringList& anArguments = {})
    {
        const TOracleResult walked = RunOracle(QStringLiteral("kb_stream.py"), anArguments, aStream);
        EXPECT_EQ(walked.exitCode, 0) << walked.errors.toStdString() << walked.output.toStdString();
        return walked.exitCode == 0 ? walked.output.split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }
    static QStringList Lines(const QStringList& aSummary, const QString& aPrefix)
    {
        // A line matches when its first word is the prefix and is followed by a space or the
        // line's end, so id does not pick lines starting idx.
        return aSummary.filter(QRegularExpression(QStringLiteral("^") + aPrefix + QStringLiteral("( |$)")));
    }
    // What a failed read must leave: nothing registered, nothing reading.
    static void ExpectCleanSession(const std::string& aContext)
    {
        EXPECT_FALSE(DSession::gReading) << aContext;
        EXPECT_TRUE(DSession::fStreams.empty()) << aContext;
        EXPECT_EQ(DSession::KbCount(), 0) << aContext;
    }
    // Returns the exception's message, or read when the stream opens; an opened base is dropped at
    // once.
    static QString ReadFailure(const QByteArray& aStream)
    {
        try {
            Open(aStream);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("read");
    }
    // Names are listed groups first, then goals, calculations and variables; the expected lists
    // follow this order.
    static QStringList TopicNames(DKnowledgeBase& aKB)
    {
        QStringList names;
        for (int i = 0; i < aKB.GroupCount(); ++i)
            names << aKB.GetGroup(i)->GetName();
        for (int i = 0; i < aKB.GoalCount(); ++i)
            names << aKB.GetGoal(i)->GetName();
        for (int i = 0; i < aKB.CalcCount(); ++i)
            names << aKB.GetCalc(i)->GetName();
        for (int i = 0; i < aKB.VarCount(); ++i)
            names << aKB.GetVar(i)->GetName();
        return names;
    }
};

// With QUENLAR_KB_CORPUS naming a folder, the tests leave their streams
// there: the seed corpus of the stream fuzzer.
void addToCorpus(const QString& aName, const QByteArray& aStream)
{
    const QString corpus = qEnvironmentVariable("QUENLAR_KB_CORPUS");
    if (corpus.isEmpty())
        return;
    QFile file(QDir(corpus).filePath(aName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aStream);
}

// Works on a copy. anOffset plus twice the number of words must lie within the stream.
QByteArray withWords(QByteArray aStream, qsizetype anOffset, std::initializer_list<quint16> aWords)
{
    for (const quint16 word : aWords) {
        qToLittleEndian<quint16>(word, aStream.data() + anOffset);
        anOffset += 2;
    }
    return aStream;
}

QByteArray int32(qint32 aValue)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(aValue, bytes.data());
    return bytes;
}

QByteArray utf16(const QString& s)
{
    // Only the code units are written, little-endian, with no count and no terminator.
    QByteArray bytes(s.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(s.utf16(), s.size(), bytes.data());
    return bytes;
}

// Unlike the exports test's helper, this one gives empty bytes on failure and records no test
// failure.
QByteArray fileBytes(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The id record of a topic as it opens: class id and name.
QByteArray idRecordStart(qint32 aClassID, const QString& aName)
{
    // The name's count is in characters, not bytes.
    return int32(aClassID) + int32(aName.size()) + utf16(aName);
}

TEST_F(DKnowledgeBaseStreamTest, AnEmptyKnowledgeBaseHasNoTopicRecords)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    kb->SetName(QStringLiteral("Empty"));
    const QByteArray stream = SavedStream(*kb);
    const QStringList summary = Walk(stream);
    EXPECT_EQ(Lines(summary, QStringLiteral("version")), QStringList{"version 3"});
    EXPECT_EQ(Lines(summary, QStringLiteral("guid")), QStringList{"guid " + kb->Guid().AsString()});
    EXPECT_EQ(Lines(summary, QStringLiteral("lock")), QStringList{"lock 4294967295 0"});
    EXPECT_EQ(Lines(summary, QStringLiteral("name")), QStringList{"name Empty"});
    EXPECT_EQ(Lines(summary, QStringLiteral("counts")), QStringList{"counts 0 0 0 0 0"});
    EXPECT_EQ(Lines(summary, QStringLiteral("constants")), QStringList{"constants 0"});
    // The last 44 bytes are eleven four-byte ints. The 1 at the sixth place is the next id of a
    // base with no topics.
    EXPECT_EQ(summary.last(), QStringLiteral("end"));

    // The counts, the next id, its version, the constants flag and version,
    // no constants, and the closing version.
    EXPECT_EQ(DecodeRecord(stream.right(44), QStringLiteral("i i i i i i i i i i i *")),
              (QStringList{"0", "0", "0", "0", "0", "1", "0", "1", "0", "0", "0", "end"}));
    addToCorpus(QStringLiteral("empty.kb"), stream);
}

TEST_F(DKnowledgeBaseStreamTest, EveryKindRoundTripsToTheSameBytes)
{
    std::unique_ptr<DKnowledgeBase> kb = MakeEveryKindKB();
    const QByteArray stream = SavedStream(*kb);
    const QStringList summary = Walk(stream);
    ASSERT_FALSE(summary.isEmpty());
    // The kinds line lists every class id written; its first word is dropped.
    QStringList kinds = Lines(summary, QStringLiteral("kinds")).value(0).split(u' ');
    kinds.removeFirst();
    for (const qint32 kind : kEveryKind)
        EXPECT_TRUE(kinds.contains(QString::number(kind))) << "the sample lacks class " << kind;
    // Seven id records, one for each of the sample's seven topics.
    EXPECT_EQ(Lines(summary, QStringLiteral("id")).size(), 7);
    EXPECT_EQ(Lines(summary, QStringLiteral("display")),
              QStringList{"display Every kind de=Jede Art fr=Chaque sorte"});
    EXPECT_EQ(Lines(summary, QStringLiteral("constants")), QStringList{"constants 1 limit=65.5"});

    EXPECT_EQ(SavedStream(*kb), stream) << "writing is deterministic";
    const std::unique_ptr<DKnowledgeBase> back = Open(stream);
    // Saving what was read gives the original bytes, so every field, including modification dates
    // and the next id, survives.
    EXPECT_EQ(SavedStream(*back), stream);
    EXPECT_EQ(TopicNames(*back), TopicNames(*kb));
    EXPECT_EQ(TopicNames(*back),
              (QStringList{"Outcome", "Healthy", "risky", "Summary", "score", "Age", "colour"}));
    EXPECT_EQ(back->GetNextNodeID(), kb->GetNextNodeID());
    for (int i = 0; i < kb->VarCount(); ++i)
        EXPECT_EQ(back->GetVar(i)->ModifiedDate(), kb->GetVar(i)->ModifiedDate());
    double limit = 0;
    EXPECT_TRUE(back->GetConstant(QStringLiteral("limit"), limit));
    EXPECT_EQ(limit, 65.5);
    addToCorpus(QStringLiteral("every_kind.kb"), stream);
}

TEST_F(DKnowledgeBaseStreamTest, CompressedFilesHoldTheSameStream)
{
    const TTempDir dir;
    std::unique_ptr<DKnowledgeBase> kb = MakeEveryKindKB();
    const QString file = dir.File(QStringLiteral("every.kb"));
    {
        TZorvFileSaveStream save(file, false);
        kb->SaveKbToStream(save);
        // Finish runs while the stream is open; the scope then closes it before the file is read.
        save.Finish();
    }
    const QByteArray stream = SavedStream(*kb);
    QFile compressed(file);
    ASSERT_TRUE(compressed.open(QIODevice::ReadOnly));
    const QByteArray bytes = compressed.readAll();
    // Walked with --zlib, the file's bytes give the same summary as the plain stream.
    EXPECT_EQ(Walk(bytes, {QStringLiteral("--zlib")}), Walk(stream));

    EXPECT_EQ(SavedStream(*DSession::OpenKnowledgeBase(file)), stream);
    EXPECT_EQ(SavedStream(*DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(bytes))),
              stream);
    // The opened bases are dropped with their temporaries, so the count stays at 1, here and after
    // the failed opens below.
    EXPECT_EQ(DSession::KbCount(), 1);
    EXPECT_EQ(DSession::OpenKnowledgeBase(dir.File(QStringLiteral("none.KV")))->VarCount(), 0)
        << "a .kv name is never opened";
    EXPECT_THROW(DSession::OpenKnowledgeBase(dir.File(QStringLiteral("none.kb"))), EFOpenError);
    // Plain bytes given as compressed data fail in decompression.
    EXPECT_THROW(DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(stream)),
                 EZDecompressionError);
    EXPECT_EQ(DSession::KbCount(), 1);
    addToCorpus(QStringLiteral("every_kind.kbz"), bytes);
}

// A compressed file of a few hundred kB can inflate to hundreds of MB: a
// topic's hint as long as the longest text is read, and one a character
// longer is refused at its count, from a file and from a compressed stream
// alike, before the reader holds it.
TEST_F(DKnowledgeBaseStreamTest, ACompressedFileHoldsNoTextPastTheBound)
{
    const TTempDir dir;
    const QString marker = QStringLiteral("the hint");
    const QByteArray plain = [&] {
        DKnowledgeBase kb;
        auto* goal = new DGoalNode(&kb, QStringLiteral("goal"));
        kb.AddTopic(goal);
        goal->SetHint(marker);
        return SavedStream(kb);
    }();
    // The bound is in bytes and UTF-16 takes two per character, so the longest hint has half that
    // many characters.
    const qint64 longest = TZorvFileLoadStream::kMaxInflatedRunBytes / 2;
    const QString file = dir.File(QStringLiteral("hint.kb"));

    // The marker hint is replaced by that many NUL characters, and the result is written
    // compressed.
    WriteWithHugeText(file, plain, marker, longest);
    EXPECT_EQ(DSession::OpenKnowledgeBase(file)->GetGoal(0)->GetHint(), QString(longest, QChar(0)));

    WriteWithHugeText(file, plain, marker, longest + 1);
    const QString refusal = "The compressed data holds a run of more than 64 MB (a text of more than 32 M characters), "
                            "the most one may take.";
    // The file path and the in-memory compressed path must refuse the text alike.
    const std::function<void()> reads[] = {
        [&] { DSession::OpenKnowledgeBase(file); },
        [&] { DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(fileBytes(file))); },
    };
    for (const auto& read : reads) {
        try {
            read();
            ADD_FAILURE() << "read";
        } catch (const KalvorinStreamReadException& e) {
            EXPECT_EQ(e.Message(), refusal);
        }
        ExpectCleanSession("after the refusal");
    }
}

TEST_F(DKnowledgeBaseStreamTest, AChangeAddsABranchToTheIdentity)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    EXPECT_TRUE(kb->Guid().IsNull());
    // Saving a base with a null identity makes its origin, six entries.
    const QByteArray first = SavedStream(*kb);
    EXPECT_EQ(kb->Guid().guid.size(), 6u) << "the first save makes the identity";
    EXPECT_FALSE(kb->IsDirty());
    // Saving again without a change writes the same bytes, with no new branch.
    EXPECT_EQ(SavedStream(*kb), first);

    // A change makes the next save add a branch pair, giving eight entries.
    kb->SetName(QStringLiteral("renamed"));
    const QByteArray second = SavedStream(*kb);
    EXPECT_EQ(kb->Guid().guid.size(), 8u);
    EXPECT_FALSE(kb->IsDirty());
    EXPECT_EQ(SavedStream(*kb), second);
    EXPECT_EQ(SavedStream(*Open(second)), second);
    addToCorpus(QStringLiteral("branched.kb"), second);
}

TEST_F(DKnowledgeBaseStreamTest, OnlyOurHeaderAndKnownVersionsAreRead)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    const QByteArray stream = SavedStream(*kb);
    const QString notOurs = QStringLiteral("Not a recognizable Kalvorin binary format");
    // The header fills bytes 0 to 59, and the 16-bit version follows at offset 60.
    QByteArray firstByte = stream;
    firstByte[0] = '[';
    QByteArray lastByte = stream;
    lastByte[59] = ']';
    const struct {
        const char* name;
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {"first header byte", firstByte, notOurs},
        {"last header byte", lastByte, notOurs},
        {"short", stream.left(59), notOurs},
        {"empty", QByteArray(), notOurs},
        {"version 4", withWords(stream, 60, {4}),
         QStringLiteral("File version (4) too new for this Kalvorin engine! Please upgrade your software.")},
        {"version 65535", withWords(stream, 60, {65535}),
         QStringLiteral("File version (65535) too new for this Kalvorin engine! Please upgrade your software.")},
        {"version 1", withWords(stream, 60, {1}), QStringLiteral("read")},
        {"version 2", withWords(stream, 60, {2}), QStringLiteral("read")},
        {"version 3", stream, QStringLiteral("read")},
    };
    // Dropped before the reads, since ExpectCleanSession expects no knowledge base at all.
    kb.reset();
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFailure(c.bytes), c.failure) << c.name;
        ExpectCleanSession(c.name);
    }
}

TEST_F(DKnowledgeBaseStreamTest, OlderDateFormsAreReadAndImpossibleDatesGiveTheLoadTime)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    const QByteArray stream = SavedStream(*kb);
    kb.reset();
    // Header, version, a six-entry identity, two reserved strings, the lock.
    const qsizetype dateAt = 60 + 2 + 4 + 24 + 8 + 4 + 4;
    // The five words are year, month, day, hour and minute. Years below 1900 count from it and
    // take months from 0, so 119 with 0 gives January 2019; four-digit years take months from 1. A
    // day, month, hour or year that cannot exist, or the first case's 1899 date, falls back to the
    // load time.
    const struct {
        std::initializer_list<quint16> words;
        QDateTime expected;  // invalid: the load time
    } cases[] = {
        {{119, 0, 15, 10, 75}, QDateTime(QDate(2019, 1, 15), QTime(10, 0), Qt::UTC)},
        {{99, 11, 31, 23, 59}, QDateTime(QDate(1999, 12, 31), QTime(23, 59), Qt::UTC)},
        {{2020, 6, 1, 8, 30}, QDateTime(QDate(2020, 6, 1), QTime(8, 30), Qt::UTC)},
        {{2019, 2, 30, 0, 0}, QDateTime()},
        {{1899, 12, 30, 0, 0}, QDateTime()},
        {{0, 1, 1, 0, 0}, QDateTime()},
        {{2020, 13, 1, 0, 0}, QDateTime()},
        {{2020, 1, 1, 24, 0}, QDateTime()},
    };
    for (const auto& c : cases) {
        const TDateTime before = TZorvTime::ZorvNowUTC();
        const std::unique_ptr<DKnowledgeBase> read = Open(withWords(stream, dateAt, c.words));
        const TDateTime when = read->LastModification();
        if (c.expected.isValid()) {
            EXPECT_EQ(TZorvTime::ToQDateTime(when), c.expected) << *c.words.begin();
        } else {
            // The tolerances allow for rounding in the TDateTime fraction.
            EXPECT_GE(when, before - 1e-6) << *c.words.begin();
            EXPECT_LE(when, TZorvTime::ZorvNowUTC() + 1e-6) << *c.words.begin();
        }
    }
}

TEST_F(DKnowledgeBaseStreamTest, WithoutTheConstantsFlagTheStreamEndsEarly)
{
    std::unique_ptr<DKnowledgeBase> kb = MakeEveryKindKB();
    const QByteArray stream = SavedStream(*kb);
    // Flag, version, the record (one constant "limit"), version.
    const qsizetype flagAt = stream.size() - (4 + 4 + (4 + 4 + 10 + 8) + 4);
    ASSERT_EQ(stream.mid(flagAt, 8), int32(1) + int32(0));
    // Everything from the flag on is replaced by one zero int, leaving a cleared flag and nothing
    // after it.
    const QByteArray shortened = stream.left(flagAt) + int32(0);
    EXPECT_EQ(Lines(Walk(shortened), QStringLiteral("no constants")).size(), 1);
    const std::unique_ptr<DKnowledgeBase> back = Open(shortened);
    double limit = 0;
    // The topic bodies named the constant, but its value is never read, so it stays ERROR_FLAG.
    EXPECT_TRUE(back->GetConstant(QStringLiteral("limit"), limit)) << "the bodies registered the name";
    EXPECT_EQ(limit, ERROR_FLAG);
    addToCorpus(QStringLiteral("no_constants.kb"), shortened);
}

TEST_F(DKnowledgeBaseStreamTest, DuplicateTopicsAndUnknownClassesAreRefused)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    for (const char* name : {"a", "b"})
        kb->AddTopic(new DSimpleVarNode(kb.get(), QString::fromUtf8(name)));
    const QByteArray stream = SavedStream(*kb);
    kb.reset();
    // The record of b is found by its class id and name; the four bytes right after them are b's
    // id.
    const QByteArray second = idRecordStart(1004, QStringLiteral("b"));
    const qsizetype secondAt = stream.indexOf(second);
    ASSERT_GT(secondAt, 0);
    const qsizetype secondIdAt = secondAt + second.size();

    QByteArray sameName = stream;
    // A differs from a only in case, and the reader still refuses it as a duplicate.
    sameName.replace(secondAt, second.size(), idRecordStart(1004, QStringLiteral("A")));
    QByteArray sameId = stream;
    // Gives b the id 1, which a already holds.
    sameId.replace(secondIdAt, 4, int32(1));
    QByteArray note = stream;
    note.replace(secondAt, 4, int32(1002));
    QByteArray plainNode = stream;
    plainNode.replace(secondAt, 4, int32(-1001));
    const struct {
        const char* name;
        QByteArray bytes;
        QString failure;
    } cases[] = {
        {"same name", sameName, QStringLiteral("Duplicates not allowed")},
        {"same id", sameId, QStringLiteral("Duplicates not allowed")},
        {"note", note, QStringLiteral("Invalid ClassID: 1002")},
        {"plain node", plainNode, QStringLiteral("Invalid ClassID: -1001")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFailure(c.bytes), c.failure) << c.name;
        ExpectCleanSession(c.name);
    }
}

TEST_F(DKnowledgeBaseStreamTest, TopicsReadOutOfOrderAreSortedByName)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    for (const char* name : {"a", "b"})
        kb->AddTopic(new DSimpleVarNode(kb.get(), QString::fromUtf8(name)));
    QByteArray stream = SavedStream(*kb);
    kb.reset();
    // The names of the two id records change places.
    const QByteArray first = idRecordStart(1004, QStringLiteral("a"));
    const QByteArray second = idRecordStart(1004, QStringLiteral("b"));
    const qsizetype firstAt = stream.indexOf(first);
    const qsizetype secondAt = stream.indexOf(second);
    stream.replace(firstAt, second.size(), second);
    stream.replace(secondAt, first.size(), first);
    const std::unique_ptr<DKnowledgeBase> read = Open(stream);
    EXPECT_EQ(TopicNames(*read), (QStringList{"a", "b"}));
    // After sorting, a comes first, yet it keeps id 2 from being read second.
    EXPECT_EQ(read->GetVar(0)->GetID(), 2) << "the topic read second";
}

// Every cut and many damaged bytes of a real stream: each read either ends
// with a named exception or gives a knowledge base that saves again, and
// nothing is left reading or registered.
TEST_F(DKnowledgeBaseStreamTest, DamagedStreamsFailCleanly)
{
    const QByteArray stream = SavedStream(*MakeEveryKindKB());
    ExpectCleanSession("after the sample");
    // Every cut up to byte 400 is tried, then every seventh; each shortened stream must throw.
    for (qsizetype cut = 0; cut < stream.size(); cut += cut < 400 ? 1 : 7) {
        EXPECT_THROW(Open(stream.left(cut)), Exception) << cut;
        ExpectCleanSession("cut at " + std::to_string(cut));
    }
    // From offset 62, past the header and version, every fifth byte is flipped. A read may succeed
    // or throw, but what it gives must save again.
    for (qsizetype at = 62; at < stream.size(); at += 5) {
        QByteArray damaged = stream;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        try {
            SavedStream(*Open(damaged));
        } catch (const Exception&) {
        }
        ExpectCleanSession("damaged at " + std::to_string(at));
    }
}

TEST_F(DKnowledgeBaseStreamTest, HooksReportProgressOverTheTopics)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    for (int i = 0; i < 7; ++i)
        kb->AddTopic(new DSimpleVarNode(kb.get(), QStringLiteral("v%1").arg(i)));
    int busy = 0;
    QList<double> progress;
    TKV_Callbacks::gBusyCallBack = [&busy] { ++busy; };
    TKV_Callbacks::gProgressCallback = [&progress](double aRatio) { progress << aRatio; };
    const QByteArray stream = SavedStream(*kb);
    addToCorpus(QStringLiteral("seven_variables.kb"), stream);
    // Progress is reported before each of the seven bodies, as the share of bodies done.
    const QList<double> expected{0.0, 1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7};
    EXPECT_EQ(busy, 3) << "before the 1st and 6th body, and once at the end";
    EXPECT_EQ(progress, expected);
    busy = 0;
    progress.clear();
    Open(stream);
    // Reading calls the busy hook twice rather than three times.
    EXPECT_EQ(busy, 2);
    EXPECT_EQ(progress, expected);
    // The hooks capture locals by reference, so they are cleared before those locals go out of
    // scope.
    TKV_Callbacks::gBusyCallBack = nullptr;
    TKV_Callbacks::gProgressCallback = nullptr;
}

}  // namespace

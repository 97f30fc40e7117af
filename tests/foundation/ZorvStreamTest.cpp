/*
 * Checks TMemoryStream's binary encoding in both directions. Values written by the stream are
 * decoded by an outside oracle whose format letters follow Python's struct module, and fixed byte
 * strings check what the read methods give back. Further tests cover how short or forged input
 * fails with EReadError, how ReadVersion bounds a version number, how CopyFrom splits a copy into
 * chunks, and when two memory streams count as equivalent.
 */
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"
#include "tests/support/Oracle.h"

#include <gtest/gtest.h>

namespace {

// Turns a hex literal into raw bytes for expected stream contents.
QByteArray hex(const char* aHex) { return QByteArray::fromHex(aHex); }

TEST(ZorvStream, PrimitivesAreDecodedByPythonStruct)
{
    TMemoryStream s;
    s.WriteInt(-1);
    s.WriteUInt(4000000000u);
    s.WriteWord(65535);
    s.WriteByte(200);
    s.WriteBool(true);
    s.WriteDouble(2.5);
    s.WriteWideChar(u'\u00e9');
    s.WriteString(QStringLiteral("abc"));
    s.WriteString(QString());
    s.WriteString(QString::fromUcs4(U"x\U0001F600"));
    s.WriteAnsiString(QStringLiteral("caf\u00e9 \u20ac"));
    // Each letter of the format names one written value in order, and the decoder returns one text
    // field per value.
    const QStringList fields = DecodeRecord(s.Data(), QStringLiteral("i I H B ? d c S S S A *"));
    const QStringList expected{"-1", "4000000000", "65535", "200", "1", "2.5", "233", "abc",
                               "x\U0001F600", QStringLiteral("caf\u00e9 \u20ac"), "end"};
    // The empty String decodes to an empty line, which the split drops.
    EXPECT_EQ(fields, expected);
}

TEST(ZorvStream, StringBytesAreCountedInCodeUnits)
{
    // The count is in UTF-16 code units, not characters: the last case is one code point but two
    // units, so its count is 2.
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), hex("00000000")},
        {QStringLiteral("abc"), hex("03000000610062006300")},
        {QString::fromUcs4(U"\U0001F600"), hex("020000003dd800de")},
    };
    // Each case is written, compared byte for byte, then read back from the start, so the encoding
    // round-trips.
    for (const Case& c : cases) {
        TMemoryStream s;
        s.WriteString(c.text);
        EXPECT_EQ(s.Data(), c.bytes) << c.text.toStdString();
        s.Rewind();
        EXPECT_EQ(s.ReadString(), c.text);
    }
}

TEST(ZorvStream, ReadsMatchTheirEncodings)
{
    TMemoryStream s(hex("ffffffff" "ffff" "02" "ff" "00"));
    EXPECT_EQ(s.ReadUInt(), 4294967295u);
    EXPECT_EQ(s.ReadWord(), 65535);
    // Any nonzero byte reads as true, not only 1.
    EXPECT_TRUE(s.ReadBool());
    EXPECT_TRUE(s.ReadBool());
    EXPECT_FALSE(s.ReadBool());
}

TEST(ZorvStream, ShortOrForgedReadsRaiseWithoutAllocating)
{
    const QByteArray cases[] = {
        hex("0500000061006200"),  // String body cut short
        hex("ffffff7f"),          // count of 2^31-1 units, nothing behind it
        hex("feffffff6100"),      // negative count
        hex("0100"),              // Int cut short
    };
    for (const QByteArray& bytes : cases) {
        TMemoryStream s(bytes);
        // A count larger than what is left must be refused before a buffer of that size is made,
        // which is what lets the 2^31-1 case fail without allocating.
        EXPECT_THROW(s.ReadString(), EReadError) << bytes.toHex().constData();
    }
    TMemoryStream negative(hex("feffffff6100"));
    EXPECT_THROW(negative.ReadString(), EReadError);
    EXPECT_EQ(negative.Position(), 4) << "nothing consumed after the count";
    TMemoryStream s(hex("0102"));
    EXPECT_THROW(s.ReadTBytes(3), EReadError);
    EXPECT_THROW(s.ReadTBytes(-1), EReadError);
    EXPECT_TRUE(s.ReadTBytes(0).isEmpty());
    // Failed ReadTBytes calls and a count of zero all leave the position where it was.
    EXPECT_EQ(s.Position(), 0);
}

TEST(ZorvStream, RawBytesWriteOnlyPositiveCounts)
{
    TMemoryStream s;
    // Counts of zero or below write nothing at all rather than raising.
    s.WriteTBytes(QByteArray("abc"), 0);
    s.WriteTBytes(QByteArray("abc"), -4);
    EXPECT_EQ(s.Size(), 0);
    s.WriteTBytes(QByteArray("abc"), 2);
    EXPECT_EQ(s.Data(), QByteArray("ab"));
}

TEST(ZorvStream, ReadVersionGuardsTheUpperLimit)
{
    // Every version up to the limit comes back as read, negatives included; only values above the
    // limit are refused.
    for (qint32 version : {-1, 0, 1, 2}) {
        TMemoryStream s;
        s.WriteInt(version);
        s.Rewind();
        EXPECT_EQ(s.ReadVersion(2, QStringLiteral("DNode.ReadBin")), version);
    }
    TMemoryStream s;
    s.WriteInt(3);
    s.Rewind();
    // EReadError is caught first so that a stream error fails the test rather than reaching the
    // general handler below.
    try {
        s.ReadVersion(2, QStringLiteral("DNode.ReadBin"));
        FAIL() << "version 3 accepted";
    } catch (const EReadError&) {
        FAIL() << "raised a stream error instead of the general exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ReadVersion out of bounds (3 vs 2) at \"DNode.ReadBin\"."));
    }
}

TEST(ZorvStream, CopyFromCopiesInBoundedChunks)
{
    QByteArray source(100000, Qt::Uninitialized);
    for (int i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 7);

    // Records each count passed to Write, which relies on Write being virtual in TMemoryStream, so
    // the chunks CopyFrom writes can be seen.
    struct Counting : TMemoryStream {
        std::vector<qint64> writes;
        qint64 Write(const void* aBuffer, qint64 aCount) override
        {
            writes.push_back(aCount);
            return TMemoryStream::Write(aBuffer, aCount);
        }
    };
    TMemoryStream from(source);
    Counting to;
    EXPECT_EQ(to.CopyFrom(from, 100000), 100000);
    // 100000 bytes go out as one chunk of 61440 and the remaining 38560.
    EXPECT_EQ(to.writes, (std::vector<qint64>{61440, 38560}));
    EXPECT_EQ(to.Data(), source);

    // With the source left mid-way, a count of 0 still copies the whole source from its start, not
    // from its position.
    from.SetPosition(500);
    TMemoryStream all;
    EXPECT_EQ(all.CopyFrom(from, 0), 100000);
    EXPECT_EQ(all.Data(), source);

    from.SetPosition(500);
    TMemoryStream part;
    // A positive count copies from the current position, here bytes 500 to 509.
    EXPECT_EQ(part.CopyFrom(from, 10), 10);
    EXPECT_EQ(part.Data(), source.mid(500, 10));

    from.SetPosition(99995);
    TMemoryStream tooMuch;
    // From 99995 only 5 bytes remain, so asking for 10 raises, as does a negative count.
    EXPECT_THROW(tooMuch.CopyFrom(from, 10), EReadError);
    EXPECT_THROW(tooMuch.CopyFrom(from, -1), EReadError);
}

TEST(ZorvStream, EquivalentMemoryStreams)
{
    EXPECT_TRUE(TMemoryStream().IsEquivalentStream(TMemoryStream()));
    // Equivalence needs the same length and the same bytes.
    EXPECT_FALSE(TMemoryStream("abc").IsEquivalentStream(TMemoryStream("abcd")));
    EXPECT_FALSE(TMemoryStream("abc").IsEquivalentStream(TMemoryStream("abd")));
    EXPECT_TRUE(TMemoryStream("abc").IsEquivalentStream(TMemoryStream("abc")));
    EXPECT_FALSE(TMemoryStream().IsTaskStream());
}

}  // namespace

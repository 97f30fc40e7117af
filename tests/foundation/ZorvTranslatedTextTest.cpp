/*
 * Exercises TZorvTranslatedString and TZorvTranslatedRtfDocItem, which pair an original value with
 * per-language translations chosen through the shared static fCurrentLangCode, and the document
 * type TZorvRtfDocItem. The tests cover lookup that ignores case, the order and case kept in the
 * translation list, and the binary record layout, decoded by DecodeRecord with struct-style format
 * strings. They also cover save, load and copy round trips, the legacy document form, rejection of
 * nonzero version fields and forged lengths, and RTF and text file output. Helpers build records
 * in memory and collect results so each test compares plain values.
 */
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTranslatedText.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <zlib.h>

namespace {

class ZorvTranslatedText : public ::testing::Test {
protected:
    // Several tests set the static current language that Translated() reads, so it is reset after
    // each one to keep later tests on the original.
    void TearDown() override { TZorvTranslatedText::fCurrentLangCode.clear(); }
};

// Default Yes, fr Oui, de Ja, set in that order.
void fillYesOuiJa(TZorvTranslatedString& s)
{
    s.SetOriginal(QStringLiteral("Yes"));
    s.SetTranslation(QStringLiteral("fr"), QStringLiteral("Oui"));
    s.SetTranslation(QStringLiteral("de"), QStringLiteral("Ja"));
}

// Lists the codes in the object's own list order, so tests see both the sort order and the case
// each code was stored with.
QStringList langCodes(const auto& aTranslated)
{
    QStringList codes;
    for (const auto& translation : aTranslated.Translations())
        codes << translation.LangCode;
    return codes;
}

// Runs a writer against a fresh memory stream and returns every byte it produced, so whole
// serialised records can be compared.
QByteArray bytesOf(const std::function<void(TStream&)>& aWrite)
{
    TMemoryStream s;
    aWrite(s);
    return s.Data();
}

TZorvRtfDocItem makeDoc(const QString& aTitle, const QString& aText, const QByteArray& aRtf)
{
    TZorvRtfDocItem doc;
    doc.SetTitle(aTitle);
    doc.SetText(aText);
    doc.SetRtf(aRtf);
    return doc;
}

void expectSameDoc(const TZorvRtfDocItem& aActual, const TZorvRtfDocItem& aExpected)
{
    EXPECT_EQ(aActual.Title(), aExpected.Title());
    EXPECT_EQ(aActual.Text(), aExpected.Text());
    EXPECT_EQ(aActual.Rtf(), aExpected.Rtf());
}

// A manual with a German translation, flags private.
void fillManual(TZorvTranslatedRtfDocItem& aDoc)
{
    aDoc.SetFlags(doc_visibility_private);
    aDoc.Original() = makeDoc(QStringLiteral("Manual"), QStringLiteral("Read me"), QByteArray("{\\rtf1}"));
    aDoc.GetTranslationDocItem(QStringLiteral("de")) =
        makeDoc(QStringLiteral("Handbuch"), QStringLiteral("Lies"), QByteArray("abc"));
}

// A missing throw yields a fixed sentinel text, which then fails the caller's message comparison
// instead of passing silently.
QString messageOf(const std::function<void()>& aAction)
{
    try {
        aAction();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("nothing raised");
}

// ---- resolving by language ----------------------------------------------

TEST_F(ZorvTranslatedText, StringResolvesTheCurrentLanguageIgnoringCase)
{
    TZorvTranslatedString s;
    fillYesOuiJa(s);
    const struct {
        const char* current;
        const char* expected;
    } cases[] = {{"FR", "Oui"}, {"fr", "Oui"}, {"De", "Ja"}, {"es", "Yes"}, {"", "Yes"}};
    for (const auto& c : cases) {
        TZorvTranslatedText::fCurrentLangCode = QString::fromLatin1(c.current);
        EXPECT_EQ(s.Translated(), QString::fromLatin1(c.expected)) << c.current;
    }
    EXPECT_EQ(s.GetTranslation(u"FR"), QStringLiteral("Oui"));
    EXPECT_EQ(s.GetTranslation(u""), QStringLiteral("Yes"));
}

TEST_F(ZorvTranslatedText, StringTranslationsByIndexFollowTheSortedList)
{
    TZorvTranslatedString s;
    fillYesOuiJa(s);
    EXPECT_EQ(langCodes(s), (QStringList{"de", "fr"}));
    // Index 0 is the original, and 1 and 2 follow the sorted list de, fr. Index 3, one past the
    // end, falls back to the original, as -1 does below.
    const char* expected[] = {"Yes", "Ja", "Oui", "Yes"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.GetTranslationByIndex(i), QString::fromLatin1(expected[i])) << i;
    EXPECT_EQ(s.GetTranslationByIndex(-1), QStringLiteral("Yes"));
}

TEST_F(ZorvTranslatedText, SetTranslationLowerCasesAndReplaces)
{
    TZorvTranslatedString s;
    fillYesOuiJa(s);
    // FR replaces the existing fr entry, NL is stored lower-cased as nl and sorted after fr, and
    // an empty code overwrites the original instead of adding a translation.
    s.SetTranslation(QStringLiteral("FR"), QStringLiteral("Si"));
    s.SetTranslation(QStringLiteral("NL"), QStringLiteral("Ja!"));
    s.SetTranslation(QString(), QStringLiteral("Yes!"));
    EXPECT_EQ(langCodes(s), (QStringList{"de", "fr", "nl"}));
    EXPECT_EQ(s.GetTranslation(u"fr"), QStringLiteral("Si"));
    EXPECT_EQ(s.Original(), QStringLiteral("Yes!"));
}

TEST_F(ZorvTranslatedText, ClearDropsTranslations)
{
    TZorvTranslatedString s;
    fillYesOuiJa(s);
    s.Clear();
    EXPECT_EQ(s.TranslationCount(), 0);
    EXPECT_EQ(s.Original(), QString());

    TZorvTranslatedRtfDocItem doc;
    fillManual(doc);
    doc.Clear();
    EXPECT_EQ(doc.TranslationCount(), 0);
    expectSameDoc(doc.Original(), TZorvRtfDocItem());
    EXPECT_EQ(doc.Flags(), doc_visibility_private) << "flags outlive Clear";
}

TEST_F(ZorvTranslatedText, DocItemForANewLanguageIsAppendedAsGiven)
{
    TZorvTranslatedRtfDocItem doc;
    doc.SetKey(QStringLiteral("Manual"));
    // GetTranslationDocItem creates a missing entry on demand and returns a reference into the
    // list. The later lookups for AA and aa must return that same entry rather than add another.
    doc.GetTranslationDocItem(QStringLiteral("fr")).SetTitle(QStringLiteral("Manuel"));
    TZorvRtfDocItem& added = doc.GetTranslationDocItem(QStringLiteral("AA"));
    EXPECT_EQ(&doc.GetTranslationDocItem(QStringLiteral("AA")), &added);
    EXPECT_EQ(&doc.GetTranslationDocItem(QStringLiteral("aa")), &added) << "found ignoring case";
    EXPECT_EQ(&doc.GetTranslationDocItem(QString()), &doc.Original());
    EXPECT_EQ(langCodes(doc), (QStringList{"fr", "AA"})) << "not lower-cased, not sorted";
    EXPECT_EQ(doc.Key(), QStringLiteral("Manual"));

    // On a document, Translated() also matches without case: FR here selects the fr entry created
    // above.
    TZorvTranslatedText::fCurrentLangCode = QStringLiteral("FR");
    EXPECT_EQ(doc.Translated().Title(), QStringLiteral("Manuel"));
}

// ---- records, read by Python's struct ------------------------------------

TEST_F(ZorvTranslatedText, StringRecordLayout)
{
    TZorvTranslatedString s;
    fillYesOuiJa(s);
    const QByteArray bytes = bytesOf([&](TStream& out) { s.SaveToStream(out); });
    // Fields in order: version 0, original, translation count, then for each translation its code,
    // text and a per-entry version 0. The trailing * reports nothing left. Translations come out
    // sorted, de before fr, although fr was set first.
    EXPECT_EQ(DecodeRecord(bytes, QStringLiteral("i S i S S i S S i *")),
              (QStringList{"0", "Yes", "2", "de", "Ja", "0", "fr", "Oui", "0", "end"}));
}

TEST_F(ZorvTranslatedText, DocRecordLayoutFollowsListOrder)
{
    TZorvTranslatedRtfDocItem doc;
    fillManual(doc);
    doc.GetTranslationDocItem(QStringLiteral("AA")).SetTitle(QStringLiteral("A"));
    const QByteArray bytes = bytesOf([&](TStream& out) { doc.SaveToStream(out); });
    // Fields in order: empty key, flags, version 0, the original's title, text, RTF length and raw
    // RTF bytes, then the count. Each translation follows as its code, document and a version 0,
    // and a closing version 0 ends the record. Entries stay in list order, de then the appended
    // AA. An empty string or empty RTF shows up as a bare zero length.
    EXPECT_EQ(DecodeRecord(bytes, QStringLiteral("x4 i i S S i x7 i S S S i x3 i S S x4 i i i *")),
              (QStringList{"00000000", "2", "0", "Manual", "Read me", "7", "7b5c727466317d", "2",
                           "de", "Handbuch", "Lies", "3", "616263", "0",
                           "AA", "A", "00000000", "0", "0", "0", "end"}));
}

TEST_F(ZorvTranslatedText, StringSurvivesSaveLoadAndCopy)
{
    TZorvTranslatedString s;
    fillYesOuiJa(s);
    TMemoryStream stream;
    s.SaveToStream(stream);
    stream.Rewind();
    TZorvTranslatedString loaded;
    // This entry must not survive: loading replaces the translation list rather than merging into
    // it, so the code lists below match exactly.
    loaded.SetTranslation(QStringLiteral("xx"), QStringLiteral("dropped by the load"));
    loaded.LoadFromStream(stream);
    TZorvTranslatedString copy;
    copy.CopyFrom(loaded);
    for (const TZorvTranslatedString* other : {&loaded, &copy}) {
        EXPECT_EQ(other->Original(), s.Original());
        EXPECT_EQ(langCodes(*other), langCodes(s));
        for (qsizetype i = 1; i <= s.TranslationCount(); ++i)
            EXPECT_EQ(other->GetTranslationByIndex(i), s.GetTranslationByIndex(i));
    }
}

TEST_F(ZorvTranslatedText, LoadedCodesKeepTheirCaseAndAreSorted)
{
    const QByteArray bytes = bytesOf([](TStream& out) {
        out.WriteInt(0);
        out.WriteString(QStringLiteral("Yes"));
        out.WriteInt(2);
        for (const char* lang : {"FR", "de"}) {
            out.WriteString(QString::fromLatin1(lang));
            out.WriteString(QString::fromLatin1(lang).toLower());
            out.WriteInt(0);
        }
    });
    TMemoryStream stream(bytes);
    TZorvTranslatedString s;
    s.LoadFromStream(stream);
    // Loaded codes keep their case but are sorted ignoring it, so de precedes FR. A lower-case
    // lookup still finds FR.
    EXPECT_EQ(langCodes(s), (QStringList{"de", "FR"}));
    EXPECT_EQ(s.GetTranslation(u"fr"), QStringLiteral("fr"));
}

TEST_F(ZorvTranslatedText, DocSurvivesSaveAndLoad)
{
    TZorvTranslatedRtfDocItem doc;
    fillManual(doc);
    TMemoryStream stream;
    doc.SaveToStream(stream);
    // The record opens with the empty key, a zero length.
    EXPECT_EQ(stream.Data().left(4), QByteArray(4, '\0'));
    stream.Rewind();
    TZorvTranslatedRtfDocItem loaded;
    loaded.LoadFromStream(stream);
    // The load must consume exactly the bytes the save wrote.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(loaded.Flags(), doc_visibility_private);
    expectSameDoc(loaded.Original(), doc.Original());
    ASSERT_EQ(langCodes(loaded), QStringList{"de"});
    expectSameDoc(loaded.GetTranslation(u"de"), doc.GetTranslation(u"de"));
}

// The legacy form carries key, text, RTF length and flags, in that order, then the raw RTF bytes.
// It has no version fields and no translations.
QByteArray legacyRecord(qint32 aRtfLength, const QByteArray& aRtf)
{
    return bytesOf([&](TStream& out) {
        out.WriteString(QStringLiteral("Old manual"));
        out.WriteString(QStringLiteral("plain"));
        out.WriteInt(aRtfLength);
        out.WriteInt(doc_visibility_development);
        out.WriteTBytes(aRtf, aRtf.size());
    });
}

TEST_F(ZorvTranslatedText, LegacyDocFormIsRead)
{
    const QByteArray rtf("{\\rtf1 old}");
    // The four bytes appended after the record must stay unread, which the final position check
    // confirms.
    TMemoryStream stream(legacyRecord(rtf.size(), rtf) + "next");
    TZorvTranslatedRtfDocItem doc;
    // The document starts filled, so the checks show that the legacy load replaces its flags,
    // original and translations.
    fillManual(doc);
    doc.LoadFromStream(stream);
    EXPECT_EQ(doc.Key(), QStringLiteral("Old manual"));
    EXPECT_EQ(doc.Original().Text(), QStringLiteral("plain"));
    EXPECT_EQ(doc.Original().Rtf(), rtf);
    EXPECT_EQ(doc.Flags(), doc_visibility_development);
    EXPECT_EQ(doc.TranslationCount(), 0);
    EXPECT_EQ(stream.Position(), stream.Size() - 4);
}

TEST_F(ZorvTranslatedText, LegacyNegativeRtfLengthTakesTheWholeStream)
{
    // With a negative length, the RTF becomes the whole stream from position zero, including the
    // prefix and the record's own fields. Reading it leaves the stream at its end even though the
    // record began at offset 6.
    const QByteArray record = QByteArray("prefix") + legacyRecord(-1, QByteArray());
    TMemoryStream stream(record);
    stream.SetPosition(6);
    TZorvTranslatedRtfDocItem doc;
    doc.LoadFromStream(stream);
    EXPECT_EQ(doc.Original().Rtf(), record);
    EXPECT_EQ(stream.Position(), record.size());

    // A decompression stream cannot tell its size: the legacy length cannot
    // be honoured there.
    uLongf packedSize = compressBound(record.size());
    QByteArray packed(packedSize, Qt::Uninitialized);
    // Only the record without its prefix is compressed. Its negative length must then raise
    // EReadError on the load stream.
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(record.constData()) + 6, record.size() - 6),
              Z_OK);
    packed.truncate(packedSize);
    TZorvFileLoadStream compressed(std::make_unique<TMemoryStream>(packed));
    EXPECT_THROW(doc.LoadFromStream(compressed), EReadError);
}

// ---- bad input ------------------------------------------------------------

TEST_F(ZorvTranslatedText, VersionAboveZeroNamesTheReader)
{
    // Each lambda writes a minimal record whose version fields the caller chooses. Each case puts
    // a 1 into exactly one of them, and the message numbers the checks (1), (2), (3) in read
    // order.
    const auto stringRecord = [](qint32 aLeading, qint32 aPerTranslation) {
        return bytesOf([&](TStream& out) {
            out.WriteInt(aLeading);
            out.WriteString(QStringLiteral("x"));
            out.WriteInt(1);
            out.WriteString(QStringLiteral("fr"));
            out.WriteString(QStringLiteral("y"));
            out.WriteInt(aPerTranslation);
        });
    };
    const auto docRecord = [](qint32 aLeading, qint32 aPerTranslation, qint32 aClosing) {
        return bytesOf([&](TStream& out) {
            out.WriteString(QString());
            out.WriteInt(0);
            out.WriteInt(aLeading);
            TZorvRtfDocItem().SaveToStream(out);
            out.WriteInt(1);
            out.WriteString(QStringLiteral("fr"));
            TZorvRtfDocItem().SaveToStream(out);
            out.WriteInt(aPerTranslation);
            out.WriteInt(aClosing);
        });
    };
    const struct {
        QByteArray bytes;
        bool isDoc;
        const char* where;
    } cases[] = {
        {stringRecord(1, 0), false, "TZorvTranslatedString.LoadFromStream (1)"},
        {stringRecord(0, 1), false, "TZorvTranslatedString.LoadFromStream (2)"},
        {docRecord(1, 0, 0), true, "TZorvTranslatedRtfDocItem.LoadFromStream (1)"},
        {docRecord(0, 1, 0), true, "TZorvTranslatedRtfDocItem.LoadFromStream (2)"},
        {docRecord(0, 0, 1), true, "TZorvTranslatedRtfDocItem.LoadFromStream (3)"},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.bytes);
        const QString message = messageOf([&] {
            if (c.isDoc)
                TZorvTranslatedRtfDocItem().LoadFromStream(stream);
            else
                TZorvTranslatedString().LoadFromStream(stream);
        });
        // The message gives the value read, the allowed maximum 0, and the reader and check that
        // failed.
        EXPECT_EQ(message, QStringLiteral("ReadVersion out of bounds (1 vs 0) at \"%1\".").arg(c.where));
    }
}

TEST_F(ZorvTranslatedText, FailedLoadKeepsWhatWasReadUnsorted)
{
    TZorvTranslatedString s;
    fillYesOuiJa(s);
    TMemoryStream stringStream(bytesOf([](TStream& out) {
        out.WriteInt(0);
        out.WriteString(QStringLiteral("Yes"));
        // The count claims three entries, but the third has only its code, so the read fails after
        // two complete ones.
        out.WriteInt(3);
        for (const char* lang : {"fr", "de"}) {
            out.WriteString(QString::fromLatin1(lang));
            out.WriteString(QStringLiteral("text"));
            out.WriteInt(0);
        }
        out.WriteString(QStringLiteral("nl"));  // its text is missing
    }));
    EXPECT_THROW(s.LoadFromStream(stringStream), EReadError);
    EXPECT_EQ(s.Original(), QStringLiteral("Yes"));
    // Entries read before the failure stay in read order, fr before de, because the sort is not
    // reached.
    EXPECT_EQ(langCodes(s), (QStringList{"fr", "de"}));

    TZorvTranslatedRtfDocItem doc;
    fillManual(doc);
    QByteArray docBytes = bytesOf([&](TStream& out) { doc.SaveToStream(out); });
    // Dropping ten bytes removes the closing and per-entry version ints and part of the de
    // translation's RTF, so the failure comes inside that translation.
    TMemoryStream docStream(docBytes.left(docBytes.size() - 10));
    TZorvTranslatedRtfDocItem loaded;
    EXPECT_THROW(loaded.LoadFromStream(docStream), EReadError);
    expectSameDoc(loaded.Original(), doc.Original());
    EXPECT_EQ(loaded.Flags(), doc.Flags());
    EXPECT_EQ(loaded.TranslationCount(), 0) << "the cut translation is not kept";
}

// Codes over and over, in turn and in other cases: the first translation of
// each code is the one kept, and the repeats cost no memory.
TEST_F(ZorvTranslatedText, ALoadKeepsTheFirstTranslationOfEachCode)
{
    constexpr int kRepeats = 20000;
    const QString codes[] = {QStringLiteral("de"), QStringLiteral("FR"), QString(), QStringLiteral("DE"),
                             QStringLiteral("fr")};
    // Only the first five entries carry text, t0 to t4, and all later repeats are empty. A load
    // that kept a repeat instead of the first would return empty text.
    const auto textOf = [](int i) { return i < 5 ? QStringLiteral("t%1").arg(i) : QString(); };
    const QByteArray stringBytes = bytesOf([&](TStream& out) {
        out.WriteInt(0);
        out.WriteString(QStringLiteral("Yes"));
        out.WriteInt(kRepeats);
        for (int i = 0; i < kRepeats; ++i) {
            out.WriteString(codes[i % 5]);
            out.WriteString(textOf(i));
            out.WriteInt(0);
        }
    });
    const QByteArray docBytes = bytesOf([&](TStream& out) {
        out.WriteString(QString());
        out.WriteInt(doc_visibility_public);
        out.WriteInt(0);
        makeDoc(QStringLiteral("Manual"), QString(), QByteArray()).SaveToStream(out);
        out.WriteInt(kRepeats);
        for (int i = 0; i < kRepeats; ++i) {
            out.WriteString(codes[i % 5]);
            makeDoc(textOf(i), QString(), QByteArray()).SaveToStream(out);
            out.WriteInt(0);
        }
        out.WriteInt(0);
    });

    TZorvTranslatedString s;
    TMemoryStream stringStream(stringBytes);
    const qint64 stringPeak = HeapPeakOf([&] { s.LoadFromStream(stringStream); });
    // The empty code counts as a language of its own and sorts first. de/DE and FR/fr each
    // collapse to the spelling read first.
    EXPECT_EQ(langCodes(s), (QStringList{"", "de", "FR"}));
    EXPECT_EQ(s.GetTranslation(u"Fr"), QStringLiteral("t1"));
    EXPECT_EQ(s.GetTranslation(u"de"), QStringLiteral("t0"));
    // Index 1 is the empty-code entry, whose first text, from entry 2, is t2.
    EXPECT_EQ(s.GetTranslationByIndex(1), QStringLiteral("t2"));

    TZorvTranslatedRtfDocItem doc;
    TMemoryStream docStream(docBytes);
    const qint64 docPeak = HeapPeakOf([&] { doc.LoadFromStream(docStream); });
    EXPECT_EQ(langCodes(doc), (QStringList{"", "de", "FR"}));
    EXPECT_EQ(doc.GetTranslation(u"fR").Title(), QStringLiteral("t1"));

    if (stringPeak < 0)
        GTEST_SKIP() << "the heap's peak is counted only under AddressSanitizer";
    // Each load's heap peak must stay below twice the serialised size of its record.
    EXPECT_LT(stringPeak, 2 * stringBytes.size()) << stringPeak << " bytes for a record of " << stringBytes.size();
    EXPECT_LT(docPeak, 2 * docBytes.size()) << docPeak << " bytes for a record of " << docBytes.size();
}

TEST_F(ZorvTranslatedText, AFailedLoadKeepsTheFirstTranslationOfEachCodeInTheOrderRead)
{
    QByteArray bytes = bytesOf([](TStream& out) {
        out.WriteInt(0);
        out.WriteString(QStringLiteral("Yes"));
        out.WriteInt(5);
        for (const char* lang : {"fr", "de", "FR", "nl", "DE"}) {
            out.WriteString(QString::fromLatin1(lang));
            out.WriteString(QString::fromLatin1(lang));
            out.WriteInt(0);
        }
    });
    // Chopping the last version int makes the fifth entry, DE, fail after its code and text were
    // read.
    bytes.chop(4);
    TMemoryStream stream(bytes);
    TZorvTranslatedString s;
    EXPECT_THROW(s.LoadFromStream(stream), EReadError);
    // FR repeated fr and was skipped. The cut DE would have repeated de, so de keeps its first
    // text.
    EXPECT_EQ(langCodes(s), (QStringList{"fr", "de", "nl"}));
    EXPECT_EQ(s.GetTranslation(u"DE"), QStringLiteral("de"));
    TZorvTranslatedString copy;
    // The copy carries all three kept entries, so a partly loaded object copies like a complete
    // one.
    copy.CopyFrom(s);
    EXPECT_EQ(copy.TranslationCount(), 3);
}

TEST_F(ZorvTranslatedText, ForgedCountsRaiseWithoutAllocating)
{
    const auto stringWithCount = [](qint32 aCount) {
        return bytesOf([&](TStream& out) {
            out.WriteInt(0);
            out.WriteString(QStringLiteral("x"));
            out.WriteInt(aCount);
        });
    };
    const QByteArray huge = QByteArray::fromHex("ffffff7f");
    // Each case claims more data than the stream holds: a translation count, the default text's
    // length, or a language code's length.
    const QByteArray cases[] = {
        stringWithCount(0x7FFFFFFF),
        QByteArray::fromHex("00000000") + huge,  // default text of 2^31-1 units
        QByteArray::fromHex("000000000000000001000000") + huge,  // a language code of 2^31-1 units
    };
    for (const QByteArray& bytes : cases) {
        TMemoryStream stream(bytes);
        EXPECT_THROW(TZorvTranslatedString().LoadFromStream(stream), EReadError) << bytes.toHex().constData();
    }
    // A negative count is read as no translations rather than as an error.
    TMemoryStream negative(stringWithCount(-5));
    TZorvTranslatedString s;
    s.LoadFromStream(negative);
    EXPECT_EQ(s.TranslationCount(), 0);

    // A document whose RTF length runs past the bytes left.
    TMemoryStream rtf(bytesOf([&](TStream& out) {
        // Empty key, flags 0, version 0, then title t, empty text and the forged RTF length.
        out.WriteString(QString());
        out.WriteInt(0);
        out.WriteInt(0);
        out.WriteString(QStringLiteral("t"));
        out.WriteString(QString());
        out.WriteInt(0x7FFFFFFF);
    }));
    EXPECT_THROW(TZorvTranslatedRtfDocItem().LoadFromStream(rtf), EReadError);
}

// ---- documents: streams and files -------------------------------------------

TEST_F(ZorvTranslatedText, DocumentRecordTreatsNonPositiveLengthAsNoRtf)
{
    // In the plain document record, zero and negative lengths clear the previous RTF. Unlike the
    // legacy form, a negative length does not take the whole stream.
    for (qint32 length : {0, -1, -100}) {
        TMemoryStream stream(bytesOf([&](TStream& out) {
            out.WriteString(QStringLiteral("t"));
            out.WriteString(QStringLiteral("x"));
            out.WriteInt(length);
        }));
        TZorvRtfDocItem doc;
        doc.SetRtf("old");
        doc.LoadFromStream(stream);
        EXPECT_EQ(doc.RtfLength(), 0) << length;
    }
}

TEST_F(ZorvTranslatedText, RtfAndTextStreams)
{
    TZorvRtfDocItem doc = makeDoc(QStringLiteral("t"), QStringLiteral("a\u00e9"), QByteArray("caf\xc3\xa9"));
    // RtfText decodes the RTF bytes as UTF-8.
    EXPECT_EQ(doc.RtfText(), QStringLiteral("caf\u00e9"));
    // The text is written as raw UTF-16 units, two bytes each, with no length prefix or
    // terminator.
    EXPECT_EQ(bytesOf([&](TStream& out) { doc.SaveTextToStream(out); }), QByteArray::fromHex("6100e900"));
    EXPECT_EQ(bytesOf([&](TStream& out) { doc.SaveRtfToStream(out); }), QByteArray("caf\xc3\xa9"));
    const TZorvRtfDocItem empty;
    EXPECT_TRUE(bytesOf([&](TStream& out) { empty.SaveTextToStream(out); }).isEmpty());
    EXPECT_TRUE(bytesOf([&](TStream& out) { empty.SaveRtfToStream(out); }).isEmpty());

    TMemoryStream source(QByteArray("0123456789"));
    source.SetPosition(4);
    // Reads the given count from the current position. -1 takes the whole stream from its start
    // and leaves it at the end, so the request for 1 byte afterwards raises, while 0 clears the
    // RTF.
    doc.LoadRtfFromStream(source, 3);
    EXPECT_EQ(doc.Rtf(), QByteArray("456"));
    doc.LoadRtfFromStream(source, -1);
    EXPECT_EQ(doc.Rtf(), QByteArray("0123456789"));
    doc.LoadRtfFromStream(source, 0);
    EXPECT_EQ(doc.RtfLength(), 0);
    EXPECT_THROW(doc.LoadRtfFromStream(source, 1), EReadError);
}

// A file that cannot be opened yields a marker that no test expects.
QByteArray fileBytes(const QString& aFileName)
{
    QFile file(aFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

TEST_F(ZorvTranslatedText, RtfFiles)
{
    TTempDir dir;
    TZorvRtfDocItem doc;
    doc.SetRtf("keep");
    // A failed open raises EFOpenError and leaves the existing RTF unchanged.
    EXPECT_THROW(doc.LoadRtfFromFile(dir.File("missing.rtf")), EFOpenError);
    EXPECT_EQ(doc.Rtf(), QByteArray("keep"));

    // The RTF holds an embedded NUL, so the length-taking constructor is used and the file round
    // trip must be byte-exact.
    doc.SetRtf(QByteArray("{\\rtf1 \0 x}", 11));
    doc.SaveRtfToFile(dir.File("doc.rtf"));
    EXPECT_EQ(fileBytes(dir.File("doc.rtf")), doc.Rtf());
    TZorvRtfDocItem loaded;
    loaded.LoadRtfFromFile(dir.File("doc.rtf"));
    EXPECT_EQ(loaded.Rtf(), doc.Rtf());
    // Saving into a folder that does not exist raises the same open error.
    EXPECT_THROW(doc.SaveRtfToFile(dir.File("no/such/folder/doc.rtf")), EFOpenError);
}

TEST_F(ZorvTranslatedText, TextFilesEndEveryLineWithCrLfInUtf8)
{
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("one"), QByteArray("one\r\n")},
        {QStringLiteral("a\rb\nc\r\nd"), QByteArray("a\r\nb\r\nc\r\nd\r\n")},
        {QStringLiteral("x\n"), QByteArray("x\r\n")},
        {QStringLiteral("a\r\r\nb\n\n"), QByteArray("a\r\n\r\nb\r\n\r\n")},
        {QStringLiteral("\u20ac caf\u00e9 \u4e2d"), QStringLiteral("\u20ac caf\u00e9 \u4e2d\r\n").toUtf8()},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        TZorvRtfDocItem doc;
        doc.SetText(c.text);
        doc.SaveTextToFile(dir.File("text.txt"));
        EXPECT_EQ(fileBytes(dir.File("text.txt")), c.bytes) << c.text.toStdString();
    }
}

}  // namespace

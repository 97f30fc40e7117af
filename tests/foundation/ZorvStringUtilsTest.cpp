/*
 * Checks TZorvStringUtils, a set of static text helpers, case by case: tokenizing and quote
 * stripping, key=value splitting, HTML and URL escaping, hexadecimal and number formatting, text
 * files, keyword searches, word splitting and right-to-left reordering. Where an outside reference
 * exists, as for URL decoding, a script run through RunOracle computes the expected values. Number
 * formatting runs once for each user locale through TUserLocaleTest, with the decimal point in the
 * tables replaced by that locale's separator. Files are written into a TTempDir that each test
 * owns.
 */
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserLocale.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <climits>

namespace {

using U = TZorvStringUtils;

// Builds a QString from UTF-8 bytes, so the tables can spell non-ASCII text as escaped UTF-8.
QString q(const char* aUtf8) { return QString::fromUtf8(aUtf8); }
// QString::fromUtf16 would drop a leading byte-order mark.
QString u16(const char16_t* aText) { return QStringView(aText).toString(); }

QStringList list(std::initializer_list<const char*> aItems)
{
    // Converts each item through q, so the case tables read like plain string lists.
    QStringList items;
    for (const char* item : aItems)
        items.append(q(item));
    return items;
}

// Decodes each text with Python's urllib.parse.unquote_plus.
QStringList unquotePlus(const QStringList& aTexts)
{
    // The texts go to the script as one compact JSON array, and its output is parsed back as a
    // JSON array of strings.
    const QByteArray input = QJsonDocument(QJsonArray::fromStringList(aTexts)).toJson(QJsonDocument::Compact);
    const TOracleResult result = RunOracle(QStringLiteral("urls.py"), {}, input);
    // On failure the result is a one-item list naming the error, which differs from any expected
    // list and shows the script's message in the failure.
    if (result.exitCode != 0)
        return {QStringLiteral("oracle failed: ") + result.errors};
    return QJsonDocument::fromJson(result.output.toUtf8()).toVariant().toStringList();
}

QByteArray readBytes(const QString& aFileName)
{
    QFile file(aFileName);
    // An unreadable file yields a marker text rather than an empty array, so it can't pass for an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

void writeBytes(const QString& aFileName, const QByteArray& aBytes)
{
    QFile file(aFileName);
    // ASSERT_TRUE in a void helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aBytes);
}

// Tokens, quotes and key=value lines

TEST(ZorvStringUtilsTokens, TokenizeGivesOnePieceMoreThanSeparators)
{
    struct Case {
        const char* separator;
        const char* text;
        QStringList pieces;
    } cases[] = {
        {",", "a,,b", list({"a", "", "b"})},
        {",", "", list({""})},
        {",", "a,", list({"a", ""})},
        {",", ",", list({"", ""})},
        {"|", "goalbar1|0.5|0.25.kv", list({"goalbar1", "0.5", "0.25.kv"})},
        {"^", "$00FF00^$00FFFF^$0000FF", list({"$00FF00", "$00FFFF", "$0000FF"})},
        {"", "a,b", list({"a,b"})},
        // The search resumes after the separator's first character only.
        {"ab", "xabyabz", list({"x", "by", "bz"})},
    };
    for (const Case& c : cases) {
        // Starts with a stale item to show that Tokenize clears the list first; the return value
        // is the piece count, one more than the separators found.
        QStringList sl{QStringLiteral("old")};
        EXPECT_EQ(U::Tokenize(sl, q(c.separator), q(c.text)), c.pieces.size()) << c.text;
        EXPECT_EQ(sl, c.pieces) << c.text;
    }
}

TEST(ZorvStringUtilsTokens, UnTokenizeJoinsWhatTokenizeSplits)
{
    // An empty list joins to a null string; each case then splits and rejoins to exactly its
    // original text, empty pieces included.
    EXPECT_EQ(U::UnTokenize({}, QStringLiteral(",")), QString());
    for (const char* text : {"a,,b", "", "a,", "one"}) {
        QStringList sl;
        U::Tokenize(sl, QStringLiteral(","), q(text));
        EXPECT_EQ(U::UnTokenize(sl, QStringLiteral(",")), q(text));
    }
}

TEST(ZorvStringUtilsTokens, Tokenize2KeepsQuotedSeparatorsAndQuotes)
{
    // Unlike Tokenize, an empty text gives no pieces at all. A separator between two double quotes
    // stays inside its piece and the quotes are kept, while an unclosed quote protects nothing, as
    // the "open case shows.
    struct Case {
        const char* text;
        QStringList pieces;
    } cases[] = {
        {R"(x,"y,z",w)", list({"x", R"("y,z")", "w"})},
        {"", {}},
        {"abc", list({"abc"})},
        {"a,", list({"a", ""})},
        {R"(a"b,c"d,e)", list({R"(a"b,c"d)", "e"})},
        {R"(a,"b")", list({"a", R"("b")"})},
        {R"("open,a)", list({R"("open)", "a"})},
        {R"("a,b")", list({R"("a,b")"})},
        {R"("a,b",c,"d,e",f)", list({R"("a,b")", "c", R"("d,e")", "f"})},
    };
    for (const Case& c : cases) {
        QStringList sl{QStringLiteral("old")};
        EXPECT_EQ(U::Tokenize2(sl, QStringLiteral(","), q(c.text)), c.pieces.size()) << c.text;
        EXPECT_EQ(sl, c.pieces) << c.text;
    }
}

TEST(ZorvStringUtilsTokens, StripQuotesTrimsThenDropsOneMatchingPair)
{
    // Trimming drops spaces, tabs and control characters at both ends; then one pair of matching
    // quotes, single or double, is removed, so an inner pair survives and a mismatched pair or a
    // lone quote stays.
    struct Case {
        const char* text;
        const char* stripped;
    } cases[] = {
        {"  \"x\"  ", "x"},  {"'x'", "x"},        {"\"x'", "\"x'"}, {"\"", "\""},
        {"\"\"", ""},        {" \t a \x01", "a"}, {"\"'x'\"", "'x'"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::StripQuotes(q(c.text)), q(c.stripped)) << c.text;
}

TEST(ZorvStringUtilsTokens, SplitKeyValuePairSplitsAtTheFirstEquals)
{
    // Key and value start as "old" to show both are always overwritten. On failure the key comes
    // back empty and the value keeps whatever follows the first '=', as "=b" shows; "novalue", and
    // a line starting with ';' under comment stripping, clear both. With stripComments, ';' and
    // '//' end the value.
    struct Case {
        const char* text;
        bool stripComments;
        bool ok;
        const char* key;
        const char* value;
    } cases[] = {
        {R"('name' = "a b" ; c)", true, true, "name", "a b"},
        {"=b", true, false, "", "b"},
        {"a=b//c", true, true, "a", "b"},
        {"a=b//c", false, true, "a", "b//c"},
        {"a=b;c", false, true, "a", "b;c"},
        {"novalue", true, false, "", ""},
        {" k = v = w ", false, true, "k", "v = w"},
        {";a=b", true, false, "", ""},
        {"x = 'q'", true, true, "x", "q"},
    };
    for (const Case& c : cases) {
        QString key = QStringLiteral("old");
        QString value = QStringLiteral("old");
        EXPECT_EQ(U::SplitKeyValuePair(q(c.text), key, value, c.stripComments), c.ok) << c.text;
        EXPECT_EQ(key, q(c.key)) << c.text;
        EXPECT_EQ(value, q(c.value)) << c.text;
    }
}

TEST(ZorvStringUtilsTokens, StripKeyValueQuotesKeepsComments)
{
    // The line is rewritten as key=value with no spaces around '=' and no quotes; a ';' inside the
    // value stays, and a line without '=' is only unquoted.
    EXPECT_EQ(U::StripKeyValueQuotes(q(R"( 'k' = "v w" )")), q("k=v w"));
    EXPECT_EQ(U::StripKeyValueQuotes(q(R"(a="b;c")")), q("a=b;c"));
    EXPECT_EQ(U::StripKeyValueQuotes(q(R"( "plain" )")), q("plain"));
}

// HTML and escaping

TEST(ZorvStringUtilsHtml, StripHtmlTagsCountsDepthEvenBelowZero)
{
    // Each '<' raises the depth and each '>' lowers it, even below zero, and only characters at
    // depth 0 are kept. In "a>b<c" the '>' drops to -1, hiding b, and '<' returns to 0 for c; in
    // "<p>1 < 2</p>" the lone '<' leaves everything after "1 " inside a tag.
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        {"a<b>c</b>d", "acd"}, {"a>b<c", "ac"},  {"a>>b<c<d", "ad"},
        {"x<<y>>z", "xz"},     {"", ""},         {"<p>1 < 2</p>", "1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::StripHtmlTags(q(c.html)), q(c.text)) << c.html;
}

TEST(ZorvStringUtilsHtml, HtmlEncodeEscapesAmpersandFirst)
{
    // Escaping '&' first keeps the entities made for other characters from being escaped again,
    // and an existing "&amp;" becomes "&amp;amp;". With convertLFs each line break, \r\n or \n,
    // becomes "<br />\n" and the final \r leaves nothing. HtmlEncodedSize must predict the exact
    // length.
    struct Case {
        const char* text;
        bool convertLFs;
        const char* html;
    } cases[] = {
        {"<a href='x'>", false, "&lt;a href=&#39;x&#39;&gt;"},
        {"\"&amp;\"", false, "&quot;&amp;amp;&quot;"},
        {"a\r\nb\nc\r", true, "a<br />\nb<br />\nc"},
        {"a\r\nb", false, "a\r\nb"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U::HtmlEncode(q(c.text), c.convertLFs), q(c.html)) << c.text;
        EXPECT_EQ(U::HtmlEncodedSize(q(c.text), c.convertLFs), q(c.html).size()) << c.text;
    }
}

TEST(ZorvStringUtilsHtml, HtmlDecodeReplacesAmpersandLast)
{
    EXPECT_EQ(U::HtmlDecode(q("&lt;b&gt; &quot;x&quot; &#39;y&#39; &amp;")), q("<b> \"x\" 'y' &"));
    // Replacing "&amp;" last means the '&' it yields isn't read as the start of another entity, so
    // "&amp;lt;" gives "&lt;", not "<".
    EXPECT_EQ(U::HtmlDecode(q("&amp;lt;")), q("&lt;"));
    const QString text = q("if a < b && c > 'd' then \"e\"");
    EXPECT_EQ(U::HtmlDecode(U::HtmlEncode(text, false)), text);
}

TEST(ZorvStringUtilsHtml, HtmlPartEndsOneCharacterAfterTheClosingTag)
{
    // The first "</html>", matched without regard to case, ends the part one character after it,
    // so a following \r\n is split between the part and the rest. Without a closing tag the part
    // is empty and the whole text is the rest.
    struct Case {
        const char* text;
        const char* part;
        const char* post;
    } cases[] = {
        {"<html>a</HTML>\r\nrest", "<html>a</HTML>\r", "\nrest"},
        {"x</html>", "x</html>", ""},
        {"no end", "", "no end"},
        {"</html>1</html>2", "</html>1", "</html>2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U::HtmlPart(q(c.text)), q(c.part)) << c.text;
        EXPECT_EQ(U::PostHtmlPart(q(c.text)), q(c.post)) << c.text;
    }
}

TEST(ZorvStringUtilsHtml, FixSpecialCharsWritesBackslashEscapes)
{
    EXPECT_EQ(U::FixSpecialChars(q("a\tb\nc\rd\"e'f\\g")), q(R"(a\tb\nc\rd\"e\'f\\g)"));
}

// URL escaping

TEST(ZorvStringUtilsUrl, URLEncodeEscapesEachCodeUnit)
{
    // Letters, digits and # % + - . / : = ? _ pass unchanged and a space becomes '+'. Any other
    // code unit becomes '%' and its value in upper-case hex without padding, so 0x100 gives "%100"
    // and 0xE9 gives "%E9": characters are not first turned into UTF-8 bytes.
    struct Case {
        QString text;
        const char* url;
    } cases[] = {
        {q("a b&c"), "a+b%26c"},
        {q("#%+-./:=?_AZaz09"), "#%+-./:=?_AZaz09"},
        {q("~!*\n"), "%7E%21%2A%0A"},
        {QString(QChar(0xE9)), "%E9"},
        {QString(QChar(0x100)), "%100"},
        {QString(QChar(0xFFF)), "%FFF"},
        {QString(QChar(0x20AC)), "%20AC"},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::URLEncode(c.text), q(c.url)) << c.url;
}

TEST(ZorvStringUtilsUrl, PythonUnquotePlusRestoresEncodedAscii)
{
    // '+' and '%' pass unescaped, so only texts without them come back.
    QString everyAscii;
    for (char16_t u = 1; u < 128; ++u) {
        if (u != u'+' && u != u'%')
            everyAscii += QChar(u);
    }
    const QStringList texts{everyAscii, q("a b&c"), q("name=J. Doe?x=1#top"), q("")};
    QStringList encoded;
    for (const QString& text : texts)
        encoded.append(U::URLEncode(text));
    // The script decodes each encoded text; equality with the originals shows every escape written
    // is one a standard decoder reads back.
    EXPECT_EQ(unquotePlus(encoded), texts);
}

TEST(ZorvStringUtilsUrl, URLDecodeDecodesLikePythonUnquotePlus)
{
    // Malformed escapes ("%zz", "%4", a bare '%') stay as they are, a raw non-ASCII character
    // passes through, and escaped bytes are joined and read as UTF-8, so three escapes can form
    // one character in either letter case.
    const QStringList urls = list({"a+b%26c", "%E2%82%AC", "%e2%82%ac", "100%", "%zz", "%4", "%%41",
                                   "\xC3\xA9+x", "caf%C3%A9", "%7E%21%2A%0A", ""});
    QStringList decoded;
    for (const QString& url : urls)
        decoded.append(U::URLDecode(url));
    EXPECT_EQ(decoded, unquotePlus(urls));
    EXPECT_EQ(decoded.mid(0, 7), list({"a b&c", "\xE2\x82\xAC", "\xE2\x82\xAC", "100%", "%zz", "%4", "%A"}));
}

TEST(ZorvStringUtilsUrl, URLDecodeTurnsBytesThatAreNoUtf8IntoReplacementCharacters)
{
    // A byte that can't be read as UTF-8 becomes U+FFFD rather than being dropped or kept raw;
    // URLEncode followed by URLDecode gives back ASCII text.
    EXPECT_EQ(U::URLDecode(q("a%FFb")), u16(u"a\uFFFDb"));
    EXPECT_EQ(U::URLDecode(U::URLEncode(q("a b&c"))), q("a b&c"));
}

// Numbers and hexadecimal text

TEST(ZorvStringUtilsHex, HexToIntReadsEveryCharacterAsCodeMinus55)
{
    // Letters count as their character code minus 55, so 'A' is 10 and 'f' is 47, and no character
    // is refused: ' ' counts -23 and 'z' 67. Eight digits fill 32 bits and wrap, so "80000000" is
    // INT_MIN and "FFFFFFFF" is -1; the longer cases pin the results the function gives them.
    struct Case {
        const char* hex;
        qint32 value;
    } cases[] = {
        {"00FF", 255},         {"AB12", 0xAB12},      {"ff", 47 * 16 + 47}, {"z1", 67 * 16 + 1},
        {"G", 16},             {" ", -23},            {"", 0},              {"7FFFFFFF", INT_MAX},
        {"80000000", INT_MIN}, {"FFFFFFFF", -1},      {"10FFFFFFFF", -1},   {"123456789", 0},
        {"00000000F", 0},      {"ABCDEFGHI", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::HexToInt(q(c.hex)), c.value) << c.hex;
}

TEST(ZorvStringUtilsHex, IntToHexWritesTheLowDigits)
{
    struct Case {
        // Writes exactly chars upper-case digits, padding with zeros or dropping higher digits
        // (0x1234 with 2 gives "34"); 0 characters give an empty string.
        qint32 n;
        int chars;
        const char* hex;
    } cases[] = {
        {255, 4, "00FF"}, {0x1234, 2, "34"}, {0, 0, ""}, {INT_MAX, 8, "7FFFFFFF"}, {1, 10, "0000000001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::IntToHex(c.n, c.chars), q(c.hex)) << c.hex;
}

TEST(ZorvStringUtilsHex, ParseVersionStringReadsThreeParts)
{
    struct Case {
        const char* text;
        qint32 major, minor, trivial;
    } cases[] = {
        {"3.14.159", 3, 14, 159}, {"2", 2, 0, 0}, {"1.x.7", 1, 0, 7}, {"", 0, 0, 0}, {"4.5.6.7", 4, 5, 6},
    };
    for (const Case& c : cases) {
        // Outputs start at -1 so each case shows every part is written: a missing or non-numeric
        // part becomes 0 and parts after the third are ignored.
        qint32 major = -1, minor = -1, trivial = -1;
        U::ParseVersionString(q(c.text), major, minor, trivial);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
        EXPECT_EQ(trivial, c.trivial) << c.text;
    }
}

// Run once for each user locale instantiated at the end of the file; TFormatSettings::User() holds
// the locale in effect.
class ZorvStringUtilsNumbers : public TUserLocaleTest {
protected:
    static QString withUserSeparator(const char* aText)
    {
        // Tables are written with '.', replaced here by the separator of the locale under test, so
        // one table serves every locale.
        return q(aText).replace(u'.', TFormatSettings::User().DecimalSeparator);
    }
};

TEST_P(ZorvStringUtilsNumbers, ZorvStrShowsSignificantDigits)
{
    // Mid-sized values are shown with d decimals but rounded more coarsely first: 12.345 keeps
    // only 12.3 and prints "12.300", 12 prints "12.000". Whole parts with more digits than d round
    // to an integer, as 12345.678 gives "12346". Large and tiny magnitudes switch to an exponent
    // with a sign and three digits.
    struct Case {
        double x;
        int digits;
        const char* text;
    } cases[] = {
        {0, 3, "0"},
        {12345678, 3, "1.235E+007"},
        {-12345678, 3, "-1.235E+007"},
        {12.345, 3, "12.300"},
        {-12.345, 3, "-12.300"},
        {12345.678, 3, "12346"},
        {0.012345, 3, "0.0120"},
        {0.5, 3, "0.500"},
        {12, 3, "12.000"},
        {100, 3, "100.000"},
        {9.9996, 3, "10.000"},
        // Whole numbers with more digits than d take the general scientific form.
        {12345, 3, "1.23E4"},
        {1000, 3, "1E3"},
        // Ties go to the even neighbour.
        {1234.5, 3, "1234"},
        {1235.5, 3, "1236"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        // mag 6 takes the fixed form, mag 7 the scientific one.
        {999999, 2, "1E6"},
        {1000001, 2, "1.00E+006"},
        // mag -4 (an exact power of ten) takes the fixed form, rounded to d places first.
        {0.0001, 3, "0.000"},
        {0.000123, 3, "0.000"},
        {-0.0001, 3, "0.000"},
        {0.00001, 3, "1.000E-005"},
        {0.000001, 3, "1.000E-006"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::ZorvStr(c.x, c.digits), withUserSeparator(c.text)) << c.x << " " << c.digits;
}

TEST_P(ZorvStringUtilsNumbers, DecimalToFractionStrUsesPowerOfTwoDenominators)
{
    // The fraction is shown over a power of two, reduced, after the whole part and a space. A
    // fraction that rounds away leaves only the whole part, or "0" with no sign as -0.01 shows; a
    // maximum of zero or below drops the fraction, so 1.5 gives "1".
    struct Case {
        double x;
        int maxDenominator;
        const char* text;
    } cases[] = {
        {2.75, 16, "2 3/4"}, {-0.5, 8, "-1/2"},  {-0.01, 8, "0"},     {0, 4, "0"},
        {3, 4, "3"},         {-2.5, 4, "-2 1/2"}, {0.3, 10, "5/16"},  {0.4, 3, "1/4"},
        {0.5, 0, "0"},       {1.5, -3, "1"},     {123456.5, 2, "123456 1/2"},
        // A fraction that rounds up to one stays a fraction.
        {2.99, 4, "2 1/1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::DecimalToFractionStr(c.x, c.maxDenominator), q(c.text)) << c.x << " " << c.maxDenominator;
}

TEST_P(ZorvStringUtilsNumbers, DimStrWritesFeetAndInches)
{
    // x is in inches: 30.5 is 2 feet and 6.5 inches. Rounding 2 rounds the inches to quarters,
    // each written as one fraction character, with ties to even (0.125 gives 0, 0.375 a half);
    // rounding 0 rounds to whole inches, again to even, so 30.5 gives 6 and 31.5 gives 8 (32
    // inches). Negative values put the sign on both parts: -18 gives -1' -6".
    struct Case {
        double x;
        int rounding;
        const char* text;
    } cases[] = {
        {30.5, 2, "2' 6\xC2\xBD\""}, {30.2, 2, "2' 6\xC2\xBC\""}, {30.7, 2, "2' 6\xC2\xBE\""},
        {30.1, 2, "2' 6\""},         {30.9, 2, "2' 7\""},         {0.125, 2, "0' 0\""},
        {0.375, 2, "0' 0\xC2\xBD\""}, {30.5, 0, "2' 6\""},        {31.5, 0, "2' 8\""},
        {30.2, -1, "2' 6\""},        {30.2, 1, "2' 7\""},         {-6, 0, "0' -6\""},
        {-18, 0, "-1' -6\""},        {30.5, 3, "0' 0\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::DimStr(c.x, c.rounding), q(c.text)) << c.x << " " << c.rounding;
}

INSTANTIATE_USER_LOCALES(ZorvStringUtilsNumbers);

// Files

TEST(ZorvStringUtilsFiles, GetTextFileContentsDecodesAndEndsLinesWithCrLf)
{
    // A UTF-8 mark, or a UTF-16 mark of either byte order, picks the decoding and is dropped.
    // Without a mark, text that isn't valid UTF-8 is read through a single-byte code page, as the
    // bytes after "caf" show. Every line ending, lone \r or \n included, becomes \r\n, a last line
    // without one gets one, and an empty file stays empty.
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"\xEF\xBB\xBF" "a\xC3\xA9\nb", q("a\xC3\xA9\r\nb\r\n")},
        {QByteArray("\xFF\xFE" "a\0\n\0", 6), q("a\r\n")},
        {QByteArray("\xFE\xFF\0a\0\r", 6), q("a\r\n")},
        {"x\r\ny", q("x\r\ny\r\n")},
        {"caf\xE9\r\n\x80", q("caf\xC3\xA9\r\n\xE2\x82\xAC\r\n")},
        {"a\rb\n\nc", q("a\r\nb\r\n\r\nc\r\n")},
        {"", q("")},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        writeBytes(dir.File(QStringLiteral("in.txt")), c.bytes);
        EXPECT_EQ(U::GetTextFileContents(dir.File(QStringLiteral("in.txt"))), c.text) << c.bytes.toHex().constData();
    }
}

TEST(ZorvStringUtilsFiles, ReadingAMissingFileRaisesButFileToCommaTextGivesEmpty)
{
    TTempDir dir;
    const QString missing = dir.File(QStringLiteral("missing.txt"));
    // A folder path raises the same open error as a missing file.
    EXPECT_THROW(U::GetTextFileContents(missing), EFOpenError);
    EXPECT_THROW(U::GetTextFileContents(dir.Path()), EFOpenError);
    // FileToCommaText swallows the open failure and gives an empty text; for a real file it joins
    // the lines with commas without quoting, so "b c" and ",d" come out as they are.
    EXPECT_EQ(U::FileToCommaText(missing), QString());
    EXPECT_EQ(U::FileToCommaText(dir.Path()), QString());

    writeBytes(dir.File(QStringLiteral("list.txt")), "a\r\nb c\r\n,d\r\n");
    EXPECT_EQ(U::FileToCommaText(dir.File(QStringLiteral("list.txt"))), q("a,b c,,d"));
}

TEST(ZorvStringUtilsFiles, WritersUseTheirEncodingAndCrLf)
{
    TTempDir dir;
    const QString file = dir.File(QStringLiteral("out.txt"));

    // The system's text files are UTF-8 without a byte-order mark.
    U::SetTextFileContents(file, q("caf\xC3\xA9\n\xE2\x82\xAC\r\nx \xE4\xB8\xAD"));
    // Each line break, \n or \r\n, is written as \r\n and a final one is added; an empty text
    // writes an empty file.
    EXPECT_EQ(readBytes(file), QByteArray("caf\xC3\xA9\r\n\xE2\x82\xAC\r\nx \xE4\xB8\xAD\r\n"));
    EXPECT_EQ(U::GetTextFileContents(file), q("caf\xC3\xA9\r\n\xE2\x82\xAC\r\nx \xE4\xB8\xAD\r\n"));
    U::SetTextFileContents(file, QString());
    EXPECT_EQ(readBytes(file), QByteArray());

    // SaveAsUTF8 writes a byte-order mark first, even for an empty list, and ends every line with
    // \r\n; the string overload splits at \n or \r.
    U::SaveAsUTF8(list({"a", "\xC3\xA9"}), file);
    EXPECT_EQ(readBytes(file), QByteArray("\xEF\xBB\xBF" "a\r\n\xC3\xA9\r\n"));
    U::SaveAsUTF8(q("x\ny\r"), file);
    EXPECT_EQ(readBytes(file), QByteArray("\xEF\xBB\xBF" "x\r\ny\r\n"));
    U::SaveAsUTF8(QStringList(), file);
    EXPECT_EQ(readBytes(file), QByteArray("\xEF\xBB\xBF"));

    // Each save replaced the file; no temporary file stays behind.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{QStringLiteral("out.txt")});
}

TEST(ZorvStringUtilsFiles, WritersRaiseWhenTheFileCannotBeCreated)
{
    TTempDir dir;
    const QString inMissingFolder = dir.File(QStringLiteral("missing/out.txt"));
    // Neither writer can create a file in a folder that doesn't exist, or at a path that is a
    // folder; each raises EFOpenError instead of failing silently.
    EXPECT_THROW(U::SetTextFileContents(inMissingFolder, q("x")), EFOpenError);
    EXPECT_THROW(U::SaveAsUTF8(q("x"), inMissingFolder), EFOpenError);
    EXPECT_THROW(U::SaveAsUTF8(q("x"), dir.Path()), EFOpenError);
}

TEST(ZorvStringUtilsFiles, Utf8StreamToStringKeepsTheByteOrderMark)
{
    // Unlike GetTextFileContents, the mark is kept as U+FEFF; decoding starts at the current
    // position, so from 3, past the mark, it is gone. Invalid bytes become U+FFFD.
    TMemoryStream stream(QByteArray("\xEF\xBB\xBF" "h\xC3\xA9"));
    EXPECT_EQ(U::Utf8StreamToString(stream), u16(u"\uFEFFh\u00E9"));
    stream.SetPosition(3);
    EXPECT_EQ(U::Utf8StreamToString(stream), u16(u"h\u00E9"));
    TMemoryStream invalid(QByteArray("a\xFF"));
    EXPECT_EQ(U::Utf8StreamToString(invalid), u16(u"a\uFFFD"));
}

// Words and searches

TEST(ZorvStringUtilsWords, KeywordSearchStopsAtTheDecidingKeyword)
{
    // With doinOr false every keyword must match a line, ignoring case (non-ASCII included); with
    // it true any one must. An empty keyword list finds nothing either way.
    const QStringList kwdFile = list({"Alpha", "beta", "Gamma", "\xC3\x89" "clair"});
    struct Case {
        QStringList keywords;
        bool doinOr;
        bool found;
    } cases[] = {
        {list({"alpha", "BETA"}), false, true},  {list({"alpha", "delta"}), false, false},
        {list({"delta", "alpha"}), false, false}, {list({"delta", "gamma"}), true, true},
        {list({"alpha", "delta"}), true, true},  {list({"delta", "omega"}), true, false},
        {{}, true, false},                       {{}, false, false},
        {list({"\xC3\xA9" "CLAIR"}), true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::KeywordSearch(kwdFile, c.keywords, c.doinOr), c.found) << c.keywords.join(u',').toStdString();
}

TEST(ZorvStringUtilsWords, FullTextSearchSumsTheStoredCounts)
{
    // Lines are name=count. With doinOr false every keyword must name a line with a number or the
    // sum is 0 (plum=x and the missing grape both fail); with it true unmatched or non-numeric
    // keywords add nothing, so apple, plum and PEAR give 3 + 5 = 8. "kiwi", having no '=', and
    // "a=b=4" count nothing.
    const QStringList itxtFile = list({"apple=3", "Pear=5", "plum=x", "fig=0", "kiwi", "a=b=4"});
    struct Case {
        QStringList keywords;
        bool doinOr;
        qint32 sum;
    } cases[] = {
        {list({"apple", "pear"}), false, 8},  {list({"apple", "plum"}), false, 0},
        {list({"apple", "plum", "PEAR"}), true, 8}, {list({"apple", "grape"}), false, 0},
        {list({"fig", "apple"}), true, 3},    {list({"kiwi", "a"}), true, 0},
        {{}, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::FullTextSearch(itxtFile, c.keywords, c.doinOr), c.sum) << c.keywords.join(u',').toStdString();
}

TEST(ZorvStringUtilsWords, TextToWordListSplitsAtEachOfTheFortyDelimiters)
{
    // The set has exactly 40 characters; each alone between "A" and "b" must split them into two
    // lower-cased words, and the stale "old" shows the list is cleared first.
    ASSERT_EQ(U::delimiters.size(), 40);
    for (QChar delimiter : U::delimiters) {
        QStringList words{QStringLiteral("old")};
        U::TextToWordList(QStringLiteral("A") + delimiter + QStringLiteral("b"), words);
        EXPECT_EQ(words, list({"a", "b"})) << int(delimiter.unicode());
    }
    QStringList words;
    // Runs of delimiters leave no empty words, every word is lower-cased, and the control
    // characters around the last word are not kept.
    U::TextToWordList(q("Hello, World! It\xE2\x80\x99s \xE2\x80\x9C" "fine\xE2\x80\x9D\t(really). hello \x01\xC3\x89T\xC3\x89\x02"),
                      words);
    EXPECT_EQ(words, list({"hello", "world", "it", "s", "fine", "really", "hello", "\xC3\xA9t\xC3\xA9"}));
}

TEST(ZorvStringUtilsWords, PosExFindsFromTheStartPosition)
{
    // Positions are 1-based and 0 means not found; a start of 0, a start past the end, an empty
    // pattern and an empty text each give 0. Single-character cases also check the QChar overload.
    struct Case {
        const char* sub;
        const char* text;
        qsizetype start;
        qsizetype at;
    } cases[] = {
        {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"b", "abcb", 0, 0},
        {"cb", "abcb", 1, 3}, {"", "abc", 1, 0}, {"x", "", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U::PosEx(q(c.sub), q(c.text), c.start), c.at) << c.sub << " in " << c.text;
        if (q(c.sub).size() == 1) {
            EXPECT_EQ(U::PosEx(q(c.sub).front(), q(c.text), c.start), c.at) << c.sub << " in " << c.text;
        }
    }
}

// Right-to-left text

TEST(ZorvStringUtilsBiDi, IsRtlCharFollowsTheRanges)
{
    // Each value checks one side of a range edge: right-to-left from 0x0590 to 0x06FF except the
    // gap 0x0660 to 0x066C, from 0x0750 but not at 0x0780, from 0x08A0, and within 0xFB00 to
    // 0xFDFF and 0xFE70 to 0xFEFF.
    struct Case {
        char16_t code;
        bool rtl;
    } cases[] = {
        {u'a', false},  {0x058F, false}, {0x0590, true},  {0x05D0, true},  {0x065F, true},  {0x0660, false},
        {0x066C, false}, {0x066D, true}, {0x06FF, true},  {0x0700, false}, {0x0750, true},  {0x0780, false},
        {0x089F, false}, {0x08A0, true}, {0xFB00, true},  {0xFDFF, true},  {0xFE00, false}, {0xFE70, true},
        {0xFEFF, true},  {0xFF00, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::IsRtlChar(QChar(c.code)), c.rtl) << std::hex << int(c.code);
}

TEST(ZorvStringUtilsBiDi, ConvertToBiDiFillsFromTheRight)
{
    // Two right-to-left letters are swapped, and a left-to-right word or number after them moves
    // to their left in its own order. Characters from the 0x0660 gap aren't right-to-left and stay
    // in place, and ",abc" shows a leading comma moving to the end even with no right-to-left
    // letter.
    struct Case {
        QString logical;
        QString visual;
    } cases[] = {
        {QStringLiteral("hello, world"), QStringLiteral("hello, world")},
        {QString(), QString()},
        {u16(u"\u05D0\u05D1"), u16(u"\u05D1\u05D0")},
        {u16(u"\u05D0\u05D1 cd"), u16(u"cd \u05D1\u05D0")},
        {u16(u"\u05D0 12"), u16(u"12 \u05D0")},
        {u16(u"\u0661\u0662"), u16(u"\u0661\u0662")},
        {QStringLiteral(",abc"), QStringLiteral("abc,")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U::ConvertToBiDi(c.logical), c.visual) << c.logical.toStdString();
}

}  // namespace

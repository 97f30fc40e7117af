/*
 * Text helpers for the rest of the system: splitting on separators (plain and quote-aware),
 * trimming and line splitting, key=value parsing, HTML and URL escaping, hexadecimal and decimal
 * number text, text files, keyword lookups and right-to-left reordering. The functions are mostly
 * independent, but several reuse SplitLines, Trim and StripQuotes. The file helpers go through
 * TFileStream, TZorvTextEncoding and SaveFileAtomically. Through indexOfText, an empty separator
 * is never found, so a split on it keeps the whole text as one piece.
 */
#include "foundation/ZorvStringUtils.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextCompare.h"
#include "foundation/ZorvTextEncoding.h"

#include <QFileInfo>
#include <QLatin1StringView>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace {

// QString::indexOf finds the empty text everywhere; here it is found nowhere.
qsizetype indexOfText(const QString& s, const QString& aSubStr, qsizetype aFrom)
{
    return aSubStr.isEmpty() ? -1 : s.indexOf(aSubStr, aFrom);
}

// Finds where the pieces of a quote-aware split end. Searches only move
// forward and the last double quote found is remembered, so that a split
// takes linear time whatever the quotes.
class TQuoteAwareSplitter {
public:
    // Holds references only, so both strings must outlive the splitter.
    TQuoteAwareSplitter(const QString& s, const QString& aSeparator) : fText(s), fSeparator(aSeparator) {}

    // The first separator at or after aFrom, unless a closed double quote
    // opens before it; then the first separator after the closing quote.
    qsizetype SplitPointFrom(qsizetype aFrom)
    {
        // For example, with separator "," in a,"b,c",d: from 0 the separator at 1 comes before the
        // quote at 2, giving 1. From 2, the quote at 2 precedes the separator at 4 and closes at
        // 6, giving the next separator after it, at 7. An unclosed quote is ignored and the plain
        // separator stands.
        const qsizetype separator = indexOfText(fText, fSeparator, aFrom);
        if (separator < 0)
            return -1;
        const qsizetype quote = QuoteFrom(aFrom);
        if (quote >= 0 && quote < separator) {
            const qsizetype closing = QuoteFrom(quote + 1);
            if (closing >= 0)
                return indexOfText(fText, fSeparator, closing + 1);
        }
        return separator;
    }

private:
    qsizetype QuoteFrom(qsizetype aFrom)
    {
        // The cached result stands when the last search began at or before aFrom and found either
        // no quote or one at or after aFrom; either way no quote lies between aFrom and fQuote.
        // Since fSearchedFrom starts at the maximum, the first call always searches.
        const bool known = fSearchedFrom <= aFrom && (fQuote < 0 || fQuote >= aFrom);
        if (!known) {
            fQuote = fText.indexOf(u'"', aFrom);
            fSearchedFrom = aFrom;
        }
        return fQuote;
    }

    const QString& fText;
    const QString& fSeparator;
    qsizetype fSearchedFrom = std::numeric_limits<qsizetype>::max();
    qsizetype fQuote = -1;
};

QChar hexDigit(quint32 aValue)
{
    // Masking with 15 keeps the index inside the sixteen digits.
    return QChar(u"0123456789ABCDEF"[aValue & 15]);
}

// The low aDigits hexadecimal digits of aValue, zero-padded.
void appendHex(QString& aOut, quint32 aValue, int aDigits)
{
    // Digits past the eighth are written as '0', since a 32-bit value has only eight; for example,
    // 0x1F with aDigits 4 gives "001F".
    for (int digit = aDigits - 1; digit >= 0; --digit)
        aOut += digit < 8 ? hexDigit(aValue >> (4 * digit)) : QChar(u'0');
}


bool passesURLEncodeUnescaped(char16_t u)
{
    // ASCII letters, digits and the ten listed marks, '%' and '+' among them, pass URLEncode
    // unchanged.
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           QStringView(u"#%+-./:=?_").contains(QChar(u));
}

// The double nearest to 10^k.
double powerOfTen(int k)
{
    // Parsing the text "1e<k>" gives the correctly rounded double rather than a product of
    // multiplications; from_chars reports out of range for large k, which maps to infinity or
    // zero.
    char text[16] = {'1', 'e'};
    const char* end = std::to_chars(text + 2, std::end(text), k).ptr;
    double value = 0;
    if (std::from_chars(text, end, value).ec == std::errc::result_out_of_range)
        return k > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

// The smallest m with aAbs <= 10^m, 10^m being the double nearest to it:
// log10 alone can miss by one next to a power of ten.
int magnitudeOf(double aAbs)
{
    // aAbs must be positive and finite. For example, 1000: the ceiling of log10 is 3, and it is
    // neither at most 100 nor above 1000, so 3. For 1001, the ceiling is 4, and 1001 is neither at
    // most 1000 nor above 10000, so 4.
    int mag = static_cast<int>(std::ceil(std::log10(aAbs)));
    if (aAbs <= powerOfTen(mag - 1))
        --mag;
    else if (aAbs > powerOfTen(mag))
        ++mag;
    return mag;
}

// x rounded to a multiple of 10^-aPlaces, exact decimal rounding of the
// binary value with ties to even. Doubles of at least 1e-5 carry no digit
// that rounding beyond 24 places could change.
double roundToDecimals(double x, int aPlaces)
{
    if (aPlaces > 24)
        return x;
    char text[64];
    // Fixed format with aPlaces digits rounds the exact binary value; when the text does not fit
    // in 64 characters, x is returned unrounded.
    const auto written = std::to_chars(text, std::end(text), x, std::chars_format::fixed, aPlaces);
    double value = x;
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, value);
    return value;
}

QString linesWithCrLf(const QStringList& aLines)
{
    // The exact size is counted first, so the text is allocated once; every line, the last
    // included, ends in CR LF.
    qsizetype size = 0;
    for (const QString& line : aLines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : aLines) {
        text += line;
        text += QLatin1StringView("\r\n");
    }
    return text;
}

// The text after the first "=" of the first item named aName; empty when
// there is none.
QString valueOfName(const QStringList& aItems, const QString& aName)
{
    for (const QString& item : aItems) {
        const qsizetype equals = item.indexOf(u'=');
        // Names compare with UnicodeSame; an item with no '=' is skipped.
        if (equals >= 0 && TZorvTextCompare::UnicodeSame(QStringView(item).left(equals), aName))
            return item.mid(equals + 1);
    }
    return QString();
}

bool isPunctuationOrSeparator(QChar c)
{
    switch (c.category()) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Tokens, quotes and key=value lines

qsizetype TZorvStringUtils::Tokenize(QStringList& sl, const QString& aSeparator, const QString& s)
{
    sl.clear();
    qsizetype from = 0;
    for (qsizetype at = indexOfText(s, aSeparator, from); at >= 0; at = indexOfText(s, aSeparator, from)) {
        sl.append(s.mid(from, at - from));
        // Resumes after the separator's first character only.
        from = at + 1;
    }
    // The text after the last match is always appended, so with a one-character separator, n
    // matches give n+1 pieces and an empty text gives one empty piece.
    sl.append(s.mid(from));
    return sl.size();
}

qsizetype TZorvStringUtils::Tokenize2(QStringList& sl, const QString& aSeparator, const QString& s)
{
    sl.clear();
    TQuoteAwareSplitter splitter(s, aSeparator);
    qsizetype from = 0;
    for (qsizetype at = splitter.SplitPointFrom(from); at >= 0; at = splitter.SplitPointFrom(from)) {
        sl.append(s.mid(from, at - from));
        from = at + 1;
    }
    // An empty text gives an empty list here, where Tokenize gives one empty piece; a trailing
    // separator still leaves a final empty piece. Quote characters stay in the pieces.
    if (!sl.isEmpty() || from < s.size())
        sl.append(s.mid(from));
    return sl.size();
}

QString TZorvStringUtils::UnTokenize(const QStringList& sl, const QString& aSeparator)
{
    return sl.join(aSeparator);
}

QString TZorvStringUtils::Trim(const QString& s)
{
    const QStringView trimmed = Trim(QStringView(s));
    // Returns s itself, shared, when nothing was trimmed.
    return trimmed.size() == s.size() ? s : trimmed.toString();
}

QStringView TZorvStringUtils::Trim(QStringView s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    // Any code unit at or below space counts as blank, control characters included; spaces above
    // U+0020 do not.
    while (from < to && s[from].unicode() <= u' ')
        ++from;
    while (to > from && s[to - 1].unicode() <= u' ')
        --to;
    return s.mid(from, to - from);
}

QStringList TZorvStringUtils::SplitLines(const QString& aText)
{
    QStringList lines;
    QStringView line;
    for (qsizetype at = 0; at < aText.size();) {
        at = NextLine(aText, at, line);
        // A final line end adds no empty line: "a\r\nb\n" gives "a" and "b". A text with no line
        // end at all is returned shared, and an empty text gives an empty list.
        lines.append(line.size() == aText.size() ? aText : line.toString());
    }
    return lines;
}

qsizetype TZorvStringUtils::NextLine(QStringView aText, qsizetype aFrom, QStringView& aLine)
{
    const qsizetype n = aText.size();
    qsizetype end = aFrom;
    while (end < n && aText[end] != u'\r' && aText[end] != u'\n')
        ++end;
    aLine = aText.mid(aFrom, end - aFrom);
    // CR, LF and CR LF each end one line; LF followed by CR counts as two ends, with an empty line
    // between them. The result is the index after the line end, which is n at the end.
    if (end < n && aText[end] == u'\r')
        ++end;
    if (end < n && aText[end] == u'\n')
        ++end;
    return end;
}

QString TZorvStringUtils::StripQuotes(const QString& s)
{
    const QString text = TZorvStringUtils::Trim(s);
    // After trimming, one pair of the same quote character is removed; the inside is not trimmed
    // again.
    if (text.size() >= 2 && text.front() == text.back() && (text.front() == u'"' || text.front() == u'\''))
        return text.mid(1, text.size() - 2);
    return text;
}

bool TZorvStringUtils::SplitKeyValuePair(const QString& s, QString& aKey, QString& aValue, bool aStripComments)
{
    aKey.clear();
    aValue.clear();
    QString text = s;
    // Cut at the first ';' and then at the first "//", even inside quotes.
    if (aStripComments) {
        const qsizetype semicolon = text.indexOf(u';');
        if (semicolon >= 0)
            text.truncate(semicolon);
        const qsizetype slashes = text.indexOf(QLatin1StringView("//"));
        if (slashes >= 0)
            text.truncate(slashes);
    }
    text = TZorvStringUtils::Trim(text);
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return false;
    aKey = StripQuotes(text.left(equals));
    aValue = StripQuotes(text.mid(equals + 1));
    // The key is what lies left of the first '='. The result is false when there is no '=' or the
    // key is empty after stripping, though aValue is still set in the latter case.
    return !aKey.isEmpty();
}

QString TZorvStringUtils::StripKeyValueQuotes(const QString& s)
{
    if (!s.contains(u'='))
        return StripQuotes(s);
    QString key;
    QString value;
    // Comments are not stripped here; each side loses its blanks and one quote pair, and an empty
    // key leaves the result starting with '='.
    SplitKeyValuePair(s, key, value, false);
    return key + u'=' + value;
}

// HTML and escaping

QString TZorvStringUtils::StripHtmlTags(const QString& s)
{
    QString text;
    text.reserve(s.size());
    // Brackets nest, so "<a<b>>x" keeps only "x"; the '<' and '>' themselves are never kept.
    qsizetype depth = 0;
    for (QChar c : s) {
        if (c == u'<')
            ++depth;
        else if (c == u'>')
            --depth;
        else if (depth == 0)
            text += c;
    }
    return text;
}

// One pass gives what the replacements in turn ("&" first, then line ends) give.
namespace {

// What HtmlEncode writes for c, where c does not stay as it is.
std::optional<QLatin1StringView> htmlReplacement(QChar c, bool aConvertLFs)
{
    // With aConvertLFs, CR maps to nothing and LF to "<br />\n", so CR LF gives a single break.
    switch (c.unicode()) {
    case u'&': return QLatin1StringView("&amp;");
    case u'<': return QLatin1StringView("&lt;");
    case u'>': return QLatin1StringView("&gt;");
    case u'"': return QLatin1StringView("&quot;");
    case u'\'': return QLatin1StringView("&#39;");
    case u'\r': return aConvertLFs ? std::optional(QLatin1StringView("")) : std::nullopt;
    case u'\n': return aConvertLFs ? std::optional(QLatin1StringView("<br />\n")) : std::nullopt;
    default: return std::nullopt;
    }
}

}  // namespace

QString TZorvStringUtils::HtmlEncode(const QString& s, bool aConvertLFs)
{
    // Most texts need no change: they are shared, not copied.
    if (std::none_of(s.begin(), s.end(), [aConvertLFs](QChar c) { return htmlReplacement(c, aConvertLFs).has_value(); }))
        return s;
    QString html;
    // The extra eighth is only a reserve; the string grows past it when needed.
    html.reserve(s.size() + s.size() / 8);
    for (QChar c : s) {
        if (const auto replacement = htmlReplacement(c, aConvertLFs))
            html += *replacement;
        else
            html += c;
    }
    return html;
}

qsizetype TZorvStringUtils::HtmlEncodedSize(const QString& s, bool aConvertLFs)
{
    // Equals the size of HtmlEncode's result without building it: each replaced character adds its
    // replacement's length minus one. For example, '&' adds 4, and a dropped CR subtracts 1.
    qsizetype size = s.size();
    for (QChar c : s) {
        if (const auto replacement = htmlReplacement(c, aConvertLFs))
            size += replacement->size() - 1;
    }
    return size;
}

QString TZorvStringUtils::HtmlDecode(const QString& s)
{
    // Only the five entities HtmlEncode writes are decoded, and "<br />" stays. "&amp;" goes last,
    // so "&amp;lt;" gives "&lt;" and not "<".
    QString text = s;
    text.replace(QLatin1StringView("&#39;"), QLatin1StringView("'"));
    text.replace(QLatin1StringView("&quot;"), QLatin1StringView("\""));
    text.replace(QLatin1StringView("&gt;"), QLatin1StringView(">"));
    text.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"));
    text.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    return text;
}

namespace {

// Where the text after the first "</html>" (ASCII case ignored) and the one
// character following it starts; -1 when there is none.
qsizetype endOfHtmlPart(const QString& s)
{
    const QStringView closingTag(u"</html>");
    // A comparison runs only where a '<' stands. When the tag ends the text, the result is one
    // past its end, and left and mid clamp it.
    for (qsizetype at = 0; at + closingTag.size() <= s.size(); ++at) {
        if (s[at] == u'<' && TZorvTextCompare::AsciiSame(QStringView(s).mid(at, closingTag.size()), closingTag))
            return at + closingTag.size() + 1;
    }
    return -1;
}

}  // namespace

QString TZorvStringUtils::HtmlPart(const QString& s)
{
    const qsizetype end = endOfHtmlPart(s);
    return end < 0 ? QString() : s.left(end);
}

QString TZorvStringUtils::PostHtmlPart(const QString& s)
{
    const qsizetype end = endOfHtmlPart(s);
    return end < 0 ? s : s.mid(end);
}

QString TZorvStringUtils::FixSpecialChars(const QString& s)
{
    QString text;
    text.reserve(s.size() + s.size() / 8);
    for (QChar c : s) {
        // The six characters become C-style backslash escapes; other control characters pass
        // unchanged.
        switch (c.unicode()) {
        case u'\t': text += QLatin1StringView("\\t"); break;
        case u'\n': text += QLatin1StringView("\\n"); break;
        case u'\r': text += QLatin1StringView("\\r"); break;
        case u'"': text += QLatin1StringView("\\\""); break;
        case u'\'': text += QLatin1StringView("\\'"); break;
        case u'\\': text += QLatin1StringView("\\\\"); break;
        default: text += c;
        }
    }
    return text;
}

QString TZorvStringUtils::URLEncode(const QString& s)
{
    QString url;
    url.reserve(s.size() * 2);
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u' ') {
            url += u'+';
        } else if (passesURLEncodeUnescaped(u)) {
            url += c;
        } else {
            url += u'%';
            // The hex digit count grows with the value: U+00E9 gives "%E9", and U+20AC gives
            // "%20AC". A surrogate pair is written as two separate escapes.
            appendHex(url, u, u > 0xFFF ? 4 : u > 0xFF ? 3 : 2);
        }
    }
    return url;
}

QString TZorvStringUtils::URLDecode(const QString& s)
{
    QByteArray bytes;
    bytes.reserve(s.size());
    qsizetype plainFrom = 0;
    auto takePlainUpTo = [&](qsizetype aEnd) { bytes += QStringView(s).mid(plainFrom, aEnd - plainFrom).toUtf8(); };
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'+') {
            takePlainUpTo(i);
            bytes += ' ';
            plainFrom = i + 1;
        } else if (s[i] == u'%' && i + 2 < s.size() && TZorvMathUtils::HexDigit(s[i + 1]) >= 0 && TZorvMathUtils::HexDigit(s[i + 2]) >= 0) {
            takePlainUpTo(i);
            bytes += static_cast<char>(TZorvMathUtils::HexDigit(s[i + 1]) * 16 + TZorvMathUtils::HexDigit(s[i + 2]));
            i += 2;
            plainFrom = i + 1;
        }
    }
    takePlainUpTo(s.size());
    return QString::fromUtf8(bytes);
}

// Numbers and hexadecimal text

qint32 TZorvStringUtils::HexToInt(const QString& aHex)
{
    if (aHex.size() == 9)
        return 0;
    // Any character outside 0-9 counts as its code minus 55, lower case and
    // all; the data server's check value is built on exactly this reading.
    quint32 sum = 0;
    for (QChar c : aHex) {
        const char16_t u = c.unicode();
        const quint32 digit = (u >= u'0' && u <= u'9') ? quint32(u - u'0') : quint32(u) - 55u;
        // Unsigned arithmetic wraps modulo 2^32, so beyond eight digits only the low 32 bits
        // remain; for example, "1F" gives 1*16 + 15 = 31.
        sum = sum * 16u + digit;
    }
    return static_cast<qint32>(sum);
}

QString TZorvStringUtils::IntToHex(qint32 n, int aChars)
{
    QString hex;
    hex.reserve(std::max(aChars, 0));
    // Taken as unsigned, so -1 with 8 characters gives "FFFFFFFF"; a count of 0 or less gives an
    // empty text.
    appendHex(hex, static_cast<quint32>(n), aChars);
    return hex;
}

void TZorvStringUtils::ParseVersionString(const QString& aVersion, qint32& aMajor, qint32& aMinor,
                                          qint32& aTrivial)
{
    aMajor = 0;
    aMinor = 0;
    aTrivial = 0;
    QStringList pieces;
    Tokenize(pieces, QStringLiteral("."), aVersion);
    qint32* const parts[] = {&aMajor, &aMinor, &aTrivial};
    // Parts missing from the text stay 0, and pieces after the third are ignored.
    for (qsizetype i = 0; i < 3 && i < pieces.size(); ++i)
        TZorvMathUtils::ZorvVal(pieces[i], *parts[i]);
}

QString TZorvStringUtils::ZorvStr(double x, int aSignificantDigits)
{
    if (x == 0)
        return QStringLiteral("0");
    if (!std::isfinite(x))
        return TZorvMathUtils::FloatToStr(x);
    // Beyond 64 digits the text no longer changes; below 0 there are none to show.
    const int d = std::clamp(aSignificantDigits, 0, 64);
    const int mag = magnitudeOf(std::fabs(x));
    // Magnitudes above 6 or below -4 switch to exponent form, with precision d + 1 and 3 exponent
    // digits.
    if (mag > 6 || mag < -4)
        return TZorvMathUtils::FloatToStrF(x, TFloatFormat::ffExponent, d + 1, 3);

    // Rounds to d decimal places before significant digits apply, so that
    // 0.000123 with d = 3 shows "0.000": kept, as pages have always shown it.
    const double rounded = roundToDecimals(x, d);
    int decimalPlaces = 0;
    // decimalPlaces only picks the branch below: it is nonzero when the rounded value has a
    // fraction and mag > d, or mag <= 0. For 123.456 with d 5, mag is 3, giving precision 5 and 5
    // digits. For 12345.6 with d 3, mag is 5, giving precision 5 and 0 digits. For 0.0456 with d
    // 3, rounded is 0.046 and mag is -1, giving precision 3 and 4 digits.
    if (rounded != std::trunc(rounded))
        decimalPlaces = std::max(mag > 0 ? mag - d : d - mag, 0);
    int precision = d;
    int digits = d;
    if (decimalPlaces != 0 && mag > 0) {
        precision = mag;
        digits = std::max(d - mag, 0);
    } else if (decimalPlaces != 0) {
        digits = d - mag;
    }
    return TZorvMathUtils::FloatToStrF(rounded, TFloatFormat::ffFixed, precision, digits);
}

QString TZorvStringUtils::DecimalToFractionStr(double x, int aMaxDenominator)
{
    // A limit of 0 or less counts as 1; the sign is kept apart and the work is done on |x|.
    const double m = aMaxDenominator > 0 ? aMaxDenominator : 1;
    const double whole = std::floor(std::fabs(x));
    // The fraction is first rounded to a multiple of 1/m. For example, 2.3 with m 8 gives 2/8 =
    // 0.25.
    const double frac = std::nearbyint(m * (std::fabs(x) - whole)) / m;
    // The smallest power of two that holds frac exactly, stopping at m.
    qint64 den = 1;
    // Doubling stops at the first exactly matching power of two or at the first one not below m.
    // For 0.25, den goes 1, 2, 4, so 2.3 gives "2 1/4".
    while (den < m && std::nearbyint(den * frac) / den != frac)
        den *= 2;
    const double num = std::nearbyint(den * frac);
    const QString fraction = TZorvMathUtils::FloatToStr(num) + u'/' + TZorvMathUtils::FloatToStr(den);

    const QString sign = x < 0 ? QStringLiteral("-") : QString();
    if (whole == 0)
        return num > 0 ? sign + fraction : QStringLiteral("0");
    return sign + TZorvMathUtils::FloatToStr(whole) + (num > 0 ? u' ' + fraction : QString());
}

QString TZorvStringUtils::DimStr(double x, int aRounding)
{
    double inches = 0;
    QString quarter;
    // x is in inches: -1, 0 and 1 floor, round or ceil to a whole inch, and any other value but 2
    // leaves inches 0.
    switch (aRounding) {
    case -1: inches = std::floor(x); break;
    case 0: inches = std::nearbyint(x); break;
    case 1: inches = std::ceil(x); break;
    case 2: {
        inches = std::floor(x);
        // Rounds the fraction to quarters; four quarters carry into the next inch. For example,
        // 27.6 gives quarters 2, so 2' 3 and the half sign.
        const double quarters = std::nearbyint((x - inches) * 4);
        if (quarters == 4)
            inches += 1;
        else if (quarters >= 1)
            quarter = QString(QChar(u"\u00BC\u00BD\u00BE"[static_cast<int>(quarters) - 1]));
        break;
    }
    default: break;
    }
    // Division and remainder truncate toward zero, as integer division does.
    return TZorvMathUtils::FloatToStr(std::trunc(inches / 12)) + QLatin1StringView("' ") +
           TZorvMathUtils::FloatToStr(std::fmod(inches, 12)) + quarter + u'"';
}

// Files

QString TZorvStringUtils::FileToCommaText(const QString& aFileName)
{
    // Empty when the name is not a regular file; otherwise the lines are joined by commas, with no
    // line ends kept.
    if (!QFileInfo(aFileName).isFile())
        return QString();
    return TZorvStringUtils::SplitLines(ReadTextFile(aFileName)).join(u',');
}

QString TZorvStringUtils::GetTextFileContents(const QString& aFileName)
{
    // Every line end becomes CR LF, and one is added after the last line.
    return linesWithCrLf(TZorvStringUtils::SplitLines(ReadTextFile(aFileName)));
}

QString TZorvStringUtils::ReadTextFile(const QString& aFileName)
{
    TFileStream stream(aFileName, TFileStream::TFileMode::fmOpenRead);
    // The whole file is read into one buffer of its size: EFOpenError when it cannot be opened,
    // EReadError when fewer bytes arrive.
    QByteArray bytes(stream.Size(), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), bytes.size());
    return TZorvTextEncoding::DecodeText(bytes);
}

void TZorvStringUtils::SetTextFileContents(const QString& aFileName, const QString& s)
{
    TZorvFileUtils::SaveFileAtomically(aFileName, TZorvTextEncoding::ToAnsi(linesWithCrLf(TZorvStringUtils::SplitLines(s))));
}

void TZorvStringUtils::SaveAsUTF8(const QStringList& aLines, const QString& aFileName)
{
    // The UTF-8 byte order mark comes first, then each line ended by CR LF.
    TZorvFileUtils::SaveFileAtomically(aFileName, QByteArray("\xEF\xBB\xBF") + linesWithCrLf(aLines).toUtf8());
}

void TZorvStringUtils::SaveAsUTF8(const QString& aText, const QString& aFileName)
{
    SaveAsUTF8(TZorvStringUtils::SplitLines(aText), aFileName);
}

QString TZorvStringUtils::Utf8StreamToString(TStream& aStream)
{
    QByteArray bytes;
    // Reserves the bytes left where known, then reads by Read from the current position until it
    // returns 0, so a stream of unknown size is read whole.
    bytes.reserve(std::max<qint64>(aStream.BytesLeft(), 0));
    QByteArray chunk(maxBufferSize, Qt::Uninitialized);
    for (qint64 n = aStream.Read(chunk.data(), chunk.size()); n > 0; n = aStream.Read(chunk.data(), chunk.size()))
        bytes.append(chunk.constData(), n);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Words and searches

bool TZorvStringUtils::KeywordSearch(const QStringList& aKwdFile, const QStringList& aKeywords, bool aDoinOr)
{
    bool found = false;
    for (const QString& keyword : aKeywords) {
        found = std::any_of(aKwdFile.begin(), aKwdFile.end(),
                            [&](const QString& item) { return TZorvTextCompare::UnicodeSame(item, keyword); });
        // With aDoinOr, it stops at the first keyword found; otherwise it stops at the first one
        // missing, so the result is true only when all are present. No keywords gives false either
        // way.
        if (aDoinOr ? found : !found)
            break;
    }
    return found;
}

qint32 TZorvStringUtils::FullTextSearch(const QStringList& aItxtFile, const QStringList& aKeywords, bool aDoinOr)
{
    // Unsigned, so that a sum past the 32-bit range wraps instead of overflowing.
    quint32 sum = 0;
    for (const QString& keyword : aKeywords) {
        qint32 value = 0;
        // value starts at 0 before ZorvVal reads the text after "keyword=".
        TZorvMathUtils::ZorvVal(valueOfName(aItxtFile, keyword), value);
        if (!aDoinOr && value == 0)
            return 0;
        sum += static_cast<quint32>(value);
    }
    return static_cast<qint32>(sum);
}

void TZorvStringUtils::TextToWordList(const QString& s, QStringList& aList)
{
    aList.clear();
    qsizetype from = 0;
    // The loop runs to s.size() inclusive, so the last word is taken without a trailing delimiter.
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !delimiters.contains(s[i]))
            continue;
        const QString word = TZorvStringUtils::Trim(s.mid(from, i - from));
        if (!word.isEmpty())
            aList.append(word.toLower());
        from = i + 1;
    }
}

qsizetype TZorvStringUtils::PosEx(const QString& aSubStr, const QString& s, qsizetype aStartPos)
{
    if (aStartPos < 1)
        return 0;
    // A one-based index of the first match at or after aStartPos, or 0 when there is none; for
    // example, "b" in "abcb" from 3 searches from index 2 and gives 4.
    return indexOfText(s, aSubStr, aStartPos - 1) + 1;
}

qsizetype TZorvStringUtils::PosEx(QChar c, const QString& s, qsizetype aStartPos)
{
    if (aStartPos < 1)
        return 0;
    // The same rule for a single character.
    return s.indexOf(c, aStartPos - 1) + 1;
}

// Right-to-left text

bool TZorvStringUtils::IsRtlChar(QChar c)
{
    static constexpr char16_t kRtlRanges[][2] = {
        {0x0590, 0x05FF}, {0x0600, 0x065F}, {0x066D, 0x06FF}, {0x0750, 0x077F},
        {0x08A0, 0x08FF}, {0xFB00, 0xFB4F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF},
    };
    const char16_t u = c.unicode();
    // A code unit counts as right-to-left when it falls inside any of the inclusive ranges.
    return std::any_of(std::begin(kRtlRanges), std::end(kRtlRanges),
                       [u](const char16_t(&range)[2]) { return u >= range[0] && u <= range[1]; });
}

QString TZorvStringUtils::ConvertToBiDi(const QString& s)
{
    QString visual(s.size(), Qt::Uninitialized);
    // Filled from the right; a left-to-right run keeps its own order.
    qsizetype write = s.size() - 1;
    qsizetype runStart = 0;
    qsizetype runLength = 0;
    auto placeRun = [&] {
        write -= runLength;
        std::copy_n(s.constData() + runStart, runLength, visual.data() + write + 1);
        runLength = 0;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Right-to-left characters, and punctuation or space met outside a left-to-right run, are
        // written one by one leftwards, reversing their order; punctuation inside a run stays in
        // it. With R1 and R2 right-to-left, "R1 R2 a b" gives "a b R2 R1".
        if (IsRtlChar(c) || (runLength == 0 && isPunctuationOrSeparator(c))) {
            placeRun();
            visual[write--] = c;
        } else {
            if (runLength == 0)
                runStart = i;
            ++runLength;
        }
    }
    // Places the last left-to-right run, which no later character ended.
    placeRun();
    return visual;
}

/*
 * Reads numbers that users type into doubles and 32-bit integers, and writes doubles as text in
 * general, exponent, fixed and number forms. TextToFloat checks the text character by character
 * against the given decimal separator, then passes an ASCII copy with a point to strtod_l under
 * the C locale. ZorvVal tries the user's settings first, then the comma settings, then the dot
 * settings. Writing goes through TDecimal: toDecimal rounds with std::to_chars, and
 * decimalFromText turns that text into significant digits and a point position. generalForm,
 * exponentForm and integerPart then lay those digits out with the separators from the settings.
 */
#include "foundation/ZorvMathUtils.h"

#include <QRandomGenerator>
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// Only space and tab count as blanks around a number; any other whitespace leaves the text no
// number.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// With aHex, the hexadecimal value of c; otherwise its decimal value. Either way, -1 marks a
// character that ends the digits.
int digitValue(QChar c, bool aHex)
{
    if (aHex)
        return TZorvMathUtils::HexDigit(c);
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? u - u'0' : -1;
}

// The checked ASCII text goes to strtod_l under the C locale, so neither the
// process locale nor strtod's extensions (inf, nan, hex) can reach it.
locale_t cLocale()
{
    // Created on the first call and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// A decimal number as 0.<digits> x 10^exponent, digits without leading or
// trailing zeros; no digits means zero.
struct TDecimal {
    bool negative = false;
    // ASCII significant digits; the first and the last are never '0'.
    std::string digits;
    // Where the point sits relative to the first digit: 1234.5 is digits "12345" with exponent 4.
    int exponent = 0;
};

// Parses the unsigned ASCII that std::to_chars writes, with an optional point and an optional 'e'
// and signed exponent. Example: "1.2300e-02" gives raw "12300", pointAt 1 and scientific exponent
// -2. Then first is 0 and last is 2, so digits are "123" and the exponent is 1 - 0 - 2 = -1, that
// is 0.123 x 10^-1.
TDecimal decimalFromText(std::string_view aText, bool aNegative)
{
    TDecimal result;
    result.negative = aNegative;
    // Stays -1 until a point is seen; then it is the count of digits before the point.
    int pointAt = -1;
    int scientificExponent = 0;
    std::string raw;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const char c = aText[i];
        if (c == '.') {
            pointAt = static_cast<int>(raw.size());
        } else if (c == 'e') {
            // atoi reads the sign and digits after 'e'. Nothing after the exponent is a digit of
            // the mantissa, so the loop ends here.
            scientificExponent = std::atoi(std::string(aText.substr(i + 1)).c_str());
            break;
        } else {
            raw.push_back(c);
        }
    }
    // With no point, every digit lies before it.
    if (pointAt < 0)
        pointAt = static_cast<int>(raw.size());
    std::size_t first = raw.find_first_not_of('0');
    // All zeros, or no digits, leave digits empty and exponent 0, which is the zero form.
    if (first == std::string::npos)
        return result;
    std::size_t last = raw.find_last_not_of('0');
    result.digits = raw.substr(first, last - first + 1);
    // Leading zeros move the point left. The fixed text "0.05" gives raw "005", pointAt 1 and
    // first 2, so the exponent is -1, that is 0.5 x 10^-1.
    result.exponent = pointAt - static_cast<int>(first) + scientificExponent;
    return result;
}

// aValue rounded to aPrecision significant digits and, when aDecimals >= 0,
// to at most aDecimals places after the point.
TDecimal toDecimal(double aValue, int aPrecision, int aDecimals)
{
    // signbit keeps the sign of -0.0 and of negatives that round to zero; each caller decides
    // whether to print it.
    const bool negative = std::signbit(aValue);
    const double magnitude = std::fabs(aValue);
    // Scientific text with at most 17 significant digits is short. Fixed text is only asked for
    // when exponent + aDecimals < aPrecision, so it also stays well below this size.
    char buffer[400];
    // Scientific form with aPrecision - 1 fraction digits gives exactly aPrecision significant
    // digits, rounded by to_chars.
    auto scientific = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, aPrecision - 1);
    TDecimal d = decimalFromText(std::string_view(buffer, scientific.ptr - buffer), negative);
    // When the point plus aDecimals falls inside the aPrecision digits, the decimals limit is the
    // tighter one. The value is then rounded again in fixed form, straight from the binary value
    // rather than from the first rounding. Zero skips this step.
    if (aDecimals >= 0 && !d.digits.empty() && d.exponent + aDecimals < aPrecision) {
        auto fixed = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                   std::chars_format::fixed, aDecimals);
        d = decimalFromText(std::string_view(buffer, fixed.ptr - buffer), negative);
    }
    return d;
}

// Returns aCount digits starting at index aFrom, with '0' for positions outside d.digits. A
// negative aFrom gives leading zeros: digits "5", exponent -1 and digitsOf(d, -1, 2) give "05".
QString digitsOf(const TDecimal& d, int aFrom, int aCount)
{
    QString s;
    for (int i = aFrom; i < aFrom + aCount; ++i)
        s += (i >= 0 && i < static_cast<int>(d.digits.size())) ? QChar(d.digits[i]) : QChar(u'0');
    return s;
}

// Writes one digit, then the separator and aMantissaDigits - 1 more digits, then E, a sign and at
// least aMinExpDigits exponent digits. The exponent is d.exponent - 1 because TDecimal counts from
// 0.<digits>. Example: digits "15", exponent 3, two mantissa digits, a plus sign and two exponent
// digits give "1.5E+02".
QString exponentForm(const TDecimal& d, int aMantissaDigits, bool aPlusSign, int aMinExpDigits,
                     QChar aDecimalSeparator)
{
    QString s = d.negative ? QStringLiteral("-") : QString();
    s += digitsOf(d, 0, 1);
    if (aMantissaDigits > 1)
        s += aDecimalSeparator + digitsOf(d, 1, aMantissaDigits - 1);
    // Zero has exponent 0.
    const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
    s += u'E';
    if (exponent < 0)
        s += u'-';
    else if (aPlusSign)
        s += u'+';
    s += QString::number(std::abs(exponent)).rightJustified(aMinExpDigits, u'0');
    return s;
}

// Returns the digits before the point, zero-padded where digits end earlier, or "0" for values
// below 1. A non-null separator goes every three digits from the right: "1234567" with ',' becomes
// "1,234,567".
QString integerPart(const TDecimal& d, QChar aThousandSeparator)
{
    QString s = d.exponent > 0 ? digitsOf(d, 0, d.exponent) : QStringLiteral("0");
    if (!aThousandSeparator.isNull()) {
        // Inserting from the right keeps the earlier insert positions valid.
        for (qsizetype at = s.size() - 3; at > 0; at -= 3)
            s.insert(at, aThousandSeparator);
    }
    return s;
}

// Uses exponent form when the integer part would be longer than aPrecision digits or the value is
// below 0.0001 (d.exponent < -3). Otherwise it writes plain digits without thousands separators.
// Example: 1e-5 has exponent -4 and prints as "1E-5" with aDigits 0, while 0.0001 has exponent -3
// and prints as "0.0001".
QString generalForm(const TDecimal& d, int aPrecision, int aDigits, QChar aDecimalSeparator)
{
    // Zero prints as "0" without a sign, also for -0.0.
    if (d.digits.empty())
        return QStringLiteral("0");
    const int count = static_cast<int>(d.digits.size());
    if (d.exponent > aPrecision || d.exponent < -3)
        return exponentForm(d, count, false, aDigits, aDecimalSeparator);
    QString s = d.negative ? QStringLiteral("-") : QString();
    s += integerPart(d, QChar());
    // Only digits past the point are written, so trailing zeros never appear.
    if (count > d.exponent)
        s += aDecimalSeparator + digitsOf(d, d.exponent, count - d.exponent);
    return s;
}

}  // namespace

const TFormatSettings& TZorvMathUtils::fDotFormatSettings()
{
    return TFormatSettings::EnUS();
}

const TFormatSettings& TZorvMathUtils::fCommaFormatSettings()
{
    // Built once on first use and shared by every later call.
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.DecimalSeparator = u',';
        s.ThousandSeparator = QChar(0x202F);
        s.ListSeparator = u';';
        return s;
    }();
    return settings;
}

// After trimming spaces and tabs, accepts an optional sign, then digits with at most one decimal
// separator and at least one digit. An optional e or E may follow, with an optional sign and at
// least one digit, and nothing else. Example with ',' as separator: " -1,5e3 " becomes "-1.5e3"
// and yields -1500, while "1.5" fails because '.' is not the separator.
bool TZorvMathUtils::TextToFloat(const QString& aText, double& aValue, const TFormatSettings& aSettings)
{
    qsizetype i = 0;
    qsizetype end = aText.size();
    while (i < end && isBlank(aText[i]))
        ++i;
    while (end > i && isBlank(aText[end - 1]))
        --end;
    std::string ascii;
    if (i < end && (aText[i] == u'+' || aText[i] == u'-'))
        ascii.push_back(static_cast<char>(aText[i++].unicode()));
    int mantissaDigits = 0;
    bool seenSeparator = false;
    for (; i < end; ++i) {
        const QChar c = aText[i];
        if (c >= u'0' && c <= u'9') {
            ascii.push_back(static_cast<char>(c.unicode()));
            ++mantissaDigits;
        } else if (c == aSettings.DecimalSeparator && !seenSeparator) {
            ascii.push_back('.');
            seenSeparator = true;
        } else {
            break;
        }
    }
    // A lone sign or a lone separator is no number.
    if (mantissaDigits == 0)
        return false;
    if (i < end && (aText[i] == u'e' || aText[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < end && (aText[i] == u'+' || aText[i] == u'-'))
            ascii.push_back(static_cast<char>(aText[i++].unicode()));
        int exponentDigits = 0;
        for (; i < end && aText[i] >= u'0' && aText[i] <= u'9'; ++i, ++exponentDigits)
            ascii.push_back(static_cast<char>(aText[i].unicode()));
        if (exponentDigits == 0)
            return false;
    }
    if (i != end)
        return false;
    errno = 0;
    const double value = strtod_l(ascii.c_str(), nullptr, cLocale());
    // Text too large for a double gives infinity and is refused; digits alone cannot give NaN.
    if (std::isinf(value) || std::isnan(value))
        return false;
    // aValue is left unchanged on every failure.
    aValue = value;
    return true;
}

// The user's separator is tried first. The comma and dot settings are only tried when the text
// holds that character, so "1,5" reads as 1.5 even where the user's separator is a point.
bool TZorvMathUtils::ZorvVal(const QString& aText, double& aValue)
{
    if (aText.isEmpty())
        return false;
    if (TextToFloat(aText, aValue, TFormatSettings::User()))
        return true;
    if (aText.contains(u',') && TextToFloat(aText, aValue, fCommaFormatSettings()))
        return true;
    return aText.contains(u'.') && TextToFloat(aText, aValue, fDotFormatSettings());
}

// Reads leading blanks, an optional sign, then decimal digits, or '$' and hexadecimal digits, with
// nothing after them. Decimal values are limited to the qint32 range for their sign. Hexadecimal
// values may use all 32 bits and wrap: "$FFFFFFFF" gives -1, and so does "-$1".
bool TZorvMathUtils::ZorvVal(const QString& aText, qint32& aValue)
{
    if (aText.isEmpty())
        return false;
    qsizetype i = 0;
    while (i < aText.size() && isBlank(aText[i]))
        ++i;
    bool negative = false;
    if (i < aText.size() && (aText[i] == u'+' || aText[i] == u'-'))
        negative = aText[i++] == u'-';
    const bool hex = i < aText.size() && aText[i] == u'$';
    if (hex)
        ++i;
    // The limit is checked after each digit, so magnitude never grows past it.
    const qint64 limit = hex ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    qint64 magnitude = 0;
    int digits = 0;
    for (; i < aText.size(); ++i, ++digits) {
        const int digit = digitValue(aText[i], hex);
        if (digit < 0)
            break;
        magnitude = magnitude * (hex ? 16 : 10) + digit;
        if (magnitude > limit)
            return false;
    }
    // A lone sign, a lone '$' or any trailing character fails.
    if (digits == 0 || i != aText.size())
        return false;
    // Negating through quint32 turns a magnitude of 0x80000000 into the lowest qint32 without
    // signed overflow.
    const qint32 value = static_cast<qint32>(static_cast<quint32>(magnitude));
    aValue = negative ? static_cast<qint32>(0u - static_cast<quint32>(value)) : value;
    return true;
}

// Keeps the low 16 bits of the qint32: "70000" gives 4464 and "-1" gives 65535.
bool TZorvMathUtils::ZorvVal(const QString& aText, quint16& aValue)
{
    qint32 value = 0;
    if (!ZorvVal(aText, value))
        return false;
    aValue = static_cast<quint16>(value);
    return true;
}

int TZorvMathUtils::HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool TZorvMathUtils::IsValidDouble(const QString& aText)
{
    double ignored;
    return ZorvVal(aText, ignored);
}

double TZorvMathUtils::StrToFloat(const QString& aText)
{
    double value = 0;
    return ZorvVal(aText, value) ? value : 0;
}

qint32 TZorvMathUtils::Random(qint32 aRange)
{
    return aRange > 0 ? static_cast<qint32>(QRandomGenerator::global()->bounded(aRange)) : 0;
}

// General form with 15 significant digits; aDigits 0 writes the exponent with as few digits as it
// needs.
QString TZorvMathUtils::FloatToStr(double aValue, const TFormatSettings& aSettings)
{
    return FloatToStrF(aValue, TFloatFormat::ffGeneral, 15, 0, aSettings);
}

QString TZorvMathUtils::FloatToStrF(double aValue, TFloatFormat aFormat, int aPrecision, int aDigits,
                                    const TFormatSettings& aSettings)
{
    if (std::isnan(aValue))
        return QStringLiteral("NAN");
    if (std::isinf(aValue))
        return aValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Precision is clamped to 1..17. aDigits is clamped to 0..4 when it counts exponent digits and
    // to 0..18 when it counts decimals.
    const int precision = std::clamp(aPrecision, 1, 17);
    const QChar separator = aSettings.DecimalSeparator;
    switch (aFormat) {
    case TFloatFormat::ffGeneral:
        return generalForm(toDecimal(aValue, precision, -1), precision, std::clamp(aDigits, 0, 4), separator);
    case TFloatFormat::ffExponent: {
        TDecimal d = toDecimal(aValue, precision, -1);
        // Only zero has no digits, so -0.0 prints without a minus.
        d.negative = d.negative && !d.digits.empty();
        return exponentForm(d, precision, true, std::clamp(aDigits, 0, 4), separator);
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber: {
        const int digits = std::clamp(aDigits, 0, 18);
        TDecimal d = toDecimal(aValue, precision, digits);
        // An integer part longer than precision digits falls back to general form, which then
        // writes an exponent. Example: 1e20 has exponent 21, which exceeds 15.
        if (d.exponent > precision)
            return generalForm(d, precision, 0, separator);
        // A negative value that rounds to no digits prints without a sign: -0.004 with 2 decimals
        // gives "0.00".
        QString s = d.negative && !d.digits.empty() ? QStringLiteral("-") : QString();
        s += integerPart(d, aFormat == TFloatFormat::ffNumber ? aSettings.ThousandSeparator : QChar());
        // digitsOf starting at d.exponent picks the digits after the point and pads with zeros, so
        // exactly that many decimals are written.
        if (digits > 0)
            s += separator + digitsOf(d, d.exponent, digits);
        return s;
    }
    }
    return QString();
}

#include "foundation/ZorvFormat.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvMathUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Widths and precisions beyond any text worth showing are capped, so a stray
// number in a format cannot overflow or ask for a huge padding.
constexpr qint64 kMaxNumber = 0xFFFF;

// Significant digits of e and g, and of the other floating-point
// conversions' rounding; decimals of f and n; digits of an exponent at least.
constexpr int kFloatPrecision = 15;
constexpr int kFixedDecimals = 2;
constexpr int kExponentDigits = 3;

struct TFormatItem {
    bool leftJustify = false;
    int width = 0;
    int precision = -1;
    QChar type;
};

[[noreturn]] void raiseInvalid(const QString& aFormat)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(aFormat));
}

[[noreturn]] void raiseMissing(const QString& aFormat)
{
    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(aFormat));
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Decimal digits at aAt, or -1 when there are none.
int readNumber(const QString& aFormat, qsizetype& aAt)
{
    if (aAt >= aFormat.size() || !isAsciiDigit(aFormat[aAt]))
        return -1;
    qint64 n = 0;
    for (; aAt < aFormat.size() && isAsciiDigit(aFormat[aAt]); ++aAt)
        n = std::min(kMaxNumber, n * 10 + (aFormat[aAt].unicode() - u'0'));
    return static_cast<int>(n);
}

bool isAt(const QString& aFormat, qsizetype aAt, QChar c) { return aAt < aFormat.size() && aFormat[aAt] == c; }

// Parses the item after its "%"; an index moves aArgIndex.
TFormatItem readItem(const QString& aFormat, qsizetype& aAt, qsizetype& aArgIndex)
{
    TFormatItem item;
    int number = readNumber(aFormat, aAt);
    if (number >= 0 && isAt(aFormat, aAt, u':')) {
        aArgIndex = number;
        ++aAt;
        number = -1;
    }
    if (number < 0) {
        if (isAt(aFormat, aAt, u'-')) {
            item.leftJustify = true;
            ++aAt;
        }
        number = readNumber(aFormat, aAt);
    }
    item.width = std::max(number, 0);
    if (isAt(aFormat, aAt, u'.')) {
        ++aAt;
        item.precision = std::max(readNumber(aFormat, aAt), 0);
    }
    if (aAt >= aFormat.size())
        raiseInvalid(aFormat);
    item.type = aFormat[aAt++].toLower();
    return item;
}

QString integerText(qint64 aValue, int aPrecision)
{
    const quint64 magnitude = aValue < 0 ? 0 - static_cast<quint64>(aValue) : static_cast<quint64>(aValue);
    QString digits = QString::number(magnitude).rightJustified(aPrecision, u'0');
    return aValue < 0 ? u'-' + digits : digits;
}

// An amount of money in the user's currency form, with thousands separators.
QString currencyText(double aValue, int aDecimals)
{
    // Infinities and NaN are no amount: they read as in the other conversions.
    if (!std::isfinite(aValue))
        return TZorvMathUtils::FloatToStrF(aValue, TFloatFormat::ffNumber, kFloatPrecision, 0);
    const TFormatSettings& settings = TFormatSettings::User();
    const QString amount = TZorvMathUtils::FloatToStrF(std::fabs(aValue), TFloatFormat::ffNumber, kFloatPrecision,
                                                       aDecimals >= 0 ? aDecimals : settings.CurrencyDecimals);
    // An amount that rounds to zero shows no sign.
    const bool negative = aValue < 0 && std::any_of(amount.cbegin(), amount.cend(), [](QChar c) {
                              return c >= u'1' && c <= u'9';
                          });
    const QStringView form = negative ? TFormatSettings::NegativeCurrencyForm(settings.NegCurrFormat)
                                      : TFormatSettings::CurrencyForm(settings.CurrencyFormat);
    QString text;
    for (QChar c : form) {
        if (c == u'$')
            text += settings.CurrencyString;
        else if (c == u'1')
            text += amount;
        else
            text += c == u' ' ? QChar(0x00A0) : c;
    }
    return text;
}

// The conversions of a floating-point argument: e scientific, f fixed, g the
// shorter general form, n fixed with thousands separators, m money.
QString floatText(QChar aType, int aPrecision, double aValue)
{
    switch (aType.unicode()) {
    case u'e':
        return TZorvMathUtils::FloatToStrF(aValue, TFloatFormat::ffExponent,
                                           aPrecision >= 0 ? aPrecision : kFloatPrecision, kExponentDigits);
    case u'f':
        return TZorvMathUtils::FloatToStrF(aValue, TFloatFormat::ffFixed, kFloatPrecision,
                                           aPrecision >= 0 ? aPrecision : kFixedDecimals);
    case u'g':
        return TZorvMathUtils::FloatToStrF(aValue, TFloatFormat::ffGeneral,
                                           aPrecision >= 0 ? aPrecision : kFloatPrecision, kExponentDigits);
    case u'n':
        return TZorvMathUtils::FloatToStrF(aValue, TFloatFormat::ffNumber, kFloatPrecision,
                                           aPrecision >= 0 ? aPrecision : kFixedDecimals);
    default:
        return currencyText(aValue, aPrecision);
    }
}

bool isFloatType(QChar aType)
{
    return aType == u'e' || aType == u'f' || aType == u'g' || aType == u'n' || aType == u'm';
}

QString itemText(const TFormatItem& aItem, const TFormatArg& aArg, const QString& aFormat)
{
    if (aItem.type == u'd') {
        if (const auto* value = std::get_if<qint64>(&aArg))
            return integerText(*value, aItem.precision);
    } else if (aItem.type == u's') {
        if (const auto* value = std::get_if<QString>(&aArg))
            return aItem.precision >= 0 ? value->left(aItem.precision) : *value;
    } else if (isFloatType(aItem.type)) {
        if (const auto* value = std::get_if<double>(&aArg))
            return floatText(aItem.type, aItem.precision, *value);
    }
    raiseInvalid(aFormat);
}

}  // namespace

QString TZorvFormat::Format(const QString& aFormat, const std::vector<TFormatArg>& aArgs)
{
    QString result;
    qsizetype argIndex = 0;
    qsizetype at = 0;
    while (at < aFormat.size()) {
        const qsizetype percent = aFormat.indexOf(u'%', at);
        if (percent < 0) {
            result += QStringView(aFormat).mid(at);
            break;
        }
        result += QStringView(aFormat).mid(at, percent - at);
        at = percent + 1;
        if (isAt(aFormat, at, u'%')) {
            result += u'%';
            ++at;
            continue;
        }
        const TFormatItem item = readItem(aFormat, at, argIndex);
        if (argIndex >= static_cast<qsizetype>(aArgs.size()))
            raiseMissing(aFormat);
        const QString text = itemText(item, aArgs[argIndex++], aFormat);
        result += item.leftJustify ? text.leftJustified(item.width) : text.rightJustified(item.width);
    }
    return result;
}

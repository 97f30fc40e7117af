/*
 * Checks TZorvFormat::Format, which fills the % items of a format string from a list of TFormatArg
 * values. Integer and string items are compared directly, and refused items must throw
 * EConvertError with a message quoting the whole format. The floating-point tests run once per
 * user locale given by INSTANTIATE_USER_LOCALES, so their expected texts carry placeholders that
 * are swapped for the current separators before comparing. The currency tests change the user
 * settings through TFormatSettings::SetUser before formatting, and the last test reads the
 * currency fields that TFormatSettings::ForLocale derives from a QLocale.
 */
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormat.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// One table row: a format, the values that fill it, and either the text it must give or, in the
// refusal test, the exact exception message.
struct FormatCase {
    const char* format;
    std::vector<TFormatArg> args;
    const char* expected;
};

TEST(ZorvFormat, FillsItemsFromTheArguments)
{
    // In "%1:s %0:s %s" the plain %s takes the argument after the last indexed one, so after %0:s
    // it reads index 1 and the text is "b a b". For %d a precision pads the digits with zeros
    // after the sign, so -7 with ".3" gives "-007"; for %s it cuts the text to that length.
    // Upper-case type letters are accepted, and the smallest qint64 prints in full.
    const FormatCase cases[] = {
        {"plain", {}, "plain"},
        {"%s has %d items", {QStringLiteral("list"), 3}, "list has 3 items"},
        {"100%% of %s", {QStringLiteral("x")}, "100% of x"},
        {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
        {"[%5d|%-5d|%.3d|%1.1d]", {42, 42, -7, 5}, "[   42|42   |-007|5]"},
        {"[%6s|%-6s|%.2s]", {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("abcdef")},
         "[   abc|abc   |ab]"},
        {"%D %S", {1, QStringLiteral("z")}, "1 z"},
        {"%d", {std::numeric_limits<qint64>::min()}, "-9223372036854775808"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(TZorvFormat::Format(QString::fromLatin1(c.format), c.args), QString::fromLatin1(c.expected))
            << c.format;
}

TEST(ZorvFormat, RefusesItemsTheArgumentsCannotFill)
{
    // An unknown letter, a trailing "%" or a letter the argument cannot fill gives the "invalid or
    // incompatible" message, while an item with no argument left, or an index past the end, gives
    // "No argument". Integers are not taken by %f, %e or %m, and a double is refused by %d, %s,
    // %x, %u and %p.
    const FormatCase cases[] = {
        {"%d", {QStringLiteral("x")}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"abc%", {1}, "Format 'abc%' invalid or incompatible with argument"},
        {"%s and %s", {QStringLiteral("a")}, "No argument for format '%s and %s'"},
        {"%2:s", {QStringLiteral("a")}, "No argument for format '%2:s'"},
        {"%e", {1}, "Format '%e' invalid or incompatible with argument"},
        {"%m", {QStringLiteral("1")}, "Format '%m' invalid or incompatible with argument"},
        {"%d", {2.5}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {2.5}, "Format '%s' invalid or incompatible with argument"},
        {"%x", {2.5}, "Format '%x' invalid or incompatible with argument"},
        {"%u", {2.5}, "Format '%u' invalid or incompatible with argument"},
        {"%p", {2.5}, "Format '%p' invalid or incompatible with argument"},
    };
    for (const FormatCase& c : cases) {
        try {
            TZorvFormat::Format(QString::fromLatin1(c.format), c.args);
            // Reached only when Format returns instead of throwing.
            ADD_FAILURE() << c.format << " accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.expected));
        }
    }
}

class ZorvFormatFloat : public TUserLocaleTest {};

// %f writes two decimals by default, and "%.0f" rounds 1234.7 up to 1235.
TEST_P(ZorvFormatFloat, FixedPointUsesTheUserDecimalSeparator)
{
    const QChar separator = TFormatSettings::User().DecimalSeparator;
    const FormatCase cases[] = {
        {"%f", {2.5}, "2#50"},
        {"%.3f", {-1.0 / 3}, "-0#333"},
        {"%.0f", {1234.7}, "1235"},
        {"%8.1f|", {3.14159}, "     3#1|"},
    };
    for (const FormatCase& c : cases) {
        const QString expected = QString::fromLatin1(c.expected).replace(u'#', separator);
        EXPECT_EQ(TZorvFormat::Format(QString::fromLatin1(c.format), c.args), expected) << c.format;
    }
}

// In the expected texts "#" stands for the user's decimal separator and "~"
// for the thousands separator.
QString inUserLocale(const char* aText)
{
    const TFormatSettings& settings = TFormatSettings::User();
    return QString::fromUtf8(aText).replace(u'#', settings.DecimalSeparator).replace(u'~', settings.ThousandSeparator);
}

TEST_P(ZorvFormatFloat, EveryFloatingPointTypeFormats)
{
    // From these rows: %e writes 15 significant digits and a signed three-digit exponent, its
    // precision counting significant digits, so "%.3e" of -0.000123456 gives "-1#23E-004". %g
    // drops trailing zeros and switches to an exponent for 0.00001, for 1e20 and for 1234.5 with
    // ".3". %n adds thousands separators and two decimals, rounding 999.999 up to "1~000#00". The
    // value 3.25 with ".1" comes out as "3#2".
    const FormatCase cases[] = {
        {"%e", {1234.5}, "1#23450000000000E+003"},
        {"%.3e", {-0.000123456}, "-1#23E-004"},
        {"%10.2e|", {5.0}, "  5#0E+000|"},
        {"%E", {0.0}, "0#00000000000000E+000"},
        {"%g", {1234.5}, "1234#5"},
        {"%g", {0.0001}, "0#0001"},
        {"%g", {0.00001}, "1E-005"},
        {"%.3g", {1234.5}, "1#23E003"},
        {"%g", {1e20}, "1E020"},
        {"%-8g|", {-2.0}, "-2      |"},
        {"%n", {1234567.891}, "1~234~567#89"},
        {"%.0n", {-1234.5}, "-1~234"},
        {"%-12.1n|", {1000.0}, "1~000#0     |"},
        {"%n", {999.999}, "1~000#00"},
        {"%2:.1f %0:g", {0.5, 2.0, 3.25}, "3#2 0#5"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(TZorvFormat::Format(QString::fromLatin1(c.format), c.args), inUserLocale(c.expected)) << c.format;
}

TEST_P(ZorvFormatFloat, MoneyTakesTheUserCurrencyForm)
{
    // A copy of the user settings; SetUser installs the changed copy before the %m items are
    // formatted.
    TFormatSettings settings = TFormatSettings::User();
    settings.CurrencyString = QStringLiteral("€");
    settings.CurrencyFormat = 3;
    settings.NegCurrFormat = 8;
    settings.CurrencyDecimals = 2;
    TFormatSettings::SetUser(settings);
    // With these settings the symbol follows the number after a no-break space, and negatives keep
    // a leading minus. -0.001 shows no sign once it is rounded to "0#00", and with no decimals 2.5
    // gives "2".
    const FormatCase trailing[] = {
        {"%m", {1234.5}, "1~234#50\u00A0€"},
        {"%m", {-1234.5}, "-1~234#50\u00A0€"},
        {"%.0m", {2.5}, "2\u00A0€"},
        {"%m", {-0.001}, "0#00\u00A0€"},
        {"[%12m]", {7.0}, "[      7#00\u00A0€]"},
    };
    for (const FormatCase& c : trailing)
        EXPECT_EQ(TZorvFormat::Format(QString::fromLatin1(c.format), c.args), inUserLocale(c.expected)) << c.format;

    // Here the symbol leads and negatives are wrapped in parentheses. "%.2m" shows that an
    // explicit precision overrides CurrencyDecimals.
    settings.CurrencyString = QStringLiteral("$");
    settings.CurrencyFormat = 0;
    settings.NegCurrFormat = 0;
    settings.CurrencyDecimals = 0;
    TFormatSettings::SetUser(settings);
    EXPECT_EQ(TZorvFormat::Format(QStringLiteral("%m"), {1234.5}), inUserLocale("$1~234"));
    EXPECT_EQ(TZorvFormat::Format(QStringLiteral("%m"), {-1234.5}), inUserLocale("($1~234)"));
    EXPECT_EQ(TZorvFormat::Format(QStringLiteral("%.2m"), {-1234.5}), inUserLocale("($1~234#50)"));
}

// Infinities and NaN read as every floating-point conversion writes them,
// the sign of a negative infinity kept, in no currency form.
TEST_P(ZorvFormatFloat, NonFiniteValuesKeepTheirSignInEveryConversion)
{
    // These settings give %m a parenthesised negative form, which "-INF" must not take.
    TFormatSettings settings = TFormatSettings::User();
    settings.CurrencyString = QStringLiteral("$");
    settings.CurrencyFormat = 0;
    settings.NegCurrFormat = 0;
    TFormatSettings::SetUser(settings);
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* type : {"e", "f", "g", "n", "m"}) {
        const QString format = u'%' + QString::fromLatin1(type);
        EXPECT_EQ(TZorvFormat::Format(format, {infinity}), QStringLiteral("INF")) << type;
        EXPECT_EQ(TZorvFormat::Format(format, {-infinity}), QStringLiteral("-INF")) << type;
        EXPECT_EQ(TZorvFormat::Format(format, {nan}), QStringLiteral("NAN")) << type;
    }
    // Width and "-" alignment still apply to the non-finite texts.
    EXPECT_EQ(TZorvFormat::Format(QStringLiteral("[%6.2m|%-5m]"), {-infinity, nan}), QStringLiteral("[  -INF|NAN  ]"));
}

INSTANTIATE_USER_LOCALES(ZorvFormatFloat);

TEST(ZorvFormatSettings, TheCurrencyFormComesFromTheLocale)
{
    // Each row names a locale, the currency symbol, the two form codes and the decimal count that
    // ForLocale must derive from it.
    const struct {
        const char* locale;
        const char* symbol;
        int format;
        int negative;
        int decimals;
    } cases[] = {
        {"en_US", "$", 0, 0, 2},
        {"de_DE", "€", 3, 8, 2},
        {"fr_FR", "€", 3, 15, 2},
        {"nl_NL", "€", 2, 14, 2},
        {"sv_SE", "kr", 3, 8, 2},
        {"ja_JP", "￥", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TFormatSettings settings = TFormatSettings::ForLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(settings.CurrencyString, QString::fromUtf8(c.symbol)) << c.locale;
        EXPECT_EQ(settings.CurrencyFormat, c.format) << c.locale;
        EXPECT_EQ(settings.NegCurrFormat, c.negative) << c.locale;
        EXPECT_EQ(settings.CurrencyDecimals, c.decimals) << c.locale;
    }
}

}  // namespace

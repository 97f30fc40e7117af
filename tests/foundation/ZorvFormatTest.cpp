#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormat.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

struct FormatCase {
    const char* format;
    std::vector<TFormatArg> args;
    const char* expected;
};

TEST(ZorvFormat, FillsItemsFromTheArguments)
{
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
    const FormatCase cases[] = {
        {"%d", {QStringLiteral("x")}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"abc%", {1}, "Format 'abc%' invalid or incompatible with argument"},
        {"%s and %s", {QStringLiteral("a")}, "No argument for format '%s and %s'"},
        {"%2:s", {QStringLiteral("a")}, "No argument for format '%2:s'"},
    };
    for (const FormatCase& c : cases) {
        try {
            TZorvFormat::Format(QString::fromLatin1(c.format), c.args);
            ADD_FAILURE() << c.format << " accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.expected));
        }
    }
}

class ZorvFormatFloat : public TUserLocaleTest {};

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

INSTANTIATE_USER_LOCALES(ZorvFormatFloat);

}  // namespace

/*
 * Checks TZorvMathUtils number conversion under each user locale. ZorvVal and IsValidDouble read
 * floats typed with a point or a comma, and ZorvVal reads 32-bit and 16-bit integers. FloatToStr
 * and FloatToStrF write numbers with the user's separator. A round trip ties the writer to the
 * reader, and a last test, run only when CTest sets QUENLAR_EXPECTED_DECIMAL, checks the user
 * settings against the process locale.
 */
#include "foundation/ZorvMathUtils.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>
#include <cfloat>

namespace {

class ZorvValUnderLocale : public TUserLocaleTest {};

TEST_P(ZorvValUnderLocale, ReadsNumbersTypedWithAPointOrAComma)
{
    // Either separator reads as the decimal point whatever the locale, and surrounding spaces are
    // trimmed. An exponent, a sign, or a bare leading or trailing point is allowed. A thousands
    // separator, inf, nan, hex floats, overflow and inner garbage are refused, while 1e-400
    // underflows and reads as 0.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {" 2.5 ", true, 2.5}, {"2,5", true, 2.5},    {"1e3", true, 1000},   {"-1.5E-2", true, -0.015},
        {"+7", true, 7},      {".5", true, 0.5},     {"5.", true, 5},       {"1.5.2", false, 0},
        {"abc", false, 0},    {"1,234.5", false, 0}, {"", false, 0},        {"inf", false, 0},
        {"nan", false, 0},    {"0x1p3", false, 0},   {"1e400", false, 0},   {"1e", false, 0},
        {"1e-400", true, 0},  {"12ab", false, 0},    {"2 5", false, 0},     {"-", false, 0},
        // The written text of the largest double lies above the double range.
        {"1.79769313486232E308", false, 0}, {"-1,79769313486232E308", false, 0},
    };
    for (const Case& c : cases) {
        // -99 marks an untouched output: on failure, ZorvVal must leave the value as it was.
        double value = -99;
        EXPECT_EQ(TZorvMathUtils::ZorvVal(QString::fromUtf8(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
        EXPECT_EQ(TZorvMathUtils::IsValidDouble(QString::fromUtf8(c.text)), c.ok) << c.text;
    }
    // StrToFloat gives 0 for unreadable text instead of reporting a failure.
    EXPECT_EQ(TZorvMathUtils::StrToFloat(QStringLiteral("x")), 0);
}

TEST_P(ZorvValUnderLocale, ReadsIntegersAndWords)
{
    // Integers take a $ hex prefix and a leading space, but not a trailing one. The range is that
    // of qint32, and $FFFFFFFF wraps to -1.
    struct Case {
        const char* text;
        bool ok;
        qint32 value;
    } cases[] = {
        {"$1F", true, 31},       {"42", true, 42},          {" -7", true, -7},
        {"12ab", false, 0},      {"1.0", false, 0},         {"", false, 0},
        {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
        {"$FFFFFFFF", true, -1}, {"$", false, 0},           {"7 ", false, 0},
    };
    for (const Case& c : cases) {
        qint32 value = -99;
        EXPECT_EQ(TZorvMathUtils::ZorvVal(QString::fromUtf8(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
    quint16 word = 0;
    // The 16-bit overload keeps the low 16 bits: 65537 is 65536 + 1, so word becomes 1.
    EXPECT_TRUE(TZorvMathUtils::ZorvVal(QStringLiteral("65537"), word));
    EXPECT_EQ(word, 1);
}

TEST_P(ZorvValUnderLocale, WritesFloatsWithTheUserSeparator)
{
    const QChar sep = TFormatSettings::User().DecimalSeparator;
    // The expected texts are written with a point and rewritten to the user's separator.
    auto withSep = [&](const char* aText) { return QString::fromUtf8(aText).replace(u'.', sep); };
    // FloatToStr uses fifteen significant digits. It writes fixed notation from 1E-4 up to just
    // below 1E15 and an exponent with a capital E beyond either end, and it prints -0 as 0.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},           {-0.0, "0"},         {2.5, "2.5"},          {-2.5, "-2.5"},
        {0.1, "0.1"},       {1.0 / 3, "0.333333333333333"},             {1e15, "1E15"},
        {123456789012345, "123456789012345"},   {0.0001, "0.0001"},    {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"}, {DBL_MAX, "1.79769313486232E308"},          {100, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TZorvMathUtils::FloatToStr(c.value), withSep(c.text)) << c.text;

    // ffExponent takes significant digits, then a minimum number of exponent digits: 12345678 with
    // 4 and 3 gives 1.235E+007. ffFixed takes digits after the point; halves round to even, and a
    // value that rounds to zero loses its minus sign.
    EXPECT_EQ(TZorvMathUtils::FloatToStrF(12345678, TFloatFormat::ffExponent, 4, 3), withSep("1.235E+007"));
    EXPECT_EQ(TZorvMathUtils::FloatToStrF(0.012345, TFloatFormat::ffExponent, 3, 2), withSep("1.23E-02"));
    EXPECT_EQ(TZorvMathUtils::FloatToStrF(12.3, TFloatFormat::ffFixed, 15, 3), withSep("12.300"));
    EXPECT_EQ(TZorvMathUtils::FloatToStrF(0.006, TFloatFormat::ffFixed, 15, 2), withSep("0.01"));
    EXPECT_EQ(TZorvMathUtils::FloatToStrF(-0.001, TFloatFormat::ffFixed, 15, 2), withSep("0.00"));
    EXPECT_EQ(TZorvMathUtils::FloatToStrF(2.5, TFloatFormat::ffFixed, 15, 0), withSep("2"));
    EXPECT_EQ(TZorvMathUtils::FloatToStrF(3.5, TFloatFormat::ffFixed, 15, 0), withSep("4"));
}

TEST_P(ZorvValUnderLocale, WrittenFloatsReadBack)
{
    for (double value : {0.1, -123.456, 1e-300, 6.02214076e23, 1.0 / 7}) {
        double back = 0;
        ASSERT_TRUE(TZorvMathUtils::ZorvVal(TZorvMathUtils::FloatToStr(value), back));
        // The relative tolerance of 1e-14 allows for the writer's rounding to fifteen digits.
        EXPECT_NEAR(back, value, std::abs(value) * 1e-14);
    }
}

INSTANTIATE_USER_LOCALES(ZorvValUnderLocale);

TEST(SystemLocale, UserSettingsFollowTheProcessLocale)
{
    // The variable holds the decimal character expected for the locale that CTest runs the binary
    // under; only its first byte is compared.
    const QByteArray expected = qgetenv("QUENLAR_EXPECTED_DECIMAL");
    if (expected.isEmpty())
        GTEST_SKIP() << "run by CTest under a named locale";
    EXPECT_EQ(TFormatSettings::User().DecimalSeparator, QChar(expected.at(0)));
}

}  // namespace

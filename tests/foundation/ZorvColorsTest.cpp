/*
 * Checks packed colours, words laid out as alpha, red, green, blue from the top byte, whose
 * encoder sets alpha to 0xFF. It also checks their two text forms and the ramps that mix two
 * colours. Html text reads red first, the '$' constant text reads red last, and ramps round each
 * channel's offset from c0 half to even.
 */
#include "foundation/ZorvColors.h"
#include "foundation/ZorvExceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using C = TZorvColors;

constexpr quint32 rgb(quint8 r, quint8 g, quint8 b) { return C::EncodeColor(r, g, b); }

TEST(ZorvColors, NamedColoursAreOpaque)
{
    const struct {
        quint32 color;
        quint32 expected;
    } cases[] = {
        {C::White(), 0xFFFFFFFF}, {C::Red(), 0xFFFF0000},    {C::Green(), 0xFF00FF00},
        {C::Yellow(), 0xFFFFFF00}, {C::Black(), 0xFF000000}, {C::Orange(), 0xFFFF8000},
        {C::Blue(), 0xFF0000FF},  {C::LightBlue(), 0xFFC0C0FF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.color, c.expected) << std::hex << c.expected;
}

TEST(ZorvColors, ChannelsPackAndUnpack)
{
    quint8 r = 0, g = 0, b = 0;
    // DecodeColor drops the top byte, the alpha.
    C::DecodeColor(0x12345678, r, g, b);
    EXPECT_EQ(r, 0x34);
    EXPECT_EQ(g, 0x56);
    EXPECT_EQ(b, 0x78);
    EXPECT_EQ(C::EncodeColor(0x34, 0x56, 0x78), 0xFF345678u);
    EXPECT_EQ(C::ZorvColorToARGB(C::Orange()), qint32(0xFFFF8000));
    // The bits are kept as they are, so a set top bit gives a negative number.
    EXPECT_EQ(C::ZorvColorToARGB(0x00000001), 1);
}

TEST(ZorvColors, WritesBothTextFormsRedFirst)
{
    EXPECT_EQ(C::ZorvColorToHtmlColor(C::Orange()), QStringLiteral("#FF8000"));
    EXPECT_EQ(C::ZorvColorToString(C::Orange()), QStringLiteral("$FF8000"));
    EXPECT_EQ(C::ZorvColorToHtmlColor(0x000A0B0C), QStringLiteral("#0A0B0C")) << "alpha dropped";
    EXPECT_EQ(C::ZorvColorToString(0x7FABCDEF), QStringLiteral("$ABCDEF"));
}

TEST(ZorvColors, ReadsHtmlColours)
{
    const struct {
        const char16_t* text;
        quint32 expected;
    } cases[] = {
        {u" #F80 ", rgb(255, 136, 0)},
        {u"#ff8000", rgb(255, 128, 0)},
        {u"FF8000", rgb(255, 128, 0)},
        {u"\t#0a0B0c\n", rgb(10, 11, 12)},
        {u"abc", rgb(0xAA, 0xBB, 0xCC)},
        {u"#12345", C::Black()},
        {u"##ff8000", C::Black()},
        {u"", C::Black()},
        {u"#", C::Black()},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // Text is trimmed and the '#' is optional; three digits stand each doubled, so F80 reads
        // as FF 88 00; any other digit count, or a second '#', gives Black.
        EXPECT_EQ(C::HtmlColorToZorvColor(text), c.expected) << text.toStdString();
        EXPECT_EQ(C::HtmlColorToZorvColor(C::ZorvColorToHtmlColor(c.expected)), c.expected);
    }
}

TEST(ZorvColors, ReadsColourConstantsWithRedLast)
{
    const struct {
        const char16_t* text;
        quint32 expected;
    } cases[] = {
        {u"$FF8000", rgb(0, 128, 255)},
        {u"$00FF8000", rgb(0, 128, 255)},
        {u"$ZZFF8000", rgb(0, 128, 255)},  // alpha digits are not read
        {u"$0000ff", C::Red()},
        {u"255", C::Red()},
        {u"$FF", C::Red()},  // too short for the hex form: read as an integer
        {u"65280", C::Green()},
        {u"-1", C::White()},
        {u"", C::Black()},
        {u"red", C::Black()},
        {u"$FF8000 ", C::Black()},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // Six hex digits after '$' are blue, green, red, and eight drop the leading alpha pair
        // unread; other text is read as a decimal integer, so 255 is red and 65280 green; text
        // that is neither, trailing space included, gives Black.
        EXPECT_EQ(C::StringToZorvColor(text), c.expected) << text.toStdString();
    }
}

TEST(ZorvColors, ColourConstantTextDoesNotReadBackAsWritten)
{
    const quint32 c = rgb(0x11, 0x22, 0x33);
    // Written red first but read red last, red and blue swap: 11 22 33 comes back as 33 22 11.
    EXPECT_EQ(C::StringToZorvColor(C::ZorvColorToString(c)), rgb(0x33, 0x22, 0x11));
}

TEST(ZorvColors, BadHexPairsRaise)
{
    const struct {
        const char16_t* text;
        bool html;
        const char16_t* message;
    } cases[] = {
        {u"#GG0000", true, u"'GG' is not a valid hexadecimal colour value in \"#GG0000\""},
        {u"#f8z", true, u"'zz' is not a valid hexadecimal colour value in \"#f8z\""},
        {u" 12 456", true, u"' 4' is not a valid hexadecimal colour value in \" 12 456\""},
        {u"$00800x", false, u"'0x' is not a valid hexadecimal colour value in \"$00800x\""},
        {u"$-12345", false, u"'-1' is not a valid hexadecimal colour value in \"$-12345\""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        try {
            (void)(c.html ? C::HtmlColorToZorvColor(text) : C::StringToZorvColor(text));
            ADD_FAILURE() << text.toStdString() << " accepted";
        } catch (const EConvertError& e) {
            // The message quotes the first bad pair and the untrimmed text; 'f8z' is doubled
            // before the check, hence 'zz', and ' 12 456' trims to the pairs 12, ' 4' and 56.
            EXPECT_EQ(e.Message(), QString::fromUtf16(c.message));
        }
    }
}

TEST(ZorvColors, RampClampsAndRoundsHalfToEven)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    const struct {
        double x, min, max;
        quint32 c0, c1, expected;
    } cases[] = {
        {5, 0, 10, C::Black(), C::White(), rgb(128, 128, 128)},    // 127.5 to even
        {-3, 0, 10, C::Black(), C::White(), C::Black()},
        {15, 0, 10, C::Black(), C::White(), C::White()},
        {2.5, 0, 10, C::Black(), C::White(), rgb(64, 64, 64)},     // 63.75
        {7, 7, 7, C::Black(), C::White(), rgb(128, 128, 128)},     // min = max: the middle
        {5, 0, 10, rgb(10, 0, 255), rgb(11, 3, 0), rgb(10, 2, 127)},  // 0.5, 1.5, -127.5 to even
        {12, 10, 0, C::Black(), C::White(), C::Black()},          // min > max clamps to min
        {-2, 10, 0, C::Black(), C::White(), C::White()},
        {2, 10, 0, C::Black(), C::White(), rgb(204, 204, 204)},
        {nan, 0, 10, C::Red(), C::Blue(), C::Red()},
        {huge, -huge, huge, C::Red(), C::Blue(), C::Red()},        // no position: c0
        {0, 0, 10, 0x00123456, C::White(), rgb(0x12, 0x34, 0x56)},  // always opaque
    };
    // t = (x - min) / (max - min), clamped to 0..1, and each channel is c0 plus t × (c1 - c0)
    // rounded half to even. So blue going from 255 to 0 at t = 0.5 gets an offset of -128 and ends
    // at 127, and with min 10 and max 0, x = 2 gives t = 0.8 and 204. A NaN t, as when max - min
    // overflows to infinity, gives c0.
    for (const auto& c : cases)
        EXPECT_EQ(C::GetColorOnRamp(c.x, c.c0, c.c1, c.min, c.max), c.expected)
            << c.x << " in " << c.min << ".." << c.max;
}

TEST(ZorvColors, RampColorsStopsShortInside)
{
    ZorvColorArray colors(5);
    C::RampColors(C::Black(), C::White(), colors);
    // Inner entries take t = i / n, not i / (n - 1), and the last is c1 itself: of five, 51, 102
    // and 153, then 255.
    EXPECT_EQ(colors, (ZorvColorArray{C::Black(), rgb(51, 51, 51), rgb(102, 102, 102), rgb(153, 153, 153),
                                      C::White()}));

    ZorvColorArray one(1);
    C::RampColors(C::Black(), C::White(), one);
    // A single entry is c1.
    EXPECT_EQ(one, ZorvColorArray{C::White()});

    ZorvColorArray none;
    C::RampColors(C::Black(), C::White(), none);
    EXPECT_TRUE(none.empty());

    ZorvColorArray two(2);
    C::RampColors(C::Red(), C::Green(), two);
    EXPECT_EQ(two, (ZorvColorArray{C::Red(), C::Green()}));

    ZorvColorArray halves(4);
    C::RampColors(rgb(0, 0, 0), rgb(2, 6, 10), halves);
    EXPECT_EQ(halves[2], rgb(1, 3, 5)) << "t = 2/4";
    // t = 1/4 gives offsets of 0.5, 1.5 and 2.5, rounded half to even to 0, 2 and 2.
    EXPECT_EQ(halves[1], rgb(0, 2, 2)) << "0.5, 1.5 and 2.5 to even";
}

}  // namespace

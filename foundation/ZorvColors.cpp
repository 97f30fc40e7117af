/*
 * Converts packed 0xRRGGBB colours to and from hex texts and integers, and blends between two
 * colours. Parsing goes through hexPair, which raises EConvertError on a bad digit. Writing goes
 * through hexByte. Both ramps go through rampColor, which blends each channel on its own.
 */
#include "foundation/ZorvColors.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvMathUtils.h"

#include <cmath>

namespace {

// Two hexadecimal digits as one channel; aText names the whole colour text
// in the message.
quint8 hexPair(const QString& aPair, const QString& aText)
{
    const int high = TZorvMathUtils::HexDigit(aPair[0]);
    const int low = TZorvMathUtils::HexDigit(aPair[1]);
    if (high < 0 || low < 0)
        throw EConvertError(
            QStringLiteral("'%1' is not a valid hexadecimal colour value in \"%2\"").arg(aPair, aText));
    return static_cast<quint8>(high * 16 + low);
}

QString hexByte(quint32 aValue)
{
    // Keeps only the low byte and pads it to two upper-case digits, so 0x0A becomes "0A".
    return QStringLiteral("%1").arg(aValue & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// The channel t of the way from a to b, rounded half to even.
quint8 rampChannel(quint8 a, quint8 b, double t)
{
    // Half steps go to the even integer under the default rounding mode: from 0 to 255 at t 0.5,
    // the step 127.5 becomes 128.
    const double step = std::nearbyint((int(b) - int(a)) * t);
    return static_cast<quint8>((a + static_cast<int>(step)) & 0xFF);
}

quint32 rampColor(quint32 c0, quint32 c1, double t)
{
    quint8 r0, g0, b0, r1, g1, b1;
    TZorvColors::DecodeColor(c0, r0, g0, b0);
    TZorvColors::DecodeColor(c1, r1, g1, b1);
    return TZorvColors::EncodeColor(rampChannel(r0, r1, t), rampChannel(g0, g1, t), rampChannel(b0, b1, t));
}

}  // namespace

void TZorvColors::DecodeColor(quint32 aColor, quint8& r, quint8& g, quint8& b)
{
    r = static_cast<quint8>(aColor >> 16);
    g = static_cast<quint8>(aColor >> 8);
    b = static_cast<quint8>(aColor);
}

qint32 TZorvColors::ZorvColorToARGB(quint32 c) { return static_cast<qint32>(c); }

QString TZorvColors::ZorvColorToHtmlColor(quint32 aColor)
{
    return QLatin1Char('#') + hexByte(aColor >> 16) + hexByte(aColor >> 8) + hexByte(aColor);
}

quint32 TZorvColors::HtmlColorToZorvColor(const QString& aColor)
{
    QString text = aColor.trimmed();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // The short form doubles each digit, so "#abc" reads as aa, bb, cc; any length other than 3 or
    // 6 after the '#' gives black.
    if (text.size() == 3)
        return EncodeColor(hexPair(QString(2, text[0]), aColor), hexPair(QString(2, text[1]), aColor),
                           hexPair(QString(2, text[2]), aColor));
    if (text.size() == 6)
        return EncodeColor(hexPair(text.mid(0, 2), aColor), hexPair(text.mid(2, 2), aColor),
                           hexPair(text.mid(4, 2), aColor));
    return Black();
}

QString TZorvColors::ZorvColorToString(quint32 c)
{
    return QLatin1Char('$') + hexByte(c >> 16) + hexByte(c >> 8) + hexByte(c);
}

quint32 TZorvColors::StringToZorvColor(const QString& s)
{
    const qsizetype n = s.size();
    if (s.startsWith(QLatin1Char('$')) && (n == 7 || n == 9))
        return EncodeColor(hexPair(s.mid(n - 2, 2), s), hexPair(s.mid(n - 4, 2), s), hexPair(s.mid(n - 6, 2), s));
    qint32 value = 0;
    if (TZorvMathUtils::ZorvVal(s, value)) {
        const quint32 bits = static_cast<quint32>(value);
        // A plain number is read with red in its lowest byte, so 255 gives pure red.
        return EncodeColor(static_cast<quint8>(bits), static_cast<quint8>(bits >> 8), static_cast<quint8>(bits >> 16));
    }
    return Black();
}

quint32 TZorvColors::GetColorOnRamp(double x, quint32 c0, quint32 c1, double aMin, double aMax)
{
    if (aMin < aMax) {
        if (x < aMin)
            x = aMin;
        else if (x > aMax)
            x = aMax;
    } else if (aMin > aMax) {
        if (x > aMin)
            x = aMin;
        else if (x < aMax)
            x = aMax;
    }
    // Equal bounds give the midpoint, and a reversed range still maps aMin to c0: with bounds 10
    // and 0 and x at 2.5, t is 0.75.
    double t = aMin == aMax ? 0.5 : (x - aMin) / (aMax - aMin);
    // Rounding a NaN channel to an integer is undefined.
    if (std::isnan(t))
        t = 0;
    return rampColor(c0, c1, t);
}

void TZorvColors::RampColors(quint32 c0, quint32 c1, ZorvColorArray& colors)
{
    const size_t n = colors.size();
    if (n == 0)
        return;
    colors[0] = c0;
    colors[n - 1] = c1;
    // Interior colours take t = i/n: with four colours, the middle two get 0.25 and 0.5, and the
    // last is c1 itself.
    for (size_t i = 1; i + 1 < n; ++i)
        colors[i] = rampColor(c0, c1, double(i) / double(n));
}

#pragma once
// Colours as 32-bit ARGB values (alpha in the top byte, then red, green and
// blue), their two text forms, and ramps between two colours.
//
// Every colour made here is opaque (alpha 255). The HTML form "#RRGGBB" reads
// back as written. The colour-constant form is read as $BBGGRR or $AABBGGRR
// (the last two digits are red), which is how stored legends hold colours,
// while ZorvColorToString writes $RRGGBB: a colour written by it reads back
// with red and blue exchanged. Ramps round each channel half to even.
// A hexadecimal pair that is no number raises EConvertError.
//
// TZorvColors is a static class; the engine's truth-value colours derive from it.

#include <QString>
#include <QtGlobal>
#include <vector>

using ZorvColorArray = std::vector<quint32>;
using ZorvDoubleArray = std::vector<double>;

class TZorvColors {
public:
    static constexpr quint32 EncodeColor(quint8 r, quint8 g, quint8 b)
    {
        return 0xFF000000u | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
    }
    // Alpha is ignored.
    static void DecodeColor(quint32 aColor, quint8& r, quint8& g, quint8& b);
    // The same bits as a signed integer: the colour already is ARGB.
    static qint32 ZorvColorToARGB(quint32 c);

    // "#RRGGBB" in upper-case hexadecimal; alpha is dropped.
    static QString ZorvColorToHtmlColor(quint32 aColor);
    // Reads "#RGB", "#RRGGBB", "RGB" or "RRGGBB", blanks around allowed; a
    // text of any other length gives opaque black.
    static quint32 HtmlColorToZorvColor(const QString& aColor);
    // "$RRGGBB" in upper-case hexadecimal; alpha is dropped.
    static QString ZorvColorToString(quint32 c);
    // Reads $BBGGRR or $AABBGGRR (alpha digits ignored), else an integer
    // whose low byte is red, else gives opaque black.
    static quint32 StringToZorvColor(const QString& s);

    // The colour at x on the straight ramp from c0 at aMin to c1 at aMax, x
    // clamped between the two; the middle when aMin equals aMax. A position
    // that is not a number gives c0.
    static quint32 GetColorOnRamp(double x, quint32 c0, quint32 c1, double aMin, double aMax);
    // colors[0] is c0 and the last entry c1; entry i between them lies at
    // i / n of the way (n the length), so the inner entries stop one step
    // short of c1.
    static void RampColors(quint32 c0, quint32 c1, ZorvColorArray& colors);

    static constexpr quint32 White() { return EncodeColor(255, 255, 255); }
    static constexpr quint32 Red() { return EncodeColor(255, 0, 0); }
    static constexpr quint32 Green() { return EncodeColor(0, 255, 0); }
    static constexpr quint32 Yellow() { return EncodeColor(255, 255, 0); }
    static constexpr quint32 Black() { return EncodeColor(0, 0, 0); }
    static constexpr quint32 Orange() { return EncodeColor(255, 128, 0); }
    static constexpr quint32 Blue() { return EncodeColor(0, 0, 255); }
    static constexpr quint32 LightBlue() { return EncodeColor(192, 192, 255); }
};

/*
 * Maps truth values and numbers to packed colours. Each scheme picks a base colour, and most pass
 * it through DataDissatisfactionAdjustedColor, which fades it toward white as the dissatisfaction
 * rises from 0 to 1.
 */
#include "engine/uKVEng_Colors.h"

#include "engine/uKVEng_Session.h"
#include "engine/uKVEng_Types.h"

#include <algorithm>
#include <cmath>

namespace {

// Channels round half to even and never leave 0..255, whatever the input.
quint8 channel(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<quint8>(std::nearbyint(std::clamp(v, 0.0, 255.0)));
}

}  // namespace

quint32 KvColors::DataDissatisfactionAdjustedColor(quint8 r, quint8 g, quint8 b, double dd)
{
    // NaN or full dissatisfaction gives white, and none leaves the colour unchanged. In between,
    // each channel moves that share of the way to 255, so a channel of 0 at dd 0.5 becomes 127.5,
    // which rounds to 128.
    if (std::isnan(dd) || dd >= 1)
        return White();
    if (dd <= 0)
        return EncodeColor(r, g, b);
    return EncodeColor(channel(r + dd * (255 - r)), channel(g + dd * (255 - g)), channel(b + dd * (255 - b)));
}

quint32 KvColors::DataDissatisfactionAdjustedColor(quint32 aColor, double dd)
{
    quint8 r, g, b;
    DecodeColor(aColor, r, g, b);
    return DataDissatisfactionAdjustedColor(r, g, b, dd);
}

quint32 KvColors::Legacy(double x)
{
    // Positive values shade green and negative ones red, by magnitude; zero and NaN give black.
    if (x > 0)
        return EncodeColor(0, x >= 1 ? 255 : channel(x * 255), 0);
    if (x < 0)
        return EncodeColor(x <= -1 ? 255 : channel(-x * 255), 0, 0);
    return Black();
}

quint32 KvColors::StopLightClasses(double x, double dd)
{
    const double band = DSession::gBooleanMiddleClassPercent / 100.0;
    quint32 color = Yellow();
    // The band edges count as the middle: with a 20 percent middle class, 0.2 is yellow and 0.21
    // is green. NaN is yellow.
    if (x > band)
        color = Green();
    else if (x < -band)
        color = Red();
    return DataDissatisfactionAdjustedColor(color, dd);
}

quint32 KvColors::StopLightRamp(double x, double dd)
{
    const double t = std::isnan(x) ? 0 : std::clamp(x, -1.0, 1.0);
    // Red stays full below zero and green at or above it, so -0.5 gives (255,128,0) and 0.5 gives
    // (128,255,0).
    const quint8 r = t < 0 ? 255 : channel((1 - t) * 255);
    const quint8 g = t < 0 ? channel((t + 1) * 255) : 255;
    return DataDissatisfactionAdjustedColor(r, g, 0, dd);
}

quint32 KvColors::Legend(double x, double dd, const ZorvColorArray& aColors, const ZorvDoubleArray& aBreaks)
{
    if (aColors.empty())
        return StopLightRamp(x, dd);
    if (x == ERROR_FLAG)
        return White();
    // A legend whose breaks do not match its colours stops at the last colour.
    std::size_t index = 0;
    // Each break not above x moves one colour on: breaks {0} with colours {red, green} give red
    // for -0.5 and green for 0.
    while (index < aBreaks.size() && index + 1 < aColors.size() && !(aBreaks[index] > x))
        ++index;
    return DataDissatisfactionAdjustedColor(aColors[index], dd);
}

quint32 KvColors::NonBoolean(double x)
{
    return x == ERROR_FLAG ? Orange() : LightBlue();
}

quint32 KvColors::TruenessToColor(double aTrueness, quint32 fColor, quint32 uColor, quint32 trColor)
{
    // Values between are placed on the ramp from the unknown colour toward the false or true
    // colour, by their magnitude.
    if (std::isnan(aTrueness) || aTrueness == 0)
        return uColor;
    if (aTrueness <= -1)
        return fColor;
    if (aTrueness >= 1)
        return trColor;
    if (aTrueness < 0)
        return GetColorOnRamp(-aTrueness, uColor, fColor, 0, 1);
    return GetColorOnRamp(aTrueness, uColor, trColor, 0, 1);
}

/*
 * Draws the goal-bar images that pages ask for by name. htGetKvImage lowercases the name, drops
 * its extension and splits it at "|" into type, style, x and dd. StyleColors picks the left,
 * middle and right colours from the style, and BarBrush turns them into a solid colour or a
 * gradient. The bar is filled, outlined in black faded by dd, and marked with DrawMarker's
 * pointers at x unless it is a histogram.
 */
#include "app/ui/uGoalBars.h"

#include "engine/uKVEng_Colors.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace {

// The extension starts at the last "." after the last path delimiter.
qsizetype ExtensionStart(const QString& aUrl)
{
    const qsizetype dot = aUrl.lastIndexOf(QLatin1Char('.'));
    const qsizetype delimiter = std::max(aUrl.lastIndexOf(QLatin1Char('/')), aUrl.lastIndexOf(QLatin1Char('\\')));
    // For "a.b/c" the dot (1) lies before the delimiter (3), so there is no extension and the
    // result is -1.
    return dot > delimiter ? dot : -1;
}

double ReadEnUsNumber(const QString& aText)
{
    double value = 0;
    // Text that fails to parse reads as 0.
    if (!TZorvMathUtils::TextToFloat(aText.trimmed(), value, TFormatSettings::EnUS()))
        return 0;
    return value;
}

QColor ToQColor(quint32 aColor)
{
    return QColor::fromRgba(aColor);
}

struct TBarColors {
    quint32 left = KvColors::Red();
    quint32 middle = KvColors::Yellow();
    quint32 right = KvColors::Green();
};

TBarColors StyleColors(const QString& aStyle, double x, double dd)
{
    const auto adj = [dd](quint32 aColor) { return KvColors::DataDissatisfactionAdjustedColor(aColor, dd); };
    TBarColors colors;
    // Each style is tested before the shorter names it contains, since "singlecolorfuzzystoplight"
    // also holds "fuzzystoplight" and "stoplight".
    if (aStyle.contains(QLatin1String("singlecolorfuzzystoplight"))) {
        // Only the left colour is painted for single-colour styles; the right, taken at -x, is the
        // one painted once "reversed_" swaps them.
        colors.left = KvColors::StopLightRamp(x, dd);
        colors.right = KvColors::StopLightRamp(-x, dd);
    } else if (aStyle.contains(QLatin1String("singlecolorstoplight"))) {
        // Above 0.34 is green, below -0.34 red, otherwise yellow: x = 0.5 gives green.
        if (x > 0.34) {
            colors.left = adj(KvColors::Green());
            colors.right = adj(KvColors::Red());
        } else if (x < -0.34) {
            colors.left = adj(KvColors::Red());
            colors.right = adj(KvColors::Green());
        } else {
            colors.left = colors.right = adj(KvColors::Yellow());
        }
    } else if (aStyle.contains(QLatin1String("fuzzystoplight"))) {
        colors = {adj(KvColors::Red()), adj(KvColors::Yellow()), adj(KvColors::Green())};
    } else if (aStyle.contains(QLatin1String("stoplight"))) {
        colors = {adj(KvColors::Red()), adj(KvColors::Black()), adj(KvColors::Green())};
    } else if (aStyle.contains(QLatin1String("histogram"))) {
        const qsizetype hash = aStyle.indexOf(QLatin1Char('#'));
        // The colour runs from the "#" on, as in "histogram#00ff00"; with no "#" it is black. The
        // right side is white, not faded by dd.
        colors.left = adj(hash < 0 ? KvColors::Black() : KvColors::HtmlColorToZorvColor(aStyle.mid(hash)));
        colors.right = KvColors::White();
    }
    // Only a "reversed_" prefix swaps the sides.
    if (aStyle.startsWith(QLatin1String("reversed_")))
        std::swap(colors.left, colors.right);
    return colors;
}

QBrush BarBrush(const QString& aStyle, const QRectF& aBar, const TBarColors& aColors, double x)
{
    if (aStyle.contains(QLatin1String("singlecolor")))
        return QBrush(ToQColor(aColors.left));
    QLinearGradient gradient(aBar.left(), 0, aBar.right(), 0);
    const QColor left = ToQColor(aColors.left);
    const QColor middle = ToQColor(aColors.middle);
    const QColor right = ToQColor(aColors.right);
    // Exact names only: the bar splits into thirds, with sharp steps at 0.33 to 0.34 and 0.66 to
    // 0.67.
    if (aStyle == QLatin1String("stoplight") || aStyle == QLatin1String("reversed_stoplight")) {
        gradient.setStops({{0, left}, {0.33, left}, {0.34, middle}, {0.66, middle}, {0.67, right}, {1, right}});
    } else if (aStyle == QLatin1String("fuzzystoplight") || aStyle == QLatin1String("reversed_fuzzystoplight")) {
        gradient.setStops({{0, left}, {0.5, middle}, {1, right}});
    } else if (aStyle.startsWith(QLatin1String("histogram"))) {
        // Stops must lie within 0..1, and Qt puts a stop before an earlier one
        // at the same place: x = 1 (edge 1.01) keeps only the left colour.
        const double edge = std::clamp((x + 1) / 2, 0.0, 1.0);
        // For x = 0 the edge is 0.5 and the right colour starts at 0.51; for x = -1 the edge is 0
        // and the right colour starts at 0.01.
        const double after = std::min(edge + 0.01, 1.0);
        gradient.setColorAt(0, left);
        if (edge > 0)
            gradient.setColorAt(edge, left);
        if (after > edge) {
            gradient.setColorAt(after, right);
            if (after < 1)
                gradient.setColorAt(1, right);
        }
    } else {
        // Any other style keeps a plain brush's gradient: black at the top, white below.
        gradient = QLinearGradient(0, aBar.top(), 0, aBar.bottom());
        gradient.setStops({{0, Qt::black}, {1, Qt::white}});
    }
    return QBrush(gradient);
}

// Two pointers at the value, one above and one below the bar.
void DrawMarker(QPainter& aPainter, double m, quint32 aColor)
{
    // A marker wholly outside the bitmap would draw nothing.
    if (!(m >= -4 && m <= TGoalBar::cWidth + 4))
        return;
    const QPolygonF marker({{m, 6}, {m - 4, 2}, {m - 4, 0}, {m + 4, 0}, {m + 4, 2}, {m, 6}, {m, 17}, {m - 4, 21},
                            {m - 4, 23}, {m + 4, 23}, {m + 4, 21}, {m, 17}});
    aPainter.setPen(QPen(ToQColor(aColor), 0.5));
    aPainter.setBrush(ToQColor(aColor));
    aPainter.drawPolygon(marker);
}

}  // namespace

bool TGoalBar::IsKvImageName(const QString& aUrl)
{
    const qsizetype start = ExtensionStart(aUrl);
    return start >= 0 && TZorvTextCompare::AsciiSame(QStringView(aUrl).mid(start), u".kv");
}

QImage TGoalBar::htGetKvImage(const QString& aUrl)
{
    const qsizetype extension = ExtensionStart(aUrl);
    QStringList parts;
    // Lowercasing first lets type and style match in any case.
    TZorvStringUtils::Tokenize(parts, QStringLiteral("|"), (extension < 0 ? aUrl : aUrl.left(extension)).toLower());
    if (parts.size() < 4)
        return {};
    // A bad x reads as 0, which puts the marker at the centre.
    const double x = ReadEnUsNumber(parts[2]);
    const double dd = ReadEnUsNumber(parts[3]);
    if (parts[0] != QLatin1String("goalbar"))
        return {};
    const QString& style = parts[1];
    const TBarColors colors = StyleColors(style, x, dd);

    QImage image(cWidth, cHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar runs from 5 to 206, so x * 100 + 105 puts -1 at 5, 0 at 105 and +1 at 205.
    const QRectF bar(QPointF(5, 2), QPointF(206, 21));
    painter.setPen(Qt::NoPen);
    painter.setBrush(BarBrush(style, bar, colors, x));
    painter.drawRoundedRect(bar, 2, 2);
    // The outline fades with dd, but never beyond 0.8: at dd 1 it is drawn as at 0.8.
    painter.setPen(QPen(ToQColor(KvColors::DataDissatisfactionAdjustedColor(KvColors::Black(), std::min(dd, 0.8))), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bar, 2, 2);
    // There is no marker once dd reaches 0.98, when x was left empty, or for a histogram, whose
    // colour split already shows x.
    if (dd < 0.98 && !parts[2].isEmpty() && !style.contains(QLatin1String("histogram")))
        DrawMarker(painter, x * 100 + 105, KvColors::DataDissatisfactionAdjustedColor(KvColors::Black(), dd));
    return image;
}

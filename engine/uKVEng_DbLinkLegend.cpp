// The legend and row statistics of a data link: class breaks, one colour and
// one label per class, and weighted statistics over the rows a host feeds in.

#include "engine/uKVEng_Colors.h"
#include "engine/uKVEng_DbLink.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"

#include <cmath>
#include <limits>

// Builds a data link's legend and gathers weighted statistics over its table's rows. The colours,
// breaks and labels settings are "^"-separated lists. An empty setting reads as the default for a
// goal, or for any other link; the setters store "" for that default and mark the legend dirty, so
// nClasses rebuilds it on next use. A host calls InitStatsData with the row count, fills
// ShapeInfos, calls AddStatsData for each row and then CalcStats; the MapColor methods then colour
// each row by its class. Value breaks use the mean, deviation, min and max of the last CalcStats.
const QString TDbLinkInfo::gDefGoalRenColorsStr = QStringLiteral("$00FF00^$00FFFF^$0000FF");
const QString TDbLinkInfo::gDefGoalRenBreaksStr = QStringLiteral("^^^^^^^^^");
const QString TDbLinkInfo::gDefGoalRenLabelsStr = QStringLiteral("True^-^False");
const QString TDbLinkInfo::gDefCalcRenColorsStr = QStringLiteral("$00440044^$00FFDDFF");
const QString TDbLinkInfo::gDefCalcRenBreaksStr = QStringLiteral("^^^^^^^^^");
const QString TDbLinkInfo::gDefCalcRenLabelsStr = QStringLiteral("max^^^^^^^^^min");

namespace {

QStringList items(const QString& s)
{
    QStringList list;
    TZorvStringUtils::Tokenize(list, QStringLiteral("^"), s);
    return list;
}

QString text(double x)
{
    return TZorvMathUtils::FloatToStr(x);
}

// Rounds to the nearest multiple of aStep: roundTo(23.7, 1) is 24 and roundTo(0.37, 0.1) is 0.4.
double roundTo(double x, double aStep)
{
    return std::nearbyint(x / aStep) * aStep;
}

}  // namespace

const QString& TDbLinkInfo::DefaultColorsStr() const { return fIsGoal ? gDefGoalRenColorsStr : gDefCalcRenColorsStr; }
const QString& TDbLinkInfo::DefaultBreaksStr() const { return fIsGoal ? gDefGoalRenBreaksStr : gDefCalcRenBreaksStr; }
const QString& TDbLinkInfo::DefaultLabelsStr() const { return fIsGoal ? gDefGoalRenLabelsStr : gDefCalcRenLabelsStr; }

QString TDbLinkInfo::RenColorsStr() const { return fRenColorsStr.isEmpty() ? DefaultColorsStr() : fRenColorsStr; }
QString TDbLinkInfo::RenBreaksStr() const { return fRenBreaksStr.isEmpty() ? DefaultBreaksStr() : fRenBreaksStr; }
QString TDbLinkInfo::RenLabelsStr() const { return fRenLabelsStr.isEmpty() ? DefaultLabelsStr() : fRenLabelsStr; }

void TDbLinkInfo::SetRenColorsStr(const QString& s)
{
    // Storing "" rather than the default lets a change between goal and other kinds pick up the
    // other kind's default.
    fRenColorsStr = s == DefaultColorsStr() ? QString() : s;
    fLegendDirty = true;
}

void TDbLinkInfo::SetRenBreaksStr(const QString& s)
{
    fRenBreaksStr = s == DefaultBreaksStr() ? QString() : s;
    fLegendDirty = true;
}

void TDbLinkInfo::SetRenLabelsStr(const QString& s)
{
    fRenLabelsStr = s == DefaultLabelsStr() ? QString() : s;
    fLegendDirty = true;
}

int TDbLinkInfo::nClasses()
{
    if (fLegendDirty)
        InitStatsClasses();
    return fnClasses;
}

void TDbLinkInfo::InitStatsClasses()
{
    // Only the number of break items is used here, not their texts; n breaks make n + 1 classes,
    // each with a weight, a label and a colour. Resizing keeps earlier entries, so labels not set
    // below keep their old text.
    const int nBreaks = static_cast<int>(items(RenBreaksStr()).size());
    fnClasses = nBreaks + 1;
    breaks.resize(nBreaks);
    classes.resize(fnClasses);
    labels.resize(fnClasses);
    colors.resize(fnClasses);
    if (fIsGoal)
        InitGoalBreaks(nBreaks);
    else
        InitValueBreaks(nBreaks);
    InitColors(nBreaks);
    fLegendDirty = false;
}

// The truth range from -1 to 1 in equal classes; labels at the two ends
// (and the middle) from the labels setting.
void TDbLinkInfo::InitGoalBreaks(int nBreaks)
{
    // With 4 breaks, size is 0.5 and the breaks are -0.75, -0.25, 0.25 and 0.75, so the middle
    // class, labels[nBreaks / 2] = labels[2], spans -0.25 to 0.25.
    const double size = 2.0 / nBreaks;
    for (int i = 0; i < nBreaks; ++i)
        breaks[i] = (i + 0.5) * size - 1;
    const QStringList given = items(RenLabelsStr());
    if (given.size() == 2) {
        labels[0] = given[0];
        labels[nBreaks] = given[1];
    } else if (given.size() == 3) {
        labels[0] = given[0];
        labels[nBreaks / 2] = given[1];
        labels[nBreaks] = given[2];
    }
}

// Six standard deviations around the mean in round steps.
void TDbLinkInfo::InitValueBreaks(int nBreaks)
{
    // With no spread, the first label shows the mean (unchanged when the mean is ERROR_FLAG), the
    // other labels go blank, and the breaks keep their earlier values.
    if (stdDev <= 0) {
        labels[0] = mean == ERROR_FLAG ? labels[0] : text(mean);
        for (int i = 1; i <= nBreaks; ++i)
            labels[i].clear();
        return;
    }
    // With mean 50, stdDev 10 and 5 breaks, size is 60 / 6 = 10 and start is 20, giving breaks 30,
    // 40, 50, 60 and 70.
    double size = 6 * stdDev / (nBreaks + 1);
    double start = mean - 3 * stdDev;
    // When no value is negative, the classes split 0..max instead: mean 2, stdDev 3, min 0, max 12
    // and 5 breaks give start 0, size 2 and breaks 2, 4, 6, 8, 10.
    if (start < 0 && min >= 0) {
        start = 0;
        size = max / (nBreaks + 1);
    }
    // m is the power of ten at or above size, and both values are rounded to a tenth of m: size
    // 0.37 gives m 1, so it rounds to 0.4.
    const double m = std::pow(10.0, std::ceil(std::log10(size)));
    size = roundTo(size, m / 10);
    start = roundTo(start, m / 10);
    for (int i = 0; i < nBreaks; ++i)
        breaks[i] = (i + 1) * size + start;
    // The first label is open ("< 30") when values lie below start, else closed ("20 ... < 30");
    // the last is closed ("70 ... 80") when the top class reaches max, else open (">= 70").
    labels[0] = start > min ? QStringLiteral("< ") + text(breaks[0])
                            : text(start) + QStringLiteral(" ... < ") + text(breaks[0]);
    for (int i = 1; i < nBreaks; ++i)
        labels[i] = text(breaks[i - 1]) + QStringLiteral(" ... < ") + text(breaks[i]);
    const double last = breaks[nBreaks - 1];
    labels[nBreaks] = last + size >= max ? text(last) + QStringLiteral(" ... ") + text(last + size)
                                         : QStringLiteral(">= ") + text(last);
}

// Two colours ramp from the second (first class) to the first (last
// class); three run from the third through the second to the first; a single
// colour paints every class.
void TDbLinkInfo::InitColors(int nBreaks)
{
    const QStringList given = items(RenColorsStr());
    std::vector<quint32> c;
    for (const QString& item : given)
        c.push_back(TZorvColors::StringToZorvColor(item));
    if (c.size() == 1) {
        std::fill(colors.begin(), colors.end(), c[0]);
    } else if (c.size() == 2) {
        TZorvColors::RampColors(c[1], c[0], colors);
    } else {
        // The upper ramp has one extra entry at its start, which is skipped. With 4 breaks and 5
        // classes, n is 3: lower fills colours 0 to 2, and upper's last two entries fill colours 3
        // and 4.
        const int n = nBreaks / 2 + 1;
        ZorvColorArray lower(n), upper(fnClasses - n + 1);
        TZorvColors::RampColors(c[2], c[1], lower);
        TZorvColors::RampColors(c[1], c[0], upper);
        std::copy(lower.begin(), lower.end(), colors.begin());
        std::copy(upper.begin() + 1, upper.end(), colors.begin() + n);
    }
}

void TDbLinkInfo::InitStatsData(int nRows)
{
    ShapeInfos.resize(std::max(nRows, 0));
    ddMean = dqMean = 0;
    // The first accepted row sets both tMin and tMax; CalcStats reads tMin > tMax as no row
    // accepted.
    tMin = std::numeric_limits<double>::max();
    tMax = -tMin;
    weightSum = ddSum = dqSum = xSum = x2Sum = 0;
    // A dirty legend is rebuilt here, from the statistics of the previous CalcStats.
    const int count = nClasses();
    for (int i = 0; i < count; ++i)
        classes[i] = 0;
}

int TDbLinkInfo::ClassOf(double x) const
{
    // Answers the first class whose break lies above x. With the goal breaks above, 0.3 is class 3
    // and 0.75 is class 4. It reads fnClasses, so the legend must already be built.
    for (int i = 0; i <= fnClasses - 2; ++i) {
        if (x < breaks[i])
            return i;
    }
    return fnClasses - 1;
}

void TDbLinkInfo::AddStatsData(int iShape, double weight, double missingDataThreshold)
{
    if (iShape < 0 || iShape >= static_cast<int>(ShapeInfos.size()))
        return;
    const TShapeInfo& row = ShapeInfos[iShape];
    // Rows with zero weight, the ERROR_FLAG value or a dissatisfaction above the threshold count
    // in neither the sums nor the class weights.
    if (weight == 0 || row.xx == ERROR_FLAG || row.dd > missingDataThreshold)
        return;
    tMin = std::min(tMin, row.xx);
    tMax = std::max(tMax, row.xx);
    weightSum += weight;
    ddSum += row.dd * weight;
    dqSum += row.dq * weight;
    xSum += row.xx * weight;
    x2Sum += row.xx * row.xx * weight;
    if (nClasses() > 0)
        classes[ClassOf(row.xx)] += weight;
}

void TDbLinkInfo::CalcStats()
{
    if (weightSum <= 0 || tMin > tMax) {
        min = max = mean = stdDev = ddMean = dqMean = 0;
        return;
    }
    min = tMin;
    max = tMax;
    ddMean = ddSum / weightSum;
    dqMean = dqSum / weightSum;
    mean = xSum / weightSum;
    // Variance is the weighted mean of squares minus the squared mean; fabs keeps a slightly
    // negative rounding result away from sqrt.
    stdDev = (min == max || !((max - min) / 100 > 0)) ? 0 : std::sqrt(std::fabs(x2Sum / weightSum - mean * mean));
}

quint32 TDbLinkInfo::MapColorX(int iShape)
{
    if (iShape < 0 || iShape >= static_cast<int>(ShapeInfos.size()) || nClasses() == 0)
        return KvColors::White();
    return colors[ClassOf(ShapeInfos[iShape].xx)];
}

quint32 TDbLinkInfo::MapColorDD(int iShape) const
{
    if (iShape < 0 || iShape >= static_cast<int>(ShapeInfos.size()))
        return KvColors::White();
    return KvColors::DataDissatisfactionAdjustedColor(KvColors::Black(), ShapeInfos[iShape].dd);
}

quint32 TDbLinkInfo::MapColor(int iShape)
{
    // Dissatisfaction of exactly 1 gives white; any other row takes its class colour, shifted by
    // its dissatisfaction as MapColorDD shifts black.
    if (iShape < 0 || iShape >= static_cast<int>(ShapeInfos.size()) || ShapeInfos[iShape].dd == 1)
        return KvColors::White();
    return KvColors::DataDissatisfactionAdjustedColor(MapColorX(iShape), ShapeInfos[iShape].dd);
}

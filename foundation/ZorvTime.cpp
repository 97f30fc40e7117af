/*
 * Converts between TDateTime day counts, unsigned Unix seconds and QDateTime, all in UTC, through
 * milliseconds since 1970. For a TDateTime that count is the value minus UnixDateDelta, times
 * 86,400,000. The tight "yyyymmddhhmmUTC" text and its parser are built on these conversions. The
 * localized texts use the default QLocale.
 */
#include "foundation/ZorvTime.h"

#include "foundation/ZorvMathUtils.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

qint64 toMsSinceEpoch(TDateTime aDateTime)
{
    // llround absorbs floating-point error: 25569.5, half a day after the epoch, gives exactly
    // 43,200,000.
    return std::llround((aDateTime - TZorvTime::UnixDateDelta) * kMsPerDay);
}

}  // namespace

TDateTime TZorvTime::ZorvNowUTC()
{
    return UnixDateDelta + QDateTime::currentMSecsSinceEpoch() / kMsPerDay;
}

quint32 TZorvTime::ZorvNowUnix()
{
    return DateTimeToUnix(ZorvNowUTC());
}

TDateTime TZorvTime::UnixToDateTime(quint32 aUnixTime)
{
    return UnixDateDelta + aUnixTime / 86400.0;
}

quint32 TZorvTime::DateTimeToUnix(TDateTime aDateTime)
{
    const qint64 ms = toMsSinceEpoch(aDateTime);
    // Rounds down to whole seconds on both sides of the epoch: 1500 ms gives 1 and -1500 ms gives
    // -(2499/1000) = -2.
    return static_cast<quint32>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
}

QDateTime TZorvTime::ToQDateTime(TDateTime aDateTime)
{
    return QDateTime::fromMSecsSinceEpoch(toMsSinceEpoch(aDateTime), Qt::UTC);
}

TDateTime TZorvTime::FromQDateTime(const QDateTime& aDateTime)
{
    return UnixDateDelta + aDateTime.toMSecsSinceEpoch() / kMsPerDay;
}

std::optional<TDateTime> TZorvTime::EncodeDateTime(int aYear, int aMonth, int aDay, int aHour,
                                                   int aMinute, int aSecond, int aMilliSecond)
{
    const QDate date(aYear, aMonth, aDay);
    // Years are held to 1..9999 beyond what QDate accepts; QTime::isValid rejects an hour above
    // 23, a minute or second above 59, or a millisecond above 999.
    if (aYear < 1 || aYear > 9999 || !date.isValid() || !QTime::isValid(aHour, aMinute, aSecond, aMilliSecond))
        return std::nullopt;
    return FromQDateTime(QDateTime(date, QTime(aHour, aMinute, aSecond, aMilliSecond), Qt::UTC));
}

QString TZorvTime::TimeToTightStr(quint32 aUnixTime)
{
    return ToQDateTime(UnixToDateTime(aUnixTime)).toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral("UTC");
}

quint32 TZorvTime::TightStrToTime(const QString& aText)
{
    // Fixed positions: the year at 0 for 4 units, then month, day, hour and minute at 4, 6, 8 and
    // 10 for 2 each; the trailing "UTC" is never read.
    int parts[5];
    const int offsets[5] = {0, 4, 6, 8, 10};
    const int lengths[5] = {4, 2, 2, 2, 2};
    for (int i = 0; i < 5; ++i) {
        qint32 value = 0;
        // When ZorvVal rejects any piece, the whole result is the current time. On a short text,
        // mid gives a shorter or empty piece.
        if (!TZorvMathUtils::ZorvVal(aText.mid(offsets[i], lengths[i]), value))
            return ZorvNowUnix();
        parts[i] = value;
    }
    const auto dateTime = EncodeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4]);
    // Parts that parse but form no date, such as month 13, also give the current time.
    return DateTimeToUnix(dateTime ? *dateTime : ZorvNowUTC());
}

QString TZorvTime::LocalizedDate(const QDate& aDate)
{
    return QLocale().toString(aDate, QLocale::ShortFormat);
}

QString TZorvTime::LocalizedDateTime(const QDateTime& aDateTime)
{
    const QLocale locale;
    const QString date = locale.toString(aDateTime.date(), QLocale::ShortFormat);
    // Only exact midnight drops the time; one millisecond later keeps it.
    if (aDateTime.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(aDateTime.time(), QLocale::ShortFormat);
}

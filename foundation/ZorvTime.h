#pragma once
// UTC time. A TDateTime counts days since 1899-12-30, the fraction being the
// time of day, as the stored files of the system do; Unix time is an unsigned
// 32-bit count of seconds since 1970-01-01 00:00 UTC.

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

using TDateTime = double;

class TZorvTime {
public:
    static constexpr TDateTime UnixDateDelta = 25569.0;

    static TDateTime ZorvNowUTC();
    static quint32 ZorvNowUnix();
    // "yyyymmddhhmmUTC"
    static QString TimeToTightStr(quint32 aUnixTime);
    // The Unix time of a tight time text; the current time when it is no date.
    static quint32 TightStrToTime(const QString& aText);

    static TDateTime UnixToDateTime(quint32 aUnixTime);
    // Rounds to the millisecond first, so 14:05:00 is not read as 14:04:59.
    static quint32 DateTimeToUnix(TDateTime aDateTime);

    // A date and time taken as UTC; nothing when the parts make no valid date.
    static std::optional<TDateTime> EncodeDateTime(int aYear, int aMonth, int aDay, int aHour,
                                                   int aMinute, int aSecond = 0, int aMilliSecond = 0);
    static QDateTime ToQDateTime(TDateTime aDateTime);
    static TDateTime FromQDateTime(const QDateTime& aDateTime);

    // The user's short date, and date and time (the time left out at
    // midnight), in the forms of the default QLocale, which is the system's
    // unless a test pins another.
    static QString LocalizedDate(const QDate& aDate);
    static QString LocalizedDateTime(const QDateTime& aDateTime);
};

/*
 * Checks TZorvTime against the C library clock. It covers the compact text form and its fallback
 * to the current time, the current Unix time under several TZ zones, and conversions between
 * calendar fields, day-based date-times and Unix seconds.
 */
#include "foundation/ZorvTime.h"

#include <gtest/gtest.h>
#include <ctime>

namespace {

TEST(ZorvTime, TightTextRoundTripsAndFallsBackToNow)
{
    const quint32 when = 1549721100;  // 2019-02-09 14:05:00 UTC
    EXPECT_EQ(TZorvTime::TimeToTightStr(when), QStringLiteral("201902091405UTC"));
    EXPECT_EQ(TZorvTime::TightStrToTime(QStringLiteral("201902091405UTC")), when);
    EXPECT_EQ(TZorvTime::TightStrToTime(QStringLiteral("201902091405")), when);
    // Text that is too short, has month 13, is an impossible date or is empty yields the current
    // time, so each result is compared with std::time within two seconds.
    for (const char* bad : {"2019", "201913091405", "20190230xx05", ""}) {
        const qint64 diff = qint64(TZorvTime::TightStrToTime(QString::fromUtf8(bad))) - std::time(nullptr);
        EXPECT_LE(std::abs(diff), 2) << bad;
    }
}

TEST(ZorvTime, NowIsUtcWhateverTheZone)
{
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        qputenv("TZ", zone);
        tzset();
        const qint64 diff = qint64(TZorvTime::ZorvNowUnix()) - std::time(nullptr);
        EXPECT_LE(std::abs(diff), 1) << zone;
    }
    // TZ is unset and tzset called again so the zone set by the loop does not reach later tests in
    // the process.
    qunsetenv("TZ");
    tzset();
}

TEST(ZorvTime, DateTimesConvertAtTheMillisecond)
{
    const auto t = TZorvTime::EncodeDateTime(2019, 2, 9, 14, 5);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(TZorvTime::DateTimeToUnix(*t), 1549721100u);
    // Taking 1e-10 of a day off, far below a millisecond, must not lose a whole second, so the
    // conversion cannot simply truncate.
    EXPECT_EQ(TZorvTime::DateTimeToUnix(*t - 1e-10), 1549721100u);
    EXPECT_DOUBLE_EQ(TZorvTime::UnixToDateTime(0), 25569.0);
    EXPECT_FALSE(TZorvTime::EncodeDateTime(2019, 13, 1, 0, 0).has_value());
    EXPECT_FALSE(TZorvTime::EncodeDateTime(2019, 2, 29, 0, 0).has_value());
}

}  // namespace

/*
 * Reads and writes field texts with Qt's number, regular-expression and date classes. Date-times
 * are days counted from dayZero, with the fraction as the time of day.
 */
#include "foundation/ZorvFieldText.h"

#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QRegularExpression>
#include <cmath>

namespace {

const QDate& dayZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

}  // namespace

bool TZorvFieldText::TextToInteger(const QString& aText, qint64& aValue)
{
    QString text = TZorvStringUtils::Trim(aText);
    bool negative = false;
    // The sign comes off before the prefix test, so "-$1F" and "-0x1f" both give -31.
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    bool ok = false;
    qint64 value = 0;
    // A text starting with neither prefix nor a digit, the empty text included, leaves ok false;
    // toLongLong also rejects trailing non-digits.
    if (text.startsWith(u'$'))
        value = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toLongLong(&ok, 16);
    else if (!text.isEmpty() && text[0].isDigit())
        value = text.toLongLong(&ok, 10);
    if (!ok)
        return false;
    aValue = negative ? -value : value;
    return true;
}

bool TZorvFieldText::TextToBoolean(const QString& aText, bool& aValue)
{
    const QString text = TZorvStringUtils::Trim(aText);
    // Any other text goes to ZorvVal; a value it reads as nonzero gives true, zero gives false.
    if (TZorvTextCompare::AsciiSame(text, u"true") || TZorvTextCompare::AsciiSame(text, u"false")) {
        aValue = TZorvTextCompare::AsciiSame(text, u"true");
        return true;
    }
    double x = 0;
    if (!TZorvMathUtils::ZorvVal(text, x))
        return false;
    aValue = x != 0;
    return true;
}

bool TZorvFieldText::TextToDateTime(const QString& aText, TDateTime& aValue)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:(?:^|[ T])(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?)?$)"));
    const QString text = TZorvStringUtils::Trim(aText);
    const QRegularExpressionMatch m = form.match(text);
    // Both parts of the pattern are optional, so the empty text matches it and has to be refused
    // here.
    if (text.isEmpty() || !m.hasMatch())
        return false;
    double days = 0;
    if (m.hasCaptured(1)) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Parts out of range, such as month 13 or day 31 in a 30-day month, make the QDate
        // invalid.
        if (!date.isValid())
            return false;
        days = DateToDateTime(date);
    }
    if (m.hasCaptured(4)) {
        const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
        if (hour > 23 || minute > 59 || second > 59)
            return false;
        // Fraction digits are padded on the right: ".5" becomes 500 ms, and a missing fraction
        // becomes 0.
        const double milliseconds = m.captured(7).leftJustified(3, u'0').toInt();
        // "12:00" alone adds 43200/86400 = 0.5 to day 0.
        days += (hour * 3600.0 + minute * 60.0 + second + milliseconds / 1000) / 86400.0;
    }
    aValue = days;
    return true;
}

QString TZorvFieldText::DateTimeToText(TDateTime aValue)
{
    // floor rather than truncation keeps the time positive before day zero: -0.25 gives day -1,
    // printed as 1899-12-29 18:00:00.
    const double day = std::floor(aValue);
    const QDate date = dayZero().addDays(static_cast<qint64>(day));
    const qint64 seconds = std::llround((aValue - day) * 86400.0);
    const QString dateText = date.toString(QStringLiteral("yyyy-MM-dd"));
    // A time that rounds to under half a second past midnight also prints as the date alone.
    if (seconds == 0)
        return dateText;
    // 45296 seconds give 12:34:56 (45296/3600 = 12, 754 % 60 = 34, 45296 % 60 = 56).
    return dateText + QStringLiteral(" %1:%2:%3")
                          .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                          .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TDateTime TZorvFieldText::DateToDateTime(const QDate& aDate)
{
    return double(dayZero().daysTo(aDate));
}

/*
 * Writes and reads values in the settings' fixed form. The writers format through Qt or
 * TZorvMathUtils under one shared TFormatSettings. The readers accept only that form and raise
 * EConvertError through refuse otherwise. DateTimeText and ReadDateTime round-trip: a midnight
 * value is written without its time, and a value read without a time is midnight.
 */
#include "app/KvFixedFormat.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvMathUtils.h"

#include <QRegularExpression>

namespace {

bool isMidnight(const QDateTime& aDateTime)
{
    // Exact midnight only: any second or millisecond past it keeps the time in the text.
    return aDateTime.time() == QTime(0, 0);
}

[[noreturn]] void refuse(const QString& aText, const char* aKind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(aText, QString::fromLatin1(aKind)));
}

}  // namespace

const TFormatSettings& TKvFixedFormat::Settings()
{
    // Built once on first use and shared by FloatText and ReadFloat, so writing and reading agree
    // on the separators.
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.DecimalSeparator = u'.';
        s.DateSeparator = u'.';
        s.TimeSeparator = u'.';
        s.ListSeparator = u'.';
        return s;
    }();
    return settings;
}

QString TKvFixedFormat::IntText(qint32 aValue)
{
    return QString::number(aValue);
}

QString TKvFixedFormat::FloatText(double aValue)
{
    return TZorvMathUtils::FloatToStr(aValue, Settings());
}

QString TKvFixedFormat::DateText(const QDate& aDate)
{
    return aDate.toString(QStringLiteral("yyyy.MM.dd"));
}

QString TKvFixedFormat::DateTimeText(const QDateTime& aDateTime)
{
    const QString date = DateText(aDateTime.date());
    // The date alone marks midnight, and ReadDateTime reads it back as 00:00:00.
    if (isMidnight(aDateTime))
        return date;
    return date + u' ' + aDateTime.time().toString(QStringLiteral("HH.mm.ss"));
}

qint32 TKvFixedFormat::ReadInt(const QString& aText)
{
    qint32 value = 0;
    if (!TZorvMathUtils::ZorvVal(aText, value))
        refuse(aText, "integer value");
    return value;
}

double TKvFixedFormat::ReadFloat(const QString& aText)
{
    double value = 0;
    if (!TZorvMathUtils::TextToFloat(aText, value, Settings()))
        refuse(aText, "floating point value");
    return value;
}

QDateTime TKvFixedFormat::ReadDateTime(const QString& aText)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})(?:\\s+(\\d{1,2})\\.(\\d{1,2})(?:\\.(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch match = form.match(aText);
    if (!match.hasMatch())
        refuse(aText, "date and time");
    // A missing time or seconds group captures empty text, and toInt makes that 0, so "hh.nn"
    // reads with 0 seconds.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // The pattern bounds only digit counts, so a month of 13 or an hour of 25 passes it and is
    // refused here.
    if (!date.isValid() || !time.isValid())
        refuse(aText, "date and time");
    return QDateTime(date, time);
}

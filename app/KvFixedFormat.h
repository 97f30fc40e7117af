#pragma once
// The one fixed form in which the application stores numbers and dates in
// user settings, whatever the user's locale: '.' as decimal, date and time
// separator, dates "yyyy.mm.dd", times "hh.nn.ss" on the 24-hour clock, and a
// date-time without its time at exactly midnight. The strict readers raise
// EConvertError on empty or malformed text, as the typed getters must. The
// user's own forms of dates are TZorvTime's.

#include "foundation/ZorvFormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

class TKvFixedFormat {
public:
    TKvFixedFormat() = delete;

    // The separators of the fixed form.
    static const TFormatSettings& Settings();

    static QString IntText(qint32 aValue);
    // The shortest general float text, 15 significant digits at most.
    static QString FloatText(double aValue);
    static QString DateText(const QDate& aDate);
    static QString DateTimeText(const QDateTime& aDateTime);

    static qint32 ReadInt(const QString& aText);
    static double ReadFloat(const QString& aText);
    // "yyyy.mm.dd", optionally followed by a blank and "hh.nn.ss" (or "hh.nn").
    static QDateTime ReadDateTime(const QString& aText);
};

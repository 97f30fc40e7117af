#pragma once
// Texts of field values as external tables and posted records hold them:
// integers in decimal or "$" hexadecimal, the words true and false, and
// dates in the fixed form "yyyy-mm-dd hh:nn:ss". Class operations only; the
// readers answer false for a text they cannot read.

#include "foundation/ZorvTime.h"

#include <QDate>
#include <QString>

class TZorvFieldText {
public:
    TZorvFieldText() = delete;

    // Blanks around are allowed; "$" or "0x" starts hexadecimal digits.
    static bool TextToInteger(const QString& aText, qint64& aValue);
    // "true" and "false" in any case, or a number (0 is false).
    static bool TextToBoolean(const QString& aText, bool& aValue);
    // "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss[.zzz]]" (a "T" may stand for the
    // blank) or "hh:nn[:ss]"; days since 1899-12-30, no time zone.
    static bool TextToDateTime(const QString& aText, TDateTime& aValue);
    // "yyyy-mm-dd hh:nn:ss", the time left out when it is midnight.
    static QString DateTimeToText(TDateTime aValue);

    static TDateTime DateToDateTime(const QDate& aDate);
};

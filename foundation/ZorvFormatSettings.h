#pragma once
// Number and date separators. One process-wide object holds the user's
// locale; it is set once at start-up (InitUser) and explicitly by tests.
// EnUS is the fixed form used where a format must not depend on the user.

#include <QChar>
#include <QLocale>

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar ListSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';

    static TFormatSettings ForLocale(const QLocale& aLocale);

    static const TFormatSettings& EnUS();
    static const TFormatSettings& User();
    static void SetUser(const TFormatSettings& aSettings);
    // Takes the user's settings from the system locale.
    static void InitUser();
};

#include "foundation/ZorvFormatSettings.h"

namespace {

TFormatSettings gUserSettings;

// The first character of a date or time pattern that is no pattern letter.
QChar separatorIn(const QString& aPattern, QChar aFallback)
{
    for (QChar c : aPattern) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    }
    return aFallback;
}

}  // namespace

TFormatSettings TFormatSettings::ForLocale(const QLocale& aLocale)
{
    TFormatSettings settings;
    settings.DecimalSeparator = aLocale.decimalPoint().at(0);
    const QString group = aLocale.groupSeparator();
    settings.ThousandSeparator = group.isEmpty() ? QChar(u' ') : group.at(0);
    settings.ListSeparator = settings.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    settings.DateSeparator = separatorIn(aLocale.dateFormat(QLocale::ShortFormat), u'/');
    settings.TimeSeparator = separatorIn(aLocale.timeFormat(QLocale::ShortFormat), u':');
    return settings;
}

const TFormatSettings& TFormatSettings::EnUS()
{
    static const TFormatSettings settings;
    return settings;
}

const TFormatSettings& TFormatSettings::User()
{
    return gUserSettings;
}

void TFormatSettings::SetUser(const TFormatSettings& aSettings)
{
    gUserSettings = aSettings;
}

void TFormatSettings::InitUser()
{
    SetUser(ForLocale(QLocale::system()));
}

#include "foundation/ZorvLocalization.h"

#include "foundation/ZorvTextCompare.h"

namespace {

struct TLocalizationTable {
    // Keyed by the code's Unicode case folding, so that a content of many
    // languages starts in linear time and a lookup does not grow with them.
    QHash<QString, QHash<QString, QString>> languages;
    QString current;
    // The current language's texts; null when it is not registered.
    const QHash<QString, QString>* currentTexts = nullptr;
};

TLocalizationTable& table()
{
    static TLocalizationTable instance;
    return instance;
}

void findCurrentTexts()
{
    TLocalizationTable& localization = table();
    const auto found = localization.languages.constFind(TZorvTextCompare::UnicodeKey(localization.current));
    localization.currentTexts = found == localization.languages.constEnd() ? nullptr : &*found;
}

}  // namespace

QString t::GetTranslation(const QString& aKey)
{
    if (const QHash<QString, QString>* texts = table().currentTexts) {
        const auto text = texts->constFind(aKey);
        if (text != texts->constEnd())
            return *text;
    }
    return aKey;
}

QString t::FormattedTranslation(const QString& aKey, const std::vector<TFormatArg>& aArgs)
{
    return TZorvFormat::Format(GetTranslation(aKey), aArgs);
}

void t::RegisterLanguage(const QString& aLangCode, const QHash<QString, QString>& aTexts)
{
    table().languages.insert(TZorvTextCompare::UnicodeKey(aLangCode), aTexts);
    findCurrentTexts();
}

void t::SetLanguage(const QString& aLangCode)
{
    table().current = aLangCode;
    findCurrentTexts();
}

const QString& t::Language() { return table().current; }

void t::Reset() { table() = TLocalizationTable(); }

#include "foundation/ZorvLocalization.h"

#include "foundation/ZorvTextCompare.h"

#include <algorithm>

namespace {

struct TLanguageTexts {
    QString langCode;
    QHash<QString, QString> texts;
};

struct TLocalizationTable {
    std::vector<TLanguageTexts> languages;
    QString current;
};

TLocalizationTable& table()
{
    static TLocalizationTable instance;
    return instance;
}

TLanguageTexts* findLanguage(QStringView aLangCode)
{
    auto& languages = table().languages;
    auto found = std::find_if(languages.begin(), languages.end(), [&](const TLanguageTexts& language) {
        return TZorvTextCompare::UnicodeSame(language.langCode, aLangCode);
    });
    return found == languages.end() ? nullptr : &*found;
}

}  // namespace

QString t::GetTranslation(const QString& aKey)
{
    if (const TLanguageTexts* language = findLanguage(table().current)) {
        const auto text = language->texts.constFind(aKey);
        if (text != language->texts.constEnd())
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
    if (TLanguageTexts* language = findLanguage(aLangCode))
        language->texts = aTexts;
    else
        table().languages.push_back({aLangCode, aTexts});
}

void t::SetLanguage(const QString& aLangCode) { table().current = aLangCode; }

const QString& t::Language() { return table().current; }

void t::Reset() { table() = TLocalizationTable(); }

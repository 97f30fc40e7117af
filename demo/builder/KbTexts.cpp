/*
 * Loads en.ini as the original texts and every other .ini in the folder as one translation, each
 * into nested hashes of section, key and text. The constructor does all the reading and checking,
 * so a TKbTexts that exists has passed CheckComplete for each language. Original raises for an
 * unknown key, but Translation returns an empty string for an unknown language, section or key.
 * Translate combines the two to fill a TZorvTranslatedString.
 */
#include "demo/builder/KbTexts.h"

#include "demo/builder/DemoErrors.h"
#include "demo/builder/SourceFiles.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvTranslatedText.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kOriginalLanguage = QStringLiteral("en");

}  // namespace

TKbTexts::TKbTexts(const QString& aFolder) : fFolder(aFolder)
{
    const QDir folder(aFolder);
    // The original is read first. A missing or unreadable en.ini raises from ReadUtf8File before
    // any translation is looked at.
    fOriginal = Read(folder.filePath(kOriginalLanguage + QStringLiteral(".ini")));
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        const QString lang = file.completeBaseName();
        // en.ini also matches *.ini, so it is skipped here to keep it from counting as a
        // translation of itself.
        if (lang != kOriginalLanguage)
            fTranslations.insert(lang, Read(file.filePath()));
    }
    // Completeness is checked only after every file is in, because Languages is built from
    // fTranslations.
    for (const QString& lang : Languages())
        CheckComplete(lang);
}

TKbTexts::TSections TKbTexts::Read(const QString& aFileName)
{
    TZorvMemIniFile ini;
    ini.SetAsString(ReadUtf8File(aFileName));
    TSections sections;
    QStringList names;
    ini.ReadSections(names);
    for (const QString& name : names) {
        QStringList keys;
        ini.ReadSection(name, keys);
        // operator[] creates the section even when it has no keys, so an empty section of en.ini
        // still shows in Sections().
        auto& section = sections[name];
        for (const QString& key : keys)
            section.insert(key, ini.ReadString(name, key, QString()));
    }
    return sections;
}

void TKbTexts::CheckComplete(const QString& aLang) const
{
    const TSections& translation = fTranslations[aLang];
    QStringList missing;
    for (auto section = fOriginal.cbegin(); section != fOriginal.cend(); ++section) {
        for (auto key = section->cbegin(); key != section->cend(); ++key) {
            // A key that is present but empty counts as missing, as does a whole missing section.
            // Keys that only the translation holds are never looked at.
            if (translation.value(section.key()).value(key.key()).isEmpty())
                missing << QStringLiteral("[%1] %2").arg(section.key(), key.key());
        }
    }
    if (!missing.isEmpty()) {
        // Hash order is arbitrary, so the list is sorted to give a stable message, such as
        // "[heating] hint, [heating] units".
        std::sort(missing.begin(), missing.end());
        throw EDemoContentError(QStringLiteral("%1/%2.ini lacks the translation of: %3")
                                    .arg(fFolder, aLang, missing.join(QStringLiteral(", "))));
    }
}

QStringList TKbTexts::Sections() const
{
    // QHash keys come in no fixed order, hence the sort.
    QStringList sections = fOriginal.keys();
    sections.sort();
    return sections;
}

bool TKbTexts::Has(const QString& aSection, const QString& aKey) const
{
    return fOriginal.value(aSection).contains(aKey);
}

QString TKbTexts::Original(const QString& aSection, const QString& aKey) const
{
    if (!Has(aSection, aKey))
        throw EDemoContentError(QStringLiteral("%1/%2.ini has no text for [%3] %4")
                                    .arg(fFolder, kOriginalLanguage, aSection, aKey));
    return fOriginal.value(aSection).value(aKey);
}

QString TKbTexts::Translation(const QString& aLang, const QString& aSection, const QString& aKey) const
{
    // Unknown languages, sections and keys all fall through to an empty string; nothing is raised
    // here.
    return fTranslations.value(aLang).value(aSection).value(aKey);
}

void TKbTexts::Translate(TZorvTranslatedString& aText, const QString& aSection, const QString& aKey) const
{
    // The original is set first, so a key missing from en.ini raises before aText is touched.
    aText.SetOriginal(Original(aSection, aKey));
    for (const QString& lang : Languages())
        aText.SetTranslation(lang, Translation(lang, aSection, aKey));
}

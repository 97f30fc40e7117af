// The application object's languages: the installed translations, switching
// the current language with everything that depends on it, and the two
// generated language menus.

#include "app/uKVEng_App.h"

#include "app/uKVEng_Analysis.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvStringUtils.h"

namespace {

// Each code is enclosed in bars, so a lookup such as "|a|" matches only a whole code and never a
// piece of one like "ar".
const QString kRightToLeftCodes = QStringLiteral("|ar|arc|dv|ha|he|khw|ks|ku|ps|ur|yi|");

}  // namespace

void DKalvorinApp::RegisterTranslations()
{
    // The table name is matched without regard to case; without the table, no translation is
    // registered and the program goes on.
    if (!fAppDb->Tables().contains(QStringLiteral("dklangs"), Qt::CaseInsensitive)) {
        Log(QStringLiteral("eaten exception"), QStringLiteral("the content has no table \"dklangs\""));
        return;
    }
    int row = 0;
    for (const QByteArray& stream : fAppDb->Translations()) {
        // The counter is raised before the try, so the logged number is the 1-based position of
        // the translation even when that translation fails.
        ++row;
        try {
            const TKvTranslation translation = TKvTranslation::FromStream(stream);
            // A second translation of one language (en-US beside en-GB) must
            // not keep the program from starting: the first one stays.
            if (fLangsInstalled.contains(translation.LangCode)) {
                Log(QStringLiteral("languages"),
                    QStringLiteral("second translation of \"%1\" ignored").arg(translation.LangCode));
                continue;
            }
            t::RegisterLanguage(translation.LangCode, translation.Texts);
            fLangsInstalled.insert(translation.LangCode, translation.Language);
        } catch (const EKvLanguagePackError& e) {
            // A broken language pack is logged and skipped, and the translations after it are
            // still registered.
            Log(QStringLiteral("eaten exception"), QStringLiteral("translation %1 of dklangs: %2").arg(row).arg(e.Message()));
        }
    }
}

void DKalvorinApp::SetLangCode(const QString& aLang)
{
    // Switching to the current language, or to one that RegisterTranslations did not install, does
    // nothing.
    if (aLang == fLangCode || !fLangsInstalled.contains(aLang))
        return;
    fLangCode = aLang;
    SetUserSetting(QStringLiteral("lang"), fLangCode);
    // The text language is switched before the document list and the glossary are rebuilt, since
    // both read texts through GetText.
    t::SetLanguage(fLangCode);
    UpdateDocumentDictionary();
    fGlossary.Build(GetText(QStringLiteral("app.glossary")));
    for (const QString& term : fGlossary.InvalidTerms())
        Log(QStringLiteral("eaten exception"), QStringLiteral("glossary term \"%1\" is no valid pattern").arg(term));
    // Icons, images and thumbnails are fetched by language code, so their caches are emptied; the
    // set of shown failures is reset so a failure in the new language is reported again.
    fIconCache.clear();
    fImageCache.Clear();
    fThumbCache.Clear();
    fShownLoadFailures.clear();
    DSession::SetCurrentLangCode(fLangCode);
    fUsingRtlLanguage = kRightToLeftCodes.contains(u'|' + fLangCode + u'|');
    // This comes last, so the analyses are rebuilt with the new language in place, keeping the
    // current analysis and the data topics by id.
    RebuildAnalyses();
}

QString DKalvorinApp::LanguageMenu(bool aVertical)
{
    // Lines are taken as written; the first line of a code names it.
    const QStringList lines = TZorvStringUtils::SplitLines(GetAppSetting(QStringLiteral("app.languages")));
    QHash<QString, QString> names;
    QStringList codes;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString code = line.left(equals);
        codes.append(code);
        if (!names.contains(code))
            names.insert(code, line.mid(equals + 1));
    }
    QString menu;
    if (aVertical)
        menu = QStringLiteral("<ul>\r\n");
    // A code listed on several lines appears once for each line, and every copy carries the first
    // line's name.
    for (const QString& code : codes) {
        const QString link = QStringLiteral("<a id=\"SetLanguage('") + code + QStringLiteral("')\">") + names.value(code) +
                             QStringLiteral("</a>");
        const QString entry = code == fLangCode ? QStringLiteral("<b>") + link + QStringLiteral("</b>") : link;
        menu += aVertical ? QStringLiteral("<li>") + entry + QStringLiteral("</li>\r\n") : entry + QStringLiteral(" | ");
    }
    if (aVertical)
        return menu + QStringLiteral("</ul>\r\n");
    // Each horizontal entry ends in " | ", so codes A and B give "| A | B | ", with the current
    // code in bold; no codes give the empty text.
    return menu.isEmpty() ? menu : QStringLiteral("| ") + menu;
}

#include "app/KvLanguagePack.h"

#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"
#include "foundation/ZorvTextEncoding.h"

#include <QLocale>

bool TKvInstalledLanguage::IsRightToLeft() const
{
    return !CultureName.isEmpty() && QLocale(CultureName).textDirection() == Qt::RightToLeft;
}

namespace {

// The sections of a translation that are read; the others are skipped.
enum class TSection { Other, Language, Texts };

TSection sectionOf(QStringView aHeader)
{
    const QString name = TZorvMemIniFile::Decoded(aHeader.mid(1, aHeader.size() - 2).toString());
    if (TZorvTextCompare::LocaleSame(name, QStringLiteral("language")))
        return TSection::Language;
    if (TZorvTextCompare::LocaleSame(name, QStringLiteral("texts")))
        return TSection::Texts;
    return TSection::Other;
}

// A line of [texts]: the first text of a key stays. Texts keep their
// blanks; only the key is trimmed.
void addText(QHash<QString, QString>& aTexts, QStringView aLine)
{
    const qsizetype equals = aLine.indexOf(u'=');
    if (equals <= 0)
        return;
    const QString key = TZorvStringUtils::Trim(aLine.left(equals)).toString();
    if (!key.isEmpty() && !aTexts.contains(key))
        aTexts.insert(key, aLine.mid(equals + 1).toString());
}

}  // namespace

TKvTranslation TKvTranslation::FromStream(const QByteArray& aBytes)
{
    // A line at a time, as an ini text with its sections merged by name:
    // texts go straight into the table, the few lines of [language] through
    // the ini reader, and other sections cost nothing.
    const QString text = TZorvTextEncoding::DecodeText(aBytes);
    TKvTranslation translation;
    QStringList languageLines;
    TSection section = TSection::Other;
    QStringView line;
    for (qsizetype at = 0; at < text.size();) {
        at = TZorvStringUtils::NextLine(text, at, line);
        const QStringView trimmed = TZorvStringUtils::Trim(line);
        const bool header = trimmed.startsWith(u'[') && trimmed.endsWith(u']');
        if (header)
            section = sectionOf(trimmed);
        if (section == TSection::Language)
            languageLines.append(line.toString());
        else if (section == TSection::Texts && !header)
            addText(translation.Texts, line);
    }
    TZorvMemIniFile ini;
    ini.SetHungryRead(true);
    ini.SetStrings(languageLines);

    translation.Language.CultureName = TZorvStringUtils::Trim(ini.ReadString(QStringLiteral("language"), QStringLiteral("culture"), QString()));
    const QString id = TZorvStringUtils::Trim(ini.ReadString(QStringLiteral("language"), QStringLiteral("id"), QString()));
    if (!id.isEmpty() && !TZorvMathUtils::ZorvVal(id, translation.Language.LangId))
        throw EKvLanguagePackError(QStringLiteral("The translation's language id \"%1\" is no number").arg(id));
    if (!translation.Language.CultureName.isEmpty())
        translation.LangCode = translation.Language.CultureName.section(u'-', 0, 0);
    else if (!id.isEmpty())
        translation.LangCode = QString::number(translation.Language.LangId);
    else
        throw EKvLanguagePackError(QStringLiteral("The translation names no language"));
    return translation;
}

#include "app/KvLanguagePack.h"

#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextEncoding.h"

#include <QLocale>

bool TKvInstalledLanguage::IsRightToLeft() const
{
    return !CultureName.isEmpty() && QLocale(CultureName).textDirection() == Qt::RightToLeft;
}

TKvTranslation TKvTranslation::FromStream(const QByteArray& aBytes)
{
    TZorvMemIniFile ini;
    // Texts keep their blanks: only the key of a line is trimmed.
    ini.SetHungryRead(true);
    ini.SetAsString(TZorvTextEncoding::DecodeText(aBytes));

    TKvTranslation translation;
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

    QStringList lines;
    ini.ReadSectionValues(QStringLiteral("texts"), lines);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        const QString key = TZorvStringUtils::Trim(line.left(equals));
        if (equals > 0 && !key.isEmpty() && !translation.Texts.contains(key))
            translation.Texts.insert(key, line.mid(equals + 1));
    }
    return translation;
}

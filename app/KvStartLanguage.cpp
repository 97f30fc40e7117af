/*
 * Opens the content, parses each translation stream and registers the first one per language code.
 * It then makes current the code stored in the user's database, else the content's default. A
 * translation that fails to parse is skipped. Any other Exception gives no language.
 */
#include "app/KvStartLanguage.h"

#include "app/KvContentDb.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvSqlite.h"

#include <QFileInfo>
#include <QHash>

namespace {

// The language stored in the user's database, read without writing it; empty
// when it cannot be read.
QString storedLanguage(const QString& aUserDbFileName)
{
    // A missing file yields empty without trying to open it.
    if (!QFileInfo::exists(aUserDbFileName))
        return {};
    try {
        const TSqliteDatabase db(aUserDbFileName, TSqliteDatabase::TOpenMode::ReadOnly);
        TSqliteStatement lang = db.Prepare(QStringLiteral("SELECT setting FROM settings WHERE id = 'lang' LIMIT 1;"));
        // No row gives the empty code, which no translation is registered under, so the default is
        // tried.
        return lang.Step() ? lang.ColumnText(0) : QString();
    } catch (const ESqliteError&) {
        return {};
    }
}

}  // namespace

std::optional<TKvInstalledLanguage> TKvStartLanguage::Apply(const QString& aContentFileName,
                                                            const QString& aUserDbFileName)
{
    try {
        TKvContentDb content(aContentFileName);
        if (!content.Tables().contains(QStringLiteral("dklangs"), Qt::CaseInsensitive))
            return std::nullopt;
        QHash<QString, TKvInstalledLanguage> installed;
        for (const QByteArray& stream : content.Translations()) {
            try {
                const TKvTranslation translation = TKvTranslation::FromStream(stream);
                // When two streams name one language code, the first wins, and the later one is
                // not registered.
                if (installed.contains(translation.LangCode))
                    continue;
                t::RegisterLanguage(translation.LangCode, translation.Texts);
                installed.insert(translation.LangCode, translation.Language);
            } catch (const EKvLanguagePackError&) {
                // The application object logs it once the user's database is open.
            }
        }
        QString code = storedLanguage(aUserDbFileName);
        // An empty or unknown stored code falls back to the content's default.
        if (!installed.contains(code))
            code = content.TextOf(TKvContentTable::appsettings, QStringLiteral("dklang.default"), QString()).value_or(QString());
        // Translations registered above stay registered even when no language is made current
        // here.
        if (!installed.contains(code))
            return std::nullopt;
        t::SetLanguage(code);
        return installed.value(code);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

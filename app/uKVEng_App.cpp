// The application object: its construction and destruction, the two
// databases, settings, texts, options, typed user settings and the event log.

#include "app/uKVEng_App.h"

#include "app/KvFixedFormat.h"
#include "app/uKVEng_Analysis.h"
#include "engine/core/DKnowledgeBase.h"
#include "foundation/ZorvPath.h"
#include "foundation/ZorvStringUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kHorizontalMenu = QStringLiteral("html_language_menu_horizontal");
const QString kVerticalMenu = QStringLiteral("html_language_menu_vertical");

}  // namespace

// The content database is opened first because the user database's schema comes from its app
// settings. The default language is found before the user's language is restored. If neither the
// user's saved language nor the content default sets a language, the document dictionary is built
// directly here.
DKalvorinApp::DKalvorinApp(const QString& aContentFileName, TUserDbPlace aUserDbPlace)
{
    fAppDb = std::make_unique<TKvContentDb>(aContentFileName);
    fUserDb = std::make_unique<TKvUserDb>(UserDbFileName(), aUserDbPlace);
    // Both schema texts are read from the content. An id the content does not have gives the empty
    // text, which is passed on as it is.
    fUserDb->ApplySchema(GetAppSetting(QStringLiteral("schema.userdb")),
                         GetAppSetting(QStringLiteral("schema.userdb.extra")));
    Log(QStringLiteral("app"), QStringLiteral("started"));
    DetermineDefaultLang();
    RegisterTranslations();
    SetLangCode(GetUserSetting(QStringLiteral("lang")));
    if (fLangCode.isEmpty())
        SetLangCode(GetAppSetting(QStringLiteral("dklang.default")));
    if (fLangCode.isEmpty())
        UpdateDocumentDictionary();
    SetUserSettingAsDate(QStringLiteral("LastLaunch"), QDate::currentDate());
    PlaceWebFiles();
}

// The shutdown log is written first, while the user database is still open.
DKalvorinApp::~DKalvorinApp()
{
    try {
        Log(QStringLiteral("app"), QStringLiteral("shutdown"));
    } catch (const ESqliteError&) {
        // A log that cannot be written must not stop the shutdown.
    }
    // The current analysis is cleared before the analyses it points into are freed. The analyses
    // are freed before the knowledge base, because they borrow it.
    fCurrentAnalysis = nullptr;
    fAnalyses.clear();
    fKB.reset();
}

QString DKalvorinApp::DefaultContentFileName()
{
    return TZorvPath::GetAppFileDeploymentFolder() + QStringLiteral("/kvapp.dat");
}

QString DKalvorinApp::UserDbFileName()
{
    return TZorvPath::GetUserAppDataFolder() + QStringLiteral("/user.db");
}

// The order matters: PlaceWebFiles takes the first of these folders that can be written, so the
// cache folder is used only when the documents folder fails.
QStringList DKalvorinApp::WebFolderChoices()
{
    return {TZorvPath::UserFolder(QStandardPaths::DocumentsLocation) + QStringLiteral("/www"),
            TZorvPath::UserFolder(QStandardPaths::GenericCacheLocation) + u'/' +
                QFileInfo(TZorvPath::AppExeName()).completeBaseName() + QStringLiteral("/www")};
}

const TFormatSettings& DKalvorinApp::FormatSettings() const
{
    return TKvFixedFormat::Settings();
}

void DKalvorinApp::Log(const QString& anEvent, const QString& aMessage)
{
    fUserDb->Log(anEvent, aMessage);
}

// The first line's key of "app.languages", in lower case; "en" without lines.
void DKalvorinApp::DetermineDefaultLang()
{
    const QStringList lines =
        TZorvStringUtils::SplitLines(TZorvStringUtils::Trim(GetAppSetting(QStringLiteral("app.languages"))));
    if (lines.isEmpty()) {
        fDefaultLang = QStringLiteral("en");
        return;
    }
    // Example: "app.languages" holding "FR = Français" then "en = English" gives "fr". If the
    // first line has no "=", the default is the empty text, not "en".
    const qsizetype equals = lines.first().indexOf(u'=');
    // QString's lower case is the locale-free one: under a Turkish locale "IT" still gives "it".
    fDefaultLang = equals < 0 ? QString() : TZorvStringUtils::Trim(lines.first().left(equals)).toLower();
}

// Content lookups

QString DKalvorinApp::GetAppSetting(const QString& anId)
{
    // The lookup order is: content row, then run-time setting, then generated menu. Because the
    // content row is checked first, SetAppSetting("x", "1") has no effect while the content has a
    // row "x".
    if (std::optional<QString> setting = fAppDb->TextOf(TKvContentTable::appsettings, anId, fLangCode))
        return *setting;
    if (const auto dynamic = fDynamicAppSettings.constFind(anId); dynamic != fDynamicAppSettings.constEnd())
        return *dynamic;
    // The two menus are generated only when neither the content nor a run-time setting supplies
    // these ids. This lets the content replace either menu with its own text.
    if (anId == kHorizontalMenu)
        return LanguageMenu(false);
    if (anId == kVerticalMenu)
        return LanguageMenu(true);
    return QString();
}

qint32 DKalvorinApp::GetAppSettingAsInt(const QString& anId)
{
    return TKvFixedFormat::ReadInt(GetAppSetting(anId));
}

double DKalvorinApp::GetAppSettingAsDouble(const QString& anId)
{
    return TKvFixedFormat::ReadFloat(GetAppSetting(anId));
}

void DKalvorinApp::SetAppSetting(const QString& anId, const QString& aValue)
{
    // A second call with the same id replaces the earlier run-time value.
    fDynamicAppSettings.insert(anId, aValue);
}

// Returns the stored text unexpanded. The template expander reads texts through this override, and
// GetText expands the same text.
QString DKalvorinApp::StoredText(const QString& anId)
{
    return fAppDb->TextOf(TKvContentTable::texts, anId, fLangCode).value_or(QString());
}

QString DKalvorinApp::GetText(const QString& anId)
{
    return Parse(StoredText(anId));
}

QString DKalvorinApp::GetOption(const QString& anId)
{
    return fAppDb->TextOf(TKvContentTable::options, anId, fLangCode).value_or(QString());
}

// User settings

QString DKalvorinApp::GetUserSetting(const QString& anId)
{
    return fUserDb->Setting(anId);
}

void DKalvorinApp::SetUserSetting(const QString& anId, const QString& aValue)
{
    fUserDb->SetSetting(anId, aValue);
}

void DKalvorinApp::SetUserSettings(const QList<std::pair<QString, QString>>& aSettings)
{
    fUserDb->SetSettings(aSettings);
}

qint32 DKalvorinApp::GetUserSettingAsInt(const QString& anId)
{
    return TKvFixedFormat::ReadInt(GetUserSetting(anId));
}

double DKalvorinApp::GetUserSettingAsDouble(const QString& anId)
{
    return TKvFixedFormat::ReadFloat(GetUserSetting(anId));
}

void DKalvorinApp::SetUserSettingAsInt(const QString& anId, qint32 aValue)
{
    SetUserSetting(anId, TKvFixedFormat::IntText(aValue));
}

void DKalvorinApp::SetUserSettingAsDouble(const QString& anId, double aValue)
{
    SetUserSetting(anId, TKvFixedFormat::FloatText(aValue));
}

void DKalvorinApp::SetUserSettingAsDate(const QString& anId, const QDate& aValue)
{
    SetUserSetting(anId, TKvFixedFormat::DateText(aValue));
}

void DKalvorinApp::SetUserSettingAsDateTime(const QString& anId, const QDateTime& aValue)
{
    SetUserSetting(anId, TKvFixedFormat::DateTimeText(aValue));
}

void DKalvorinApp::StampUserSetting(const QString& anId)
{
    // The stamp is only kept here, with no disk write. It reaches the file on the next
    // WriteUserSettings.
    fUserDb->SetSettingsLater({{anId, TKvFixedFormat::DateTimeText(QDateTime::currentDateTime())}});
}

bool DKalvorinApp::WriteUserSettings(int aLockWaitMs)
{
    return fUserDb->WriteKept(aLockWaitMs);
}

// Other operations

void DKalvorinApp::ClearUserDb()
{
    fUserDb->ClearSettings();
    Log(QStringLiteral("user settings"), QStringLiteral("cleared"));
}

void DKalvorinApp::ClearData()
{
    // This uses the loaded knowledge base only. Without one, nothing is cleared, and no knowledge
    // base is loaded just to clear it.
    if (fKB)
        fKB->ClearAll();
}

void DKalvorinApp::UnskipAll()
{
    if (fKB)
        fKB->UnskipAll();
}

QString DKalvorinApp::GetCSS()
{
    // The parts are joined in this order, so the later ones, such as "css.overrides", come later
    // in the sheet. Under CSS rules of equal specificity, the later rule wins.
    static const char* const kParts[] = {"css.typography_fontfamily", "css.typography", "css.layout",
                                         "css.borders", "css.colors", "css.align",
                                         "css.hint", "css.custom", "css.overrides"};
    QString css;
    for (const char* part : kParts)
        css += GetAppSetting(QString::fromLatin1(part));
    // The joined sheet is expanded once as a whole, so a template tag in any part is resolved.
    return Parse(css);
}

QString DKalvorinApp::Parse(const QString& s)
{
    // The expander was built on this object as its template source, so tags are resolved through
    // UserSetting, AppSetting and StoredText.
    return fExpander.Parse(s);
}

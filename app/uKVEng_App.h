#pragma once
// DKalvorinApp: the application object, made once by the main window at
// start-up and freed at shutdown. It opens the read-only content database
// that holds everything particular to one deployment and the per-user
// database of the user's settings and event log, and answers every lookup of
// settings, texts, pictures, documents and the knowledge base for the rest of
// the application. It keeps the current language with what depends on it
// (documents, glossary, picture caches, analyses), expands the template tags
// of visible texts, and turns the user's answers into session data and back.
//
// Where the files are: the content is "kvapp.dat" in the executable's folder
// (another file can be named when the object is made); the user database is
// "user.db" in the per-user folder (the user's data folder joined with the
// executable's name). Web files of the content go to "www" in the user's
// documents folder, or, when that cannot be written, to "www" in the
// program's cache folder (the user's cache folder joined with the
// executable's name).
//
// Ownership: the object owns both database connections, the knowledge base
// (loaded on first use and kept to the end), the analyses and the caches; the
// current analysis is one of its analyses. The engine session must be set up
// (DSession::Init) before the object is made and torn down after it is freed.
// Message boxes go through TKvMessageBox.
//
// The operations are spread over files by concern: uKVEng_App.cpp (databases,
// settings, log, templates), uKVEng_AppLanguages.cpp, uKVEng_AppMedia.cpp and
// uKVEng_AppAnalyses.cpp (analyses and session data).

#include "app/KvBitmaps.h"
#include "app/KvContentDb.h"
#include "app/KvGlossary.h"
#include "app/KvLanguagePack.h"
#include "app/KvTemplates.h"
#include "app/KvUserDb.h"
#include "app/uKVEng_BesenObjects.h"
#include "foundation/ZorvFormatSettings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class DKalvorinAnalysis;
class DKnowledgeBase;

using TKvAnalyses = std::map<QString, std::unique_ptr<DKalvorinAnalysis>>;

class DKalvorinApp : private TKvTemplateSource {
public:
    // Opens both databases, applies the user-database schema, logs the start,
    // registers the translations, restores the user's language (which builds
    // the analyses), records the launch date and extracts the web files when
    // the content is newer than they are. Raises when the content or the user
    // database cannot be opened or lacks a table it must have; a user database
    // that cannot be read raises EKvUserDbError.
    explicit DKalvorinApp(const QString& aContentFileName = DefaultContentFileName(),
                          TUserDbPlace aUserDbPlace = TUserDbPlace::File);
    // Logs the shutdown, then frees everything.
    ~DKalvorinApp() override;
    DKalvorinApp(const DKalvorinApp&) = delete;
    DKalvorinApp& operator=(const DKalvorinApp&) = delete;

    static QString DefaultContentFileName();
    static QString UserDbFileName();
    // Whether the user database is saved, or lives in memory because its
    // file cannot be written or made, or a write failed (TKvUserDb).
    TKvUserDb::TState UserDbState() const { return fUserDb->State(); }
    // Called once when a write to the user database fails and it goes on in
    // memory.
    void OnUserDbWriteFailed(std::function<void()> aNotice) { fUserDb->OnWriteFailed(std::move(aNotice)); }
    // Called whenever a change is kept for WriteUserSettings: a stamp, or a
    // write that found the file held by another program (UserDbHeldForMs).
    void OnUserSettingsKept(std::function<void()> aNotice) { fUserDb->OnKept(std::move(aNotice)); }
    // How long another program has held the file; 0 while none does.
    qint64 UserDbHeldForMs() const { return fUserDb->HeldForMs(); }
    const QString& ContentFileName() const { return fAppDb->FileName(); }
    // A read of the content found its file changed or damaged since the
    // start (EKvContentChanged): called once.
    void OnContentChanged(std::function<void()> aNotice) { fAppDb->OnChanged(std::move(aNotice)); }
    bool ContentChanged() const { return fAppDb->Changed(); }

    // The folder the web files are in, the only one web documents are read
    // from: one of WebFolderChoices(), the first that could be written when
    // they were extracted; empty when none could be.
    const QString& WebFolder() const { return fWebFolder; }
    // "www" in the user's documents folder, then "www" in the program's
    // cache folder.
    static QStringList WebFolderChoices();

    // The fixed format of numbers and dates in user settings.
    const TFormatSettings& FormatSettings() const;

    // Event log
    void Log(const QString& anEvent, const QString& aMessage) override;

    // App settings, texts and options: the row of the current language, else
    // the row for every language; the empty text when neither exists. App
    // settings fall back to run-time settings, then to the two generated
    // language menus; texts are expanded, app settings and options are not.
    QString GetAppSetting(const QString& anId);
    qint32 GetAppSettingAsInt(const QString& anId);
    double GetAppSettingAsDouble(const QString& anId);
    // Run-time settings live in memory and never override a content row.
    void SetAppSetting(const QString& anId, const QString& aValue);
    QString GetText(const QString& anId);
    QString GetOption(const QString& anId);

    // User settings, exact ids. The typed getters raise EConvertError on an
    // empty or malformed text; the typed setters write the fixed format.
    QString GetUserSetting(const QString& anId);
    void SetUserSetting(const QString& anId, const QString& aValue);
    // Several at once, written together.
    void SetUserSettings(const QList<std::pair<QString, QString>>& aSettings);
    qint32 GetUserSettingAsInt(const QString& anId);
    double GetUserSettingAsDouble(const QString& anId);
    void SetUserSettingAsInt(const QString& anId, qint32 aValue);
    void SetUserSettingAsDouble(const QString& anId, double aValue);
    void SetUserSettingAsDate(const QString& anId, const QDate& aValue);
    void SetUserSettingAsDateTime(const QString& anId, const QDateTime& aValue);
    // Sets the user setting to the current local date and time, kept for
    // the next WriteUserSettings: the stamps a click makes (an answer's
    // ".last_modification", a question's ".last_review", a results page's
    // ".last_report") never wait for the disk.
    void StampUserSetting(const QString& anId);
    // Writes everything kept for the user database (stamps, answers, what
    // another program's lock held back) in one transaction, waiting
    // aLockWaitMs at most for that lock; false while it still holds.
    bool WriteUserSettings(int aLockWaitMs = 0);
    // Drops everything kept for the user database, and its end waits for no
    // lock (TKvUserDb::DropKept).
    void DropUserSettingsKept() { fUserDb->DropKept(); }

    void ClearUserDb();
    // Clears every topic's value, or skipped flag, when a knowledge base is loaded.
    void ClearData();
    void UnskipAll();
    // The style sheet: the css.* app settings joined, expanded.
    QString GetCSS();

    // Languages (uKVEng_AppLanguages.cpp)
    const QString& LangCode() const { return fLangCode; }
    // Switches to an installed language and rebuilds what depends on it;
    // the current code again, or a code not installed, changes nothing.
    void SetLangCode(const QString& aLang);
    bool UsingRtlLanguage() const { return fUsingRtlLanguage; }
    const QString& DefaultLang() const { return fDefaultLang; }
    const QMap<QString, TKvInstalledLanguage>& LangsInstalled() const { return fLangsInstalled; }

    // Pictures, documents, knowledge base, web files (uKVEng_AppMedia.cpp).
    // A picture that fails to load shows a message and logs it, is not
    // cached, and gives nothing.
    std::optional<TMultiResBitmap> GetIcon(const QString& anId);
    // The whole picture, for a page that sizes it itself.
    QImage GetImage(const QString& anId);
    QImage GetThumb(const QString& anId);
    // The pictures whose id matches aPattern ("*" any text; "_" only
    // itself), each decoded to fit aBox, the box a view shows it in. The
    // list holds at most kMaxBitmapListBytes: the pictures past that are
    // left out, and the log says from which on.
    TBitmapList GetImages(const QString& aPattern, const QSize& aBox);
    TBitmapList GetThumbs(const QString& aPattern, const QSize& aBox);
    void UpdateDocumentDictionary();
    // Document id to display title; "." in a title separates library folders.
    const QMap<QString, QString>& Documents() const { return fDocuments; }
    std::optional<QByteArray> GetDocument(const QString& anId);
    void ExtractDocument(const QString& anId, const QString& aFileName);
    // Loaded on first use; null when the content has none. A knowledge base
    // that cannot be read raises, and the next call tries again.
    DKnowledgeBase* GetKnowledgeBase();
    // Writes every web file below aFolder; raises EFOpenError or EWriteError
    // when a file cannot be written.
    void ExtractWWWFiles(const QString& aFolder);

    // Templates and glossary
    QString Parse(const QString& s);
    QString GetDefinition(const QString& anId) const { return fGlossary.GetDefinition(anId); }
    QString AddGlossaryLinks(const QString& aText) const { return fGlossary.AddGlossaryLinks(aText); }

    // Analyses (uKVEng_AppAnalyses.cpp)
    // The analysis of any app-setting id, made on demand.
    DKalvorinAnalysis* GetAnalysis(const QString& anId);
    DKalvorinAnalysis* RunAnalysis(const QString& anId);
    void ClearAnalyses();
    void UpdateAnalysesStatsData();
    DKalvorinAnalysis* CurrentAnalysis() const { return fCurrentAnalysis; }
    const TKvAnalyses& Analyses() const { return fAnalyses; }
    // The handles by which every analysis's scripts name the knowledge base
    // and its topics.
    TBesenHandleRegistry& Handles() { return fHandles; }

    // Session data (uKVEng_AppAnalyses.cpp, with uKVEng_SessionData)
    QString GetSessionData();
    // Parses the whole text first and applies it only when all of it reads;
    // a malformed text shows one message, is logged, and changes nothing.
    bool SetSessionData(const QString& s);
    QString GetPhoneHomeData(bool aIgnoreMissingData);
    // The data topics the user set to ignored, kept beside the session data
    // (which holds no ignore state); empty when no knowledge base is loaded.
    QString GetIgnoredTopics();
    void SetIgnoredTopics(const QString& s);
    // The answers of the last session, from the user settings
    // "session.restore.data" and "session.restore.ignored".
    void RestoreAnswers();
    // Whether a topic's value, skipped flag or ignore state changed since
    // the answers were restored or last kept, whatever made the change (a
    // click, a page command, a page's script): each passes the knowledge
    // base.
    bool AnswersChanged() const;
    // Keeps the answers in those two user settings for the next
    // WriteUserSettings; from then on they count as unchanged.
    void KeepAnswers();
    // How many questions' answers (a value, a skip, an ignore state) kept
    // by KeepAnswers are not in the user database's file yet.
    int AnswersNotWritten() const;

private:
    // TKvTemplateSource
    QString UserSetting(const QString& anId) override { return GetUserSetting(anId); }
    QString AppSetting(const QString& anId) override { return GetAppSetting(anId); }
    QString StoredText(const QString& anId) override;

    void RegisterTranslations();
    void DetermineDefaultLang();
    bool WebFilesOutdated();
    // Finds the web files' folder, extracting them when the content is newer
    // or their folder is gone.
    void PlaceWebFiles();
    void RebuildAnalyses();
    QString LanguageMenu(bool aVertical);
    // A picture of the content decoded to fit aBox, from its cache or
    // decoded and cached.
    QImage GetBitmap(TKvContentTable aTable, TBitmapCache& aCache, const QString& anId, const QSize& aBox);
    TBitmapList GetBitmaps(TKvContentTable aTable, TBitmapCache& aCache, const QString& aPattern, const QSize& aBox);
    // Logs a failed load as an eaten exception, and shows it unless it was
    // shown since the media were last read anew.
    void ReportFailedLoad(const QString& aWhat, const QString& anId);
    void WriteWebFile(const QString& aFolder, const QString& anId, const QByteArray& aBytes);

    DKalvorinAnalysis* fCurrentAnalysis = nullptr;
    QString fLangCode;
    bool fUsingRtlLanguage = false;
    QString fDefaultLang;
    QMap<QString, TKvInstalledLanguage> fLangsInstalled;
    TBesenHandleRegistry fHandles;
    std::unique_ptr<DKnowledgeBase> fKB;
    TKvAnalyses fAnalyses;
    TMultiResBitmapCache fIconCache;
    TBitmapCache fImageCache;
    TBitmapCache fThumbCache;
    // The failed loads shown since the caches were last emptied.
    QSet<QString> fShownLoadFailures;
    QMap<QString, QString> fDocuments;
    TKvGlossary fGlossary;
    std::unique_ptr<TKvContentDb> fAppDb;
    std::unique_ptr<TKvUserDb> fUserDb;
    QHash<QString, QString> fDynamicAppSettings;
    QString fWebFolder;
    TKvTemplateExpander fExpander{*this};
};

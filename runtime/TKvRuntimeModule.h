#pragma once
// The runtime module: one knowledge base with an ordered list of page
// sections, one data item per simple variable, the module's settings, a
// core text tag database, the name tables of its script commands and page
// functions, and one user's run through the pages (current and planned
// page, history, session variables, session file).
//
// A module read from a module file owns the knowledge base the file
// carries; a module made over a knowledge base a host holds borrows it
// (development mode). The module owns its sections and data items; data
// sections borrow their items from the module. The current page, the
// planned page and the history only borrow: a section or item that leaves
// the module leaves them too.
//
// The operations are spread over files by concern: TKvRuntimeModule.cpp
// (lifecycle, name tables, sections upkeep), TKvRuntimeModuleFile.cpp (the
// module file), TKvRuntimeModulePages.cpp (tag expansion and pages),
// TKvRuntimeModulePageFunctions.cpp (which page function answers a tag; the
// fragments themselves are TKvRuntimePageFragments'),
// TKvRuntimeModuleNavigation.cpp (planning and moving from page to page),
// TKvRuntimeModuleSession.cpp (session variables and files),
// TKvRuntimeModuleScript.cpp, TKvRuntimeModuleScriptData.cpp and
// TKvRuntimeModuleScriptFiles.cpp (scripts and their commands),
// TKvRuntimeModuleFormPost.cpp (form posts) and
// TKvRuntimeModulePhoneHome.cpp (login and session upload).

#include "engine/core/DChoiceItem.h"
#include "engine/uKVEng_GUID.h"
#include "runtime/TKvRuntimeDeployment.h"
#include "runtime/TKvRuntimeItem.h"
#include "runtime/TKvRuntimeSection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <utility>
#include <vector>

class DKnowledgeBase;
class TKvRuntimeImpacts;
class TKvRuntimeScriptLine;
class TZorvImageTagInfo;

// The names of script commands or page functions in registration order,
// each with its parameter names. A name is looked up with the letters a-z
// compared without case, and the first match's index chooses the action.
class TKvRuntimeNameTable {
public:
    // someParams split at every ","; no parameters give one empty name.
    void AddFunction(const QString& aName, const QString& someParams);
    int Count() const { return static_cast<int>(fEntries.size()); }
    const QString& Name(int anIndex) const { return fEntries.at(anIndex).name; }
    const QStringList& Params(int anIndex) const { return fEntries.at(anIndex).params; }
    // -1 when absent.
    int IndexOf(const QString& aName) const;

private:
    struct TEntry {
        QString name;
        QStringList params;
    };
    std::vector<TEntry> fEntries;
};

class TKvRuntimeModule : public TKvRuntimeBossObject {
public:
    // Reads the module file fn, then runs the on-open script.
    explicit TKvRuntimeModule(const QString& fn);
    // The same from a decompressed module stream; fn names its container.
    TKvRuntimeModule(TStream& aStream, const QString& fn);
    // Development mode over aKB, which the caller keeps: one data item per
    // simple variable, no sections, no script.
    explicit TKvRuntimeModule(DKnowledgeBase* aKB);
    // Writes the session file, when there is one.
    ~TKvRuntimeModule() override;

    // Lets the engine session open modules from compressed streams; called
    // once at start-up by a host of the runtime.
    static void RegisterWithSession();

    // Runs the on-close script; the host calls it before freeing.
    void Close();

    // Settings
    TKvRuntimeProperty& propCoreTags() { return fPropCoreTags; }
    TKvRuntimeProperty& propAuthor() { return fPropAuthor; }
    TKvRuntimeProperty& propOrganization() { return fPropOrganization; }
    TKvRuntimeProperty& propCaption() { return fPropCaption; }
    TKvRuntimeSecretProperty& propPassword() { return fPropPassword; }
    TKvRuntimeProperty& propShowDevelopmentDocs() { return fPropShowDevelopmentDocs; }
    TKvRuntimeProperty& propShowPrivateDocs() { return fPropShowPrivateDocs; }
    TKvRuntimeProperty& propIntermediatesDisplayLevel() { return fPropIntermediatesDisplayLevel; }
    TKvRuntimeProperty& propOnOpenScript() { return fPropOnOpenScript; }
    TKvRuntimeProperty& propOnCloseScript() { return fPropOnCloseScript; }
    TKvRuntimeProperty& propDataSortMethod() { return fPropDataSortMethod; }
    TKvRuntimeProperty& propProjectGuid() { return fPropProjectGuid; }
    TKvRuntimeProperty& propSessionDataRestore() { return fPropSessionDataRestore; }
    TKvRuntimeProperty& propPhoneHomeUrl() { return fPropPhoneHomeUrl; }
    TKvRuntimeProperty& propPhoneHomeEmail() { return fPropPhoneHomeEmail; }
    TKvRuntimeProperty& propPhoneHomeAction() { return fPropPhoneHomeAction; }
    TKvRuntimeProperty& propPhoneHomeDestination() { return fPropPhoneHomeDestination; }
    TZorvTextTagDatabase& coreTags() const { return *fCoreTags; }

    DKnowledgeBase* itsKB() const { return fKB; }
    bool ownsKB() const { return fOwnedKB != nullptr; }
    bool DevMode() const { return !ownsKB(); }
    bool dirty() const { return fDirty; }
    bool hideNavigation() const { return fHideNavigation; }
    void SetHideNavigation(bool aHide) { fHideNavigation = aHide; }
    const QString& filename() const { return fFilename; }
    void SetFilename(const QString& aFilename) { fFilename = aFilename; }
    void SetCred(const QString& aCred) { fCred = aCred; }
    // The engine session's current language code.
    QString GetCurrentLanguage() const;
    QString cLang() const { return GetCurrentLanguage(); }

    // Sections, in page order. GetSection(i) raises
    // EArgumentOutOfRangeException for an index outside.
    int SectionCount() const { return fSections.Count(); }
    int SectionIndex(const TKvRuntimeSection* aSection) const { return fSections.IndexOf(aSection); }
    TKvRuntimeSection* GetSection(int anIndex) const { return fSections[anIndex]; }
    // The first section titled aName, letters a-z compared without case.
    TKvRuntimeSection* GetSection(const QString& aName) const;
    // aSection not in the module is inserted at anIndex and taken over once
    // placed; in the module it moves to anIndex. None takes the section at
    // anIndex out and hands it back. Then the data sections are refilled.
    // Raises EArgumentOutOfRangeException for a bad index.
    std::unique_ptr<TKvRuntimeSection> SetSection(int anIndex, TKvRuntimeSection* aSection);
    // Fills every data section with the data items the sections after it
    // need, up to the next data section, and makes a data item for every
    // simple variable without one; true when anything changed.
    bool UpdateDataSections();
    // After the knowledge base changed: marks the module dirty and, for a
    // structural change, drops (and frees) the items whose topic is gone,
    // refills the data sections and, when the current question is no longer
    // asked, moves on to the next page (home when there is none); true when
    // anything changed.
    bool HandleKbChanges(bool structural);

    // Data items, one per simple variable.
    int DataItemCount() const { return fDataItems.Count(); }
    TKvRuntimeDataItem* GetDataItem(int anIndex) const { return fDataItems[anIndex]; }
    TKvRuntimeDataItem* TopicToDataItem(const DBossNode* aTopic) const;

    // A stored topic: by id in a module that owns its knowledge base; by
    // name first (without case), then by id in development mode.
    DBossNode* FindTopic(qint32 anID, const QString& s) const;
    TKvRuntimeBossObject* FindBossObjectByID(const QString& anID) override;

    // Changes: every property, section, item or new id change comes here.
    void SetDirty() override;
    // Records a runtime change notice for the module in the engine session.
    void Changed();

    // The current page.
    TKvRuntimeSection* cSection() const { return fCurrSection; }
    TKvRuntimeItem* cItem() const { return fCurrItem; }
    // Runs the leaving section's on-close script and the new one's on-open
    // script; nothing when aSection is already current.
    void SetCurrSection(TKvRuntimeSection* aSection);
    void SetCurrItem(TKvRuntimeItem* anItem);
    bool PageChanged() const { return fPageChanged; }
    const TKvRuntimeBossObjectList& History() const { return fHistory; }
    // None: no current item. A property stands for its owner; a section
    // becomes current with its first item; a data item through its topic;
    // another item with its section.
    void MakeCurrent(TKvRuntimeObject* anObject);
    // Makes the data item of aTopic and its section current; false, and
    // nothing changed, when no section holds such an item.
    bool MoveToTopic(DBossNode* aTopic);
    // Starts again: no current page, an empty history, then MoveNext; true
    // when a page is current afterwards.
    bool MoveHome();

    // Navigation and question planning (TKvRuntimeModuleNavigation.cpp).
    // Plans the next page: the next message item that meets its criteria,
    // the next question of a data section, or the next summary or report
    // page; then the engine session's change notices are broadcast and
    // cleared.
    void PlanFuture();
    TKvRuntimeSection* PlannedSection() const { return nSection; }
    TKvRuntimeItem* PlannedItem() const { return nItem; }
    // The next question of aDataSection: among the items neither accepted,
    // skipped nor failing their criteria, by propDataSortMethod either the
    // first with an impact or data (0) or the one of the largest impact;
    // none when no item qualifies.
    TKvRuntimeDataItem* NextQuestion(TKvRuntimeDataSection* aDataSection);
    // The impact of anItem's topic on the topics the pages after
    // aDataSection show, up to the next enabled data section.
    double QuestionImpact(TKvRuntimeDataSection* aDataSection, TKvRuntimeDataItem* anItem);
    // Whether a next page exists and the current question, if any, is
    // accepted; plans again after a page change or a data change.
    bool CanMoveNext();
    bool CanMovePrev() const { return fHistory.Count() > 1; }
    // Moves to the planned page, keeping the history and, from the second
    // page on, the position in the session file; true when a page is
    // current afterwards.
    bool MoveNext();
    // Back to the page visited before the current one; false when there is
    // none.
    bool MovePrev();
    // anObject (a section with its items, or an item) leaves the current,
    // planned and visited pages, as it is leaving the module.
    void ForgetPage(TKvRuntimeBossObject* anObject);
    // The current section's status codes, in status; returns their count.
    int UpdateStatus();
    ZorvIntegerArray status;

    // Page font size, 50 to 200 percent in steps of 10.
    int FontSizePercent() const { return fFontSizePercent; }
    bool CanIncFontSize() const { return fFontSizePercent < 200; }
    bool CanDecFontSize() const { return fFontSizePercent > 50; }
    void IncFontSize();
    void DecFontSize();

    // The module file (TKvRuntimeModuleFile.cpp). A save replaces the file
    // only once it is complete, after moving the old one to its backup name,
    // and then counts the module as saved. A module that has a knowledge
    // base keeps it when it reads a file (development mode). A read that
    // fails raises and drops the sections and items read so far.
    void SaveToFile(const QString& fn);
    void LoadFromFile(const QString& fn);
    // The file's content as it is before compression, to a stream and back.
    void SaveToFile(TStream& aStream);
    void LoadFromFile(TStream& aStream, const QString& fn);
    // The module record.
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

    // Tag expansion (TKvRuntimeModulePages.cpp). Expansion is bounded in
    // depth, count and size, so a tag that leads back to itself ends; a tag
    // past a bound stands for the empty text. Session variables' values are
    // inserted HTML-encoded and are not expanded again.
    QString ParsePage(const QString& aPage);
    QString ProcessPageTag(const QString& aTag);
    // The text that stands for a tag: a session variable's value, a text
    // tag of the current item, section, module or the core tags, or a page
    // function's fragment; empty when nothing answers.
    QString GetTagText(const QString& aTag);
    // The image entry of the current item, the current section or the
    // module; none when none has one.
    const TZorvImageTagInfo* GetImageTag(const QString& aName) const;
    // The current section's page with its form fields set from the session
    // variables; a text saying there is no page without a current section.
    // What the fields gain counts on from the tag texts that built the page,
    // against kMaxExpandedText, so the page is never longer than that.
    QString CurrentPage();
    // Sets the text fields and check boxes named after session variables
    // (but not the "topic_" fields, built with their values) to the
    // variables' values, HTML-encoded. What the fields gain counts against
    // kMaxExpandedText as tag text does: a variable whose value would carry
    // the page past it stands for the empty text (an empty field, a box not
    // ticked).
    QString AdjustInputTagValues(const QString& aPage);
    // The current section's content; empty without one.
    QString BuildSectionContent();
    // Whether the page CurrentPage built last holds the hidden field
    // aFieldName (such as "ok_cmd", names compared with a-z without case)
    // with exactly aCommandLine as its value: a form post runs only the
    // commands its page offered.
    bool PageOffersCommand(const QString& aFieldName, const QString& aCommandLine) const;
    static constexpr int kMaxTagDepth = 16;
    static constexpr int kMaxTagExpansions = 10000;
    static constexpr qsizetype kMaxExpandedText = 8 * 1024 * 1024;

    // Scripts: lines of commands "[[$]result =] command[(arguments)]", each
    // cut at ";", "//" and "#" comments. RunScript runs the lines in order
    // and stops after a command that answers false (only the one-parameter
    // "if" does). A command that fails raises KalvorinRuntimeException, or
    // the file error of a file it writes, and the rest of the script does
    // not run; the host catches it. Scripts run inside scripts (RunScript,
    // if, the scripts of the sections a command makes current) at most
    // kMaxScriptDepth deep: deeper raises.
    static constexpr int kMaxScriptDepth = 32;
    void RunScript(const QString& aScript);
    // Carries out one command line; false only from the one-parameter "if"
    // whose condition is false.
    bool DoScriptAction(const QString& anAction);
    // Whether the line's command is GoHome, GotoNextPage, GotoPrevPage,
    // GotoPage or GotoTopic.
    bool IsScriptActionNavigationAction(const QString& anAction) const;
    // ShellExecute opens a file of the module's folder or an http(s)
    // address only while the host allows it; it never does by default, so
    // the on-open script of a module being read opens nothing.
    void SetShellExecuteAllowed(bool anAllowed) { fShellExecuteAllowed = anAllowed; }

    // Form posts (TKvRuntimeModuleFormPost.cpp). A post runs a command only
    // when the page CurrentPage built last offered that very command line in
    // the field the post names (PageOffersCommand).
    // Applies a submitted form, given as its name=value lines, to the
    // current page's answers or to the session variables; the answer tells
    // whether the page is done with.
    bool ProcessFormPost(const QStringList& someFields);

    // Login and session upload (TKvRuntimeModulePhoneHome.cpp), over the
    // data server at propPhoneHomeUrl, with the fallbacks of a mail to
    // propPhoneHomeEmail and a file on the desktop. Posts run on the calling
    // thread. Credentials go only over https (or to this machine), and a
    // login reply sets only the variables of TZorvDataServer::
    // ServerSettableKeys.
    static void SetDeployment(const TKvRuntimeDeployment& aDeployment);
    static const TKvRuntimeDeployment& Deployment();
    // True when the server answered success.
    bool Login(const QString& userID, const QString& userPwd);
    // Offers or sends the session data once the last page of a completed
    // session is shown and the data changed since the last attempt.
    void MaybePhoneHome();
    // True when the data server took the session data; quietly changes
    // nothing.
    bool PhoneHome(bool quietly);
    // The session file's data, secrets masked; for sending
    // (ignoreMissingData) without the page keys and the unanswered items.
    QString GetPhoneHomeData(bool ignoreMissingData);
    QString GetDebugData();
    // Variables that hold secrets: names ending in "pwd" or holding
    // "password" (ASCII letters without case). Files keep them only in
    // protected form, and the session data sent masks them.
    static bool IsSecretVariable(const QString& aName);

    // Session variables (TKvRuntimeModuleSession.cpp), sorted, names
    // compared with the letters a-z without case. A variable that does not
    // exist falls back to the environment variable of exactly that name,
    // for names beginning with kEnvironmentPrefix only.
    static constexpr const char* kEnvironmentPrefix = "KVRT_";
    int SessionVariableCount() const { return static_cast<int>(fSessionVariables.size()); }
    bool GetSessionVariableExists(const QString& aName) const;
    QString GetSessionVariableName(int anIndex) const;
    QString GetSessionVariableAsString(const QString& aName) const;
    double GetSessionVariableAsFloat(const QString& aName) const;
    bool GetSessionVariableAsBoolean(const QString& aName) const;
    void SetSessionVariableAsString(const QString& aName, const QString& aValue);
    void SetSessionVariableAsFloat(const QString& aName, double aValue);
    void SetSessionVariableAsBoolean(const QString& aName, bool aValue);
    // Removes every variable, then sets the persistent ones and
    // "session_font_size_percent".
    void ClearSessionVariables();
    // name=value lines kept across clears, each set at once.
    void SetPersistentSessionVariables(const QStringList& someLines);
    void ResetSkips();
    bool HasSkips() const;

    // The session file: the session folder and the project identifier
    // when it has the shape of a GUID, else "temp".
    QString SessionFilename() const;
    TZorvMemIniFile* Session() const { return fSession.get(); }
    // Makes the folder and the session file object, reading an existing file.
    void CreateSession();
    // The project, language and time, the saved variables and every data
    // item's answer; nothing without a session file.
    void UpdateSession();
    void SaveSession();
    // The variables whose names begin with "_", in section ".".
    void SaveSessionData(TZorvMemIniFile& anIni) override;
    void LoadSessionData(TZorvMemIniFile& anIni) override;
    // Continues the session the file holds.
    void RestoreSession();
    // Decides by propSessionDataRestore (asking where it says so) whether
    // to continue the stored session; otherwise clears the variables.
    bool MaybeRestoreSession();
    // The whole session as UTF-8 with a byte-order mark.
    void SaveSessionToFile(const QString& fn);
    // Restores a session file, asking first when it names another project.
    void LoadSessionFromFile(const QString& fn);
    // "s_i": the section's index and the item's within it; "s_" without an
    // item and "_" for no page.
    QString PageToString(const TKvRuntimeSection* aSection, const TKvRuntimeItem* anItem) const;
    void StringToPage(const QString& aText, TKvRuntimeSection*& aSection, TKvRuntimeItem*& anItem) const;

    // The name tables, in registration order.
    TKvRuntimeNameTable scriptCommands;
    TKvRuntimeNameTable hrefFunctions;
    TKvRuntimeNameTable appFunctions;
    TKvRuntimeNameTable sectionFunctions;
    TKvRuntimeNameTable itemFunctions;

    // The topic that item tags and topic commands act on while a template
    // is repeated over topics; none otherwise.
    DBossNode* cTopic = nullptr;

private:
    struct TSessionVariable {
        QString name;
        std::unique_ptr<DChoiceItem> value;
    };
    struct TTagText;
    class TPageScope;
    class TExpansionScope;

    void Init();
    void RegisterNames();
    void SetDefaults();
    // The stored settings, in record order.
    std::array<TKvRuntimeProperty*, 16> StoredSettings();
    // The tag's text expanded and run as a script, when the tag is named.
    // A session variable of that name gives no script: a form or a login
    // reply must not choose commands.
    void RunScriptTag(const QString& aTag);
    // The sections and data items leave, freed.
    void DropSectionsAndDataItems();
    // Puts the current page at the end of the history.
    void UpdateHistory();
    // The section that shows anItem: its own, or for a data item the first
    // section that holds it.
    TKvRuntimeSection* SectionOf(TKvRuntimeItem* anItem) const;
    // The topics of the items of the enabled sections after aDataSection
    // (and the data sections right after it), up to the next enabled data
    // section, each once.
    std::vector<DBossNode*> TargetTopics(const TKvRuntimeDataSection* aDataSection) const;
    // The impacts of the topics of aDataSection's items on its targets.
    const QHash<const DBossNode*, double>& SectionImpacts(const TKvRuntimeDataSection* aDataSection);
    // The position and history in the session file, then the file saved.
    void WritePosition(bool isLastPage);
    // Moves on from a current question that its data section no longer
    // holds; true when it did.
    bool LeaveLostQuestion();

    // Tag expansion.
    QString ExpandText(const QString& aText);
    QString ExpandTag(const QString& aTag);
    TTagText FindTagText(const QString& aTag);
    // Counts aSize characters more of the page being built; false, counting
    // nothing, when they would carry it past kMaxExpandedText.
    bool CountPageText(qsizetype aSize);
    // The size of aValue as the page shows it, HTML-encoded: measured once
    // per page, however often the page shows it.
    qsizetype ShownSize(const QString& aValue);
    // The fragment of a page function, step 3 of finding a tag's text.
    QString PageFunctionText(const QString& aTag);
    // AdjustInputTagValues; with aCommands, the hidden "_cmd" fields' names
    // and values go there too.
    QString AdjustInputs(const QString& aPage, std::vector<std::pair<QString, QString>>* aCommands);
    QString AdjustInput(const QString& anElement, std::vector<std::pair<QString, QString>>* aCommands);

    // Script commands by family: those of pages, topics and values, those of
    // data-link tables and the export, and those of files.
    bool DoCommand(int aCommand, TKvRuntimeScriptLine& aLine);
    void DoDbCommand(int aCommand, TKvRuntimeScriptLine& aLine);
    void DoFileCommand(int aCommand, TKvRuntimeScriptLine& aLine);
    void GotoPage(TKvRuntimeScriptLine& aLine);
    // The document of cTopic, else of the current item's topic; raises when
    // there is neither.
    void OpenTopicDoc(const QString& aDocName);
    bool DoIf(TKvRuntimeScriptLine& aLine);
    // Raises for a division by zero or a result beyond the doubles.
    double Math(TKvRuntimeScriptLine& aLine);
    void TopicValue(TKvRuntimeScriptLine& aLine, bool asNumber);
    void ExportCurrentKbData();
    // A name for a file of session variables: the session folder and a
    // plain base name (no folder, not "." or "..", not a session file's
    // name); raises KalvorinRuntimeException for any other name.
    QString SessionVariableFilename(const QString& aName) const;
    void SaveSessionVariables(TKvRuntimeScriptLine& aLine);
    void LoadSessionVariables(TKvRuntimeScriptLine& aLine);
    void ShellExecute(TKvRuntimeScriptLine& aLine);
    // A variable's text as files keep it: a secret's only in protected form.
    QString StoredVariableText(const QString& aName) const;
    // A text a file kept as a variable's value: a protected one opened.
    static QString VariableTextFromStore(const QString& aText);

    // The session post; true when the server took it.
    bool PostSession(const QString& aData);
    // The data in the desktop file, and the user told so.
    void WriteDesktopFile(const QString& aData);

    // Session variables.
    // "{" 8-4-4-4-12 hexadecimal digits "}", the names of session files.
    static bool IsGuidShaped(const QString& aText);
    // Sets each persistent line whose name is not empty as a text variable.
    void SetPersistentVariables();
    std::vector<TSessionVariable>::const_iterator FindVariable(const QString& aName) const;
    void PutVariable(const QString& aName, std::unique_ptr<DChoiceItem> aValue);
    static QString EnvironmentValue(const QString& aName);

    TKvRuntimeProperty fPropCoreTags{this, pnCoreTags, rvtCoreTagDb};
    TKvRuntimeProperty fPropAuthor{this, pnAuthor, rvtString};
    TKvRuntimeProperty fPropOrganization{this, pnOrganization, rvtString};
    TKvRuntimeProperty fPropCaption{this, pnCaption, rvtString};
    TKvRuntimeSecretProperty fPropPassword{this, pnRuntimePassword, rvtString};
    TKvRuntimeProperty fPropShowDevelopmentDocs{this, pnShowDevelopmentDocs, rvtBoolean};
    TKvRuntimeProperty fPropShowPrivateDocs{this, pnShowPrivateDocs, rvtBoolean};
    TKvRuntimeProperty fPropIntermediatesDisplayLevel{this, pnIntermediatesDisplayLevel, rvtInteger};
    TKvRuntimeProperty fPropOnOpenScript{this, pnOnOpenScript, rvtTag};
    TKvRuntimeProperty fPropOnCloseScript{this, pnOnCloseScript, rvtTag};
    TKvRuntimeProperty fPropDataSortMethod{this, pnDataSortMethod, rvtDataSortMethod};
    TKvRuntimeProperty fPropProjectGuid{this, pnProjectGuid, rvtGuid};
    TKvRuntimeProperty fPropSessionDataRestore{this, pnSessionDataIsRestored, rvtSessionRestore};
    TKvRuntimeProperty fPropPhoneHomeUrl{this, pnPhoneHomeUrl, rvtString};
    TKvRuntimeProperty fPropPhoneHomeEmail{this, pnSessionDataEmail, rvtString};
    TKvRuntimeProperty fPropPhoneHomeAction{this, pnSendSessionData, rvtPhoneHomeAction};
    TKvRuntimeProperty fPropPhoneHomeDestination{this, pnPhoneHomeDestination, rvtString};
    TKvRuntimeSpares fModSpares{18};

    // Declared before the sections and data items, so that they are freed
    // first.
    std::unique_ptr<DKnowledgeBase> fOwnedKB;
    DKnowledgeBase* fKB = nullptr;
    std::unique_ptr<TZorvTextTagDatabase> fCoreTags;
    bool fLoading = false;
    TKvRuntimeBossObjectList fHistory{false};
    TKvRuntimeSectionList fSections{true};
    TKvRuntimeDataItemList fDataItems{true};
    std::vector<TSessionVariable> fSessionVariables;
    QStringList fPersistentSessionVariables;
    bool fDirty = false;
    TKvRuntimeSection* fCurrSection = nullptr;
    TKvRuntimeItem* fCurrItem = nullptr;
    QString fCred;
    QString fPhoneHomeData;
    bool fIsPhoningHome = false;
    bool fPageChanged = false;
    std::unique_ptr<TZorvMemIniFile> fSession;
    QString fKvRtLocalAppDataDir;
    int fFontSizePercent = 80;
    bool fHideNavigation = false;
    QString fFilename;
    // The planned next page.
    TKvRuntimeSection* nSection = nullptr;
    TKvRuntimeItem* nItem = nullptr;
    // The pages being built inside one another, and the depth, count and
    // size of their tag expansion and fields.
    int fPageDepth = 0;
    int fExpansionDepth = 0;
    int fExpansions = 0;
    qsizetype fExpandedText = 0;
    // The sizes as shown of the variables' values the pages under way show,
    // each measured once, by where its characters lie. The entry keeps its
    // value, so that while the pages are built that place holds that text.
    struct TMeasuredValue {
        QString value;
        qsizetype shownSize = 0;
    };
    QHash<const QChar*, TMeasuredValue> fMeasuredValues;
    // The hidden "_cmd" fields of the page CurrentPage built last: field
    // name, command line.
    std::vector<std::pair<QString, QString>> fOfferedCommands;
    std::unique_ptr<TKvRuntimeImpacts> fImpacts;
    // The knowledge base's notice mark when the page was last planned.
    quint64 fPlanMark = 0;
    // The depth of the scripts under way.
    int fScriptDepth = 0;
    bool fShellExecuteAllowed = false;
    static TKvRuntimeDeployment gDeployment;
};

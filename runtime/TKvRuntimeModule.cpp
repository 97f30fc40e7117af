/*
 * Builds a runtime module, either from a module file or stream or over a knowledge base a host
 * keeps, and fills the name tables its scripts and pages look up. It also keeps the sections and
 * the module's data items in step with the knowledge base and answers look-ups of sections, topics
 * and objects by id. Page changes run the leaving and entering sections' scripts. Most upkeep is
 * skipped while fLoading is set. Init must run before anything else in each constructor.
 */
#include "runtime/TKvRuntimeModule.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"
#include "runtime/TKvRuntimeImpacts.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// One name-table row: the name and its parameter names joined by commas; an empty params text
// still gives one empty parameter name.
struct TNameEntry {
    const char* name;
    const char* params;
};

// The row order is the registration order, and the index IndexOf finds is what chooses the action,
// so inserting or reordering rows shifts every later command's index.
constexpr TNameEntry kScriptCommands[] = {
    {"GoHome", ""},
    {"GotoNextPage", ""},
    {"GotoPrevPage", ""},
    {"GotoPage", "sectionname,itemname"},
    {"GotoTopic", "topic_name"},
    {"OpenTopic", "topic_name"},
    {"OpenTopicHyperlink", ""},
    {"OpenTopicDoc", ""},
    {"OpenKbDoc", ""},
    {"OpenKbHyperLink", ""},
    {"ExportCurrentKbData", ""},
    {"RunScript", "scriptTag"},
    {"MoveToDbRecord", "tablename,aRecNumber"},
    {"Message", "messageString"},
    {"if", "var,[trueScript],[falseScript]"},
    {"math", "function,args..."},
    {"CopyDbTable", "srcTableName,destTableName"},
    {"EditDbTable", "tableName"},
    {"AppendDbRow", "tableName"},
    {"ReplaceDbRow", "tableName"},
    {"RefreshDbTable", "tableName"},
    {"DbGetFieldValue", "tableName,fieldName"},
    {"DbSetFieldValue", "tableName,fieldName,value"},
    {"SaveSessionVariable", "fileName,varNames..."},
    {"LoadSessionVariable", "fileName,varNames..."},
    {"ShellExecute", "operation,fileName,parameters,path,showCmd"},
    {"TopicValue", "topicName"},
    {"TopicValueX", "topicName"},
    {"SetDataLinkValue", "topicName,value"},
    {"SetDataLinkValueX", "topicName,value"},
    {"Format", "number,formatString"},
    {"Today", ""},
    {"Now", ""},
};

constexpr TNameEntry kAppFunctions[] = {
    {"app_name", ""},
    {"kb_name", ""},
    {"kb_menu", ""},
    {"list_goals", ""},
    {"list_intermediates", ""},
    {"list_data", ""},
    {"kb_info", ""},
    {"section_content", ""},
    {"db_pickrecord", "table,field"},
    {"db_lookup", "table,field,default"},
    {"topic_value", "topic_name,format,factor,style"},
    {"topic_bar", "topic_name,style,format,factor,style"},
    {"css_dynamic", ""},
    {"today", ""},
    {"topic_value_case", "topic_name,case1,result1,..."},
};

constexpr TNameEntry kSectionFunctions[] = {
    {"current_section_input_list", ""},
};

constexpr TNameEntry kItemFunctions[] = {
    {"current_topic_name", ""},
    {"current_topic_hint", ""},
    {"current_topic_menu", ""},
    {"current_topic_input", ""},
    {"current_topic_value", "format,factor,style"},
    {"current_topic_bar", ""},
    {"current_topic_foreach", "sortType,templateTag"},
    {"current_topic_hyperlink", ""},
    {"current_topic_input_ignore", ""},
};

// N is deduced from the array, so each table registers whole; names and parameters are read as
// Latin-1.
template <std::size_t N>
void addAll(TKvRuntimeNameTable& aTable, const TNameEntry (&someEntries)[N])
{
    for (const TNameEntry& entry : someEntries)
        aTable.AddFunction(QString::fromLatin1(entry.name), QString::fromLatin1(entry.params));
}

}  // namespace

// ---- TKvRuntimeNameTable ----

void TKvRuntimeNameTable::AddFunction(const QString& aName, const QString& someParams)
{
    // Tokenize fills params by splitting at commas, e.g. "tablename,aRecNumber" gives the two
    // names "tablename" and "aRecNumber".
    TEntry entry{aName, {}};
    TZorvStringUtils::Tokenize(entry.params, QStringLiteral(","), someParams);
    fEntries.push_back(std::move(entry));
}

// A linear scan where the first match wins, so a name registered twice is only ever found at its
// first index.
int TKvRuntimeNameTable::IndexOf(const QString& aName) const
{
    for (std::size_t i = 0; i < fEntries.size(); ++i) {
        if (TZorvTextCompare::AsciiSame(fEntries[i].name, aName))
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Construction and freeing ----

TKvRuntimeModule::TKvRuntimeModule(const QString& fn) : TKvRuntimeBossObject(nullptr)
{
    // Init sets the defaults and name tables before the file is read. The on-open script runs only
    // once the read is done. A read that raises leaves the constructor before any script runs.
    Init();
    LoadFromFile(fn);
    RunScriptTag(fPropOnOpenScript.Value());
}

TKvRuntimeModule::TKvRuntimeModule(TStream& aStream, const QString& fn) : TKvRuntimeBossObject(nullptr)
{
    Init();
    LoadFromFile(aStream, fn);
    RunScriptTag(fPropOnOpenScript.Value());
}

// fOwnedKB stays empty, so ownsKB is false and the module is in development mode. This constructor
// makes no sections and runs no script.
TKvRuntimeModule::TKvRuntimeModule(DKnowledgeBase* aKB) : TKvRuntimeBossObject(nullptr)
{
    Init();
    fKB = aKB;
    for (int i = 0; i < aKB->VarCount(); ++i)
        fDataItems.Add(new TKvRuntimeDataItem(this, aKB->GetVar(i)));
}

// Only a module with a session file writes on freeing. An error is shown rather than raised,
// because an exception leaving a destructor would end the program.
TKvRuntimeModule::~TKvRuntimeModule()
{
    if (!fSession)
        return;
    try {
        fSession->UpdateFile();
    } catch (const Exception& anError) {
        TZorvDialogs::ShowError(anError.Message());
    }
}

// fModule points at the module itself. The core-tags property is inserted at position 0, so it
// heads the editor list, and the rest follow in the listed order. fDirty is cleared last, so the
// defaults set here do not count as an unsaved change.
void TKvRuntimeModule::Init()
{
    fModule = this;
    fKvRtLocalAppDataDir =
        TZorvFileUtils::CombinePath(TZorvFileUtils::GetLocalAppDataPath(), QStringLiteral("KalvorinRuntime"), true);
    fCoreTags = std::make_unique<TZorvTextTagDatabase>();
    InsertInEditorList(0, fPropCoreTags);
    for (TKvRuntimeProperty* property :
         {&propDescription(), &fPropAuthor, &fPropOrganization, &fPropCaption, &fPropSessionDataRestore,
          &fPropProjectGuid, &fPropPhoneHomeAction, &fPropPhoneHomeUrl, &fPropPhoneHomeEmail,
          &fPropPhoneHomeDestination, static_cast<TKvRuntimeProperty*>(&fPropPassword), &fPropShowDevelopmentDocs,
          &fPropShowPrivateDocs, &fPropIntermediatesDisplayLevel, &fPropDataSortMethod, &fPropOnOpenScript,
          &fPropOnCloseScript})
        AddToEditorList(*property);
    SetDefaults();
    RegisterNames();
    fDirty = false;
}

// Each new module gets a fresh project GUID text, and the author and organization come from the
// engine session's user.
void TKvRuntimeModule::SetDefaults()
{
    fPropCoreTags.SetValue(QStringLiteral("[database]"));
    propTitle().SetValue(t::GetTranslation(QStringLiteral("strRuntimeModule")));
    propDescription().SetValue(t::GetTranslation(QStringLiteral("strRuntimeModuleConfigDb")));
    fPropAuthor.SetValue(DSession::fUserName);
    fPropOrganization.SetValue(DSession::fUserOrganization);
    fPropCaption.SetValue(t::GetTranslation(QStringLiteral("strUntitled")));
    fPropProjectGuid.SetValue(NewGuidText());
}

void TKvRuntimeModule::RegisterNames()
{
    addAll(scriptCommands, kScriptCommands);
    addAll(appFunctions, kAppFunctions);
    addAll(sectionFunctions, kSectionFunctions);
    addAll(itemFunctions, kItemFunctions);
}

void TKvRuntimeModule::Close()
{
    RunScriptTag(fPropOnCloseScript.Value());
}

// An empty tag runs nothing. A tag that is also a session variable's name runs nothing either,
// because a form or a login reply could otherwise choose the commands.
void TKvRuntimeModule::RunScriptTag(const QString& aTag)
{
    if (!aTag.isEmpty() && !GetSessionVariableExists(aTag))
        RunScript(ProcessPageTag(aTag));
}

QString TKvRuntimeModule::GetCurrentLanguage() const
{
    return DSession::GetCurrentLangCode();
}

// ---- Changes ----

void TKvRuntimeModule::SetDirty()
{
    fDirty = true;
    Changed();
}

void TKvRuntimeModule::Changed()
{
    DSession::TrackChange(KV_ChangeType::changed_runtime, this);
}

// During a read, changes are ignored and the module is not marked dirty. A non-structural change
// only marks it dirty.
bool TKvRuntimeModule::HandleKbChanges(bool structural)
{
    if (fLoading)
        return false;
    fDirty = true;
    if (!structural)
        return false;
    bool removed = false;
    for (TKvRuntimeSection* section : fSections) {
        // Data sections are skipped: their items are borrowed from the module, and
        // UpdateDataSections refills them below.
        if (section->StreamType() == rstData)
            continue;
        // The loop walks backwards, so deleting an item does not shift the indexes still to visit.
        for (int i = section->ItemCount() - 1; i >= 0; --i) {
            TKvRuntimeItem* item = section->GetItem(i);
            TKvRuntimeProperty* topic = item->propTopic();
            // Only items whose topic property holds a topic kind but whose topic can no longer be
            // found are dropped.
            if (!topic || !topic->HoldsTopic() || topic->GetTopic())
                continue;
            topic->SetTopic(nullptr);
            // The section hands the item back and nothing else holds it.
            section->DeleteItem(item);
            removed = true;
        }
    }
    // Both steps are computed before the results are joined, so the `||` cannot skip running
    // either of them.
    const bool updated = UpdateDataSections();
    const bool moved = LeaveLostQuestion();
    return updated || removed || moved;
}

// ---- Sections ----

TKvRuntimeSection* TKvRuntimeModule::GetSection(const QString& aName) const
{
    for (TKvRuntimeSection* section : fSections) {
        if (TZorvTextCompare::AsciiSame(section->propTitle().GetValue(), aName))
            return section;
    }
    return nullptr;
}

std::unique_ptr<TKvRuntimeSection> TKvRuntimeModule::SetSection(int anIndex, TKvRuntimeSection* aSection)
{
    std::unique_ptr<TKvRuntimeSection> handedBack;
    // A null section takes out the section at anIndex. ForgetPage clears it from the current page,
    // the planned page and the history before it is handed back, so none of them keeps a dangling
    // pointer.
    if (!aSection) {
        TKvRuntimeSection* leaving = fSections[anIndex];
        fSections.Extract(leaving);
        ForgetPage(leaving);
        handedBack.reset(leaving);
    } else if (fSections.Includes(aSection)) {
        // The index is checked before Extract, so a bad index leaves the list as it was.
        if (anIndex < 0 || anIndex >= fSections.Count())
            throw EArgumentOutOfRangeException();
        fSections.Extract(aSection);
        fSections.Insert(anIndex, aSection);
    } else {
        fSections.Insert(anIndex, aSection);
    }
    // Every branch refills the data sections and marks the module dirty.
    UpdateDataSections();
    SetDirty();
    return handedBack;
}

bool TKvRuntimeModule::UpdateDataSections()
{
    // Nothing is done while a file is being read.
    if (fLoading)
        return false;
    bool changed = false;
    std::unordered_set<const DBossNode*> asked;
    for (const TKvRuntimeDataItem* item : fDataItems) {
        if (const DBossNode* topic = item->Topic())
            asked.insert(topic);
    }
    // asked.insert(...).second is true only for a variable without a data item. Each such variable
    // gets a new item, and the set also keeps a variable from being added twice.
    for (int i = 0; fKB && i < fKB->VarCount(); ++i) {
        DSimpleVarNode* variable = fKB->GetVar(i);
        if (asked.insert(variable).second) {
            fDataItems.Add(new TKvRuntimeDataItem(this, variable));
            changed = true;
        }
    }

    // The first data section; a summary or report section before any gets
    // one in front of it.
    int current = -1;
    // The first data section is looked for up to the first summary or report section. If that
    // comes first, a data section is inserted in front of it. For example, sections [Message,
    // Summary] become [Message, Data, Summary], and current is 1.
    for (int i = 0; i < fSections.Count() && current < 0; ++i) {
        const TKvRuntimeSectionStreamType type = fSections[i]->StreamType();
        if (type == rstData) {
            current = i;
        } else if (type == rstSummary || type == rstReportBuilder) {
            SetSection(i, new TKvRuntimeDataSection(this));
            current = i;
            changed = true;
        }
    }
    // Without any data section or summary/report section, no data section is filled.
    if (current < 0)
        return changed;

    std::unordered_map<const DBossNode*, TKvRuntimeDataItem*> itemOf;
    for (TKvRuntimeDataItem* item : fDataItems) {
        if (const DBossNode* topic = item->Topic())
            itemOf.emplace(topic, item);
    }
    // Each data section is cleared and refilled with the items the sections after it need, up to
    // the next data section. For [Data A, Message, Summary, Data B, Report], A serves Message and
    // Summary, and B serves Report. Any item appended counts as a change, even when it was there
    // before the clear.
    while (true) {
        int next = current + 1;
        while (next < fSections.Count() && fSections[next]->StreamType() != rstData)
            ++next;
        // A section whose StreamType is rstData is taken to be a TKvRuntimeDataSection.
        auto* dataSection = static_cast<TKvRuntimeDataSection*>(fSections[current]);
        dataSection->ClearItems();
        TKvRuntimeDataNeeds needs;
        for (int i = current + 1; i < next; ++i)
            fSections[i]->CollectDataNeeds(needs);
        for (const DBossNode* topic : needs.Topics()) {
            const auto found = itemOf.find(topic);
            // A needed topic with no data item is left out.
            if (found == itemOf.end())
                continue;
            dataSection->AppendItem(found->second);
            changed = true;
        }
        if (next >= fSections.Count())
            break;
        current = next;
    }
    return changed;
}

// Each section leaves the current and planned pages and the history before the lists free their
// contents, so no borrowed pointer outlives them.
void TKvRuntimeModule::DropSectionsAndDataItems()
{
    for (TKvRuntimeSection* section : fSections)
        ForgetPage(section);
    fHistory.Clear();
    fCurrItem = nullptr;
    nItem = nullptr;
    fSections.Clear();
    fDataItems.Clear();
}

// ---- Look-ups ----

TKvRuntimeDataItem* TKvRuntimeModule::TopicToDataItem(const DBossNode* aTopic) const
{
    for (TKvRuntimeDataItem* item : fDataItems) {
        if (item->Topic() == aTopic)
            return item;
    }
    return nullptr;
}

// A module that owns its knowledge base finds topics by id only. In development mode the name is
// tried first and the id is the fallback.
DBossNode* TKvRuntimeModule::FindTopic(qint32 anID, const QString& s) const
{
    if (!fKB)
        return nullptr;
    if (ownsKB())
        return fKB->GetNodeFromID(anID);
    DBossNode* named = fKB->GetNamedObject(s);
    return named ? named : fKB->GetNodeFromID(anID);
}

// The module's own id is checked first, then each section's search in page order.
TKvRuntimeBossObject* TKvRuntimeModule::FindBossObjectByID(const QString& anID)
{
    if (TKvRuntimeBossObject* found = TKvRuntimeBossObject::FindBossObjectByID(anID))
        return found;
    for (TKvRuntimeSection* section : fSections) {
        if (TKvRuntimeBossObject* found = section->FindBossObjectByID(anID))
            return found;
    }
    return nullptr;
}

// ---- Current page, status and font size ----

void TKvRuntimeModule::SetCurrSection(TKvRuntimeSection* aSection)
{
    if (aSection == fCurrSection)
        return;
    // fPageChanged is set before the scripts run. The old section's close script runs while it is
    // still current, and the new one's open script runs once it has become current.
    fPageChanged = true;
    if (fCurrSection)
        RunScriptTag(fCurrSection->propOnCloseScript().Value());
    fCurrSection = aSection;
    if (aSection)
        RunScriptTag(aSection->propOnOpenScript().Value());
}

void TKvRuntimeModule::SetCurrItem(TKvRuntimeItem* anItem)
{
    if (anItem == fCurrItem)
        return;
    fPageChanged = true;
    fCurrItem = anItem;
}

int TKvRuntimeModule::UpdateStatus()
{
    // Without a current section, the count is 0 and status is empty.
    const int count = fCurrSection ? fCurrSection->UpdateStatus() : 0;
    status = fCurrSection ? fCurrSection->status : ZorvIntegerArray();
    return count;
}

// The size starts at 80 and moves in steps of 10 between 50 and 200, so twelve increments reach
// 200. Each change is kept as a session variable.
void TKvRuntimeModule::IncFontSize()
{
    if (!CanIncFontSize())
        return;
    fFontSizePercent += 10;
    SetSessionVariableAsFloat(QStringLiteral("session_font_size_percent"), fFontSizePercent);
}

void TKvRuntimeModule::DecFontSize()
{
    if (!CanDecFontSize())
        return;
    fFontSizePercent -= 10;
    SetSessionVariableAsFloat(QStringLiteral("session_font_size_percent"), fFontSizePercent);
}

// ---- The engine session's opener ----

void TKvRuntimeModule::RegisterWithSession()
{
    // Each opened module is built from the stream with an empty file name, so its on-open script
    // runs. The deleter frees it with delete here.
    DSession::SetRuntimeModuleOpener([](TStream& aStream) {
        return DSession::TKvRuntimeModulePtr(new TKvRuntimeModule(aStream, QString()),
                                             [](TKvRuntimeModule* aModule) { delete aModule; });
    });
}

/*
 * Keeps the topics of one knowledge base in three forms that must agree: a table by id, a hash by
 * lower-cased name, and one list per kind, each list sorted by ASCII name. Temporary groups are
 * kept only in their own list and never enter the two tables. AddTopic, RemoveTopic and
 * NameChanged are the only places that change all three together. Changed and ObjectChanged count
 * notices, set the dirty flags and pass changes to the session's tracking unless the base is
 * hushed or being read. Destruction first cuts every tie between topics and only then frees them.
 */
#include "engine/core/DKnowledgeBase.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DNodeArena.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_DbConfiguration.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Security.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvTranslatedText.h"

#include <algorithm>

namespace {

// The one ordering for both appending and binary search, so every kind list must already be sorted
// by it for lower_bound to find the right place.
bool beforeByName(const DBossNode* a, const DBossNode* b)
{
    return TZorvTextCompare::AsciiCompare(a->GetName(), b->GetName()) < 0;
}

// Topics are often made in name order: one that goes last costs one comparison.
void insertByName(DBossNodeList& aList, DBossNode* aNode)
{
    // Adding Gamma to [Alpha, Beta] takes one comparison and appends. A name equal to the last one
    // goes to the search and lands before its equals.
    if (aList.Count() == 0 || beforeByName(aList[aList.Count() - 1], aNode)) {
        aList.Add(aNode);
        return;
    }
    // Adding Beta to [Alpha, Gamma] gives at = 1, so Beta is inserted between them.
    const auto at = std::lower_bound(aList.begin(), aList.end(), aNode, beforeByName);
    aList.Insert(static_cast<int>(at - aList.begin()), aNode);
}

bool isAscii(const QString& aText)
{
    // Checks every UTF-16 code unit below 0x80. NameChanged uses this to skip the neighbour check
    // for an ASCII name whose key has not changed.
    return std::all_of(aText.begin(), aText.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether aNode, whose name may have changed, still stands in name order
// among the others, which do.
bool standsInOrder(const DBossNodeList& aList, const DBossNode* aNode)
{
    // An IndexOf of 0 or -1 passes the left test. Only the two neighbours are compared, which is
    // enough because all the other topics are in order.
    const int at = aList.IndexOf(aNode);
    return (at <= 0 || !beforeByName(aNode, aList[at - 1])) &&
           (at + 1 >= aList.Count() || !beforeByName(aList[at + 1], aNode));
}

}  // namespace

DKnowledgeBase::DKnowledgeBase()
    : fVars(false), fCalcs(false), fGoals(false), fGroups(false), fTempGroups(false),
      fLastMod(TZorvTime::ZorvNowUTC())
{
    // Starts the change counter at 1, so each stamp a notice raises is above 0, the stamp
    // MarkClean uses for a clean object.
    DSession::gLastDirt = 1;
    DSession::AddKB(this);
}

DKnowledgeBase::~DKnowledgeBase()
{
    // Being in the session's freed list means this teardown is already under way, so a nested
    // entry returns at once.
    if (DSession::IsBeingFreed(this))
        return;
    DSession::fFreedKnowledgeBases.Add(this);
    // With fHush set, the notices raised while topics are unbonded and freed change no flags and
    // are not tracked.
    fHush = true;
    fTrackChanges = false;
    DSession::RemoveKB(this);
    CloseDbSources();
    // The arena is told of the bulk release before any topic is freed, and is let go only after
    // FreeTopics has freed them all.
    if (fArena)
        fArena->BeginBulkRelease();
    FreeTopics();
    fHush = false;
    DSession::fFreedKnowledgeBases.Remove(this);
    if (fArena)
        fArena->LetGo();
}

qint32 DKnowledgeBase::ClassID() const
{
    return kvPROJ;
}

QString DKnowledgeBase::GetDisplayName() const
{
    const QString& display = fDisplayName.Translated();
    return display.isEmpty() ? fName : display;
}

void DKnowledgeBase::SetName(const QString& aName)
{
    fName = aName;
    Changed(KV_ChangeType::changed_name);
    fIsDirty = true;
}

void DKnowledgeBase::Changed(KV_ChangeType aChangeType)
{
    // A notice that starts here counts like one that starts at a topic.
    fNoticeMark = ++DSession::gNoticeCount;
    if (fHush || DSession::gReading)
        return;
    fIsDirty = true;
    if (fTrackChanges)
        DSession::TrackChange(aChangeType, this);
}

void DKnowledgeBase::ObjectChanged(DBossNode* aNode, KV_ChangeType aChangeType)
{
    // Takes the count as it stands rather than raising it. Data changes set only fDirtyData, every
    // other kind sets fIsDirty, and a change of name files the topic again.
    fNoticeMark = DSession::gNoticeCount;
    if (fHush || DSession::gReading)
        return;
    if (aChangeType == KV_ChangeType::changed_data)
        fDirtyData = true;
    else
        fIsDirty = true;
    if (aChangeType == KV_ChangeType::changed_name)
        NameChanged(aNode);
    if (fTrackChanges)
        DSession::TrackChange(aChangeType, aNode);
}

// Setting the flag needs no split of a batch: only clearing it does.
void DKnowledgeBase::SkipChanged()
{
    if (!fHush && !DSession::gReading)
        fDirtyData = true;
}

// Topics

QString DKnowledgeBase::NameKey(const QString& aName)
{
    // One fixed lower-casing, so the keys never depend on the user's locale.
    return aName.toLower();
}

DBossNodeList* DKnowledgeBase::KindList(const DBossNode* aNode)
{
    switch (aNode->ClassID()) {
    case kvGROUP: return &fGroups;
    case kvGOAL: return &fGoals;
    case kvCVAR: return &fCalcs;
    case kvSVAR: return &fVars;
    // Topics of any other class id have no kind list and live only in the id and name tables.
    default: return nullptr;
    }
}

DBossNode* DKnowledgeBase::GetNamedObject(const QString& aName) const
{
    return fTopicsByName.value(NameKey(aName), nullptr);
}

bool DKnowledgeBase::IsUsedName(const QString& aName) const
{
    // An empty name counts as used, so AddTopic refuses a nameless topic.
    return aName.isEmpty() || GetNamedObject(aName) != nullptr;
}

DBossNode* DKnowledgeBase::GetNodeFromID(qint32 anID) const
{
    return fTopicsByID.Find(anID);
}

bool DKnowledgeBase::Includes(const DBossNode* aNode) const
{
    // Compares pointers, so another topic that holds the same id does not count as included.
    return fTopicsByID.Find(const_cast<DBossNode*>(aNode)->GetID()) == aNode;
}

bool DKnowledgeBase::AddTopic(DBossNode* aNode)
{
    if (IsUsedName(aNode->GetName()))
        return false;
    // The id is checked before anything changes: a topic half added would be
    // written twice under one id.
    const qint32 id = aNode->GetID();
    if (fTopicsByID.Contains(id))
        return false;
    if (DBossNodeList* list = KindList(aNode))
        insertByName(*list, aNode);
    fTopicsByID.Insert(id, aNode);
    fTopicsByName.insert(NameKey(aNode->GetName()), aNode);
    // The notice goes out only after the topic is in every table.
    aNode->Changed(KV_ChangeType::changed_create);
    return true;
}

bool DKnowledgeBase::RemoveTopic(DBossNode* aNode)
{
    // Removing a temporary group must not mark the base dirty. The flag is saved here because
    // Changed below sets it.
    const bool wasDirty = fIsDirty;
    if (fTopicsByID.Find(aNode->GetID()) == aNode)
        fTopicsByID.Erase(aNode->GetID());
    // Only an entry that maps to this topic goes: a temporary group may share
    // a stored topic's name.
    const auto byName = fTopicsByName.find(NameKey(aNode->GetName()));
    if (byName != fTopicsByName.end() && byName.value() == aNode)
        fTopicsByName.erase(byName);
    bool found = false;
    bool temporary = false;
    if (aNode->ClassID() == kvGROUP) {
        temporary = fTempGroups.Remove(aNode) >= 0;
        found = fGroups.Remove(aNode) >= 0 || temporary;
        if (found) {
            // A group only borrows its members. Each UnBond shortens the child list, so the loop
            // takes the last child until none is left.
            while (aNode->ChildrenCount() > 0)
                aNode->GetChild(aNode->ChildrenCount() - 1)->UnBond(aNode);
        }
    } else if (DBossNodeList* list = KindList(aNode)) {
        found = list->Remove(aNode) >= 0;
    }
    if (!found)
        return false;
    // The networks that use the topic live on: they must not keep a freed child.
    while (aNode->ParentCount() > 0)
        aNode->UnBond(static_cast<DNode*>(aNode->GetParent(aNode->ParentCount() - 1)));
    // The topic is freed only once every parent and member tie is cut. The structure notice then
    // goes out from the base itself.
    aNode->Free();
    Changed(KV_ChangeType::changed_struct);
    if (temporary)
        fIsDirty = wasDirty;
    return true;
}

void DKnowledgeBase::CollectTopics(DBossNodeList& aTopics) const
{
    std::vector<DBossNode*> topics(fTopicsByName.cbegin(), fTopicsByName.cend());
    // The hash's order changes from run to run; files written from this list
    // must not.
    std::sort(topics.begin(), topics.end(), [](DBossNode* a, DBossNode* b) { return a->GetID() < b->GetID(); });
    for (DBossNode* topic : topics)
        aTopics.Add(topic);
}

// Each kind list holds only topics of its class id.
DCalcedVarNode* DKnowledgeBase::GetCalc(int anIndex) const
{
    return static_cast<DCalcedVarNode*>(fCalcs[anIndex]);
}

DSimpleVarNode* DKnowledgeBase::GetVar(int anIndex) const
{
    return static_cast<DSimpleVarNode*>(fVars[anIndex]);
}

DGoalNode* DKnowledgeBase::GetGoal(int anIndex) const
{
    return static_cast<DGoalNode*>(fGoals[anIndex]);
}

DGoalGroupNode* DKnowledgeBase::GetGroup(int anIndex) const
{
    return static_cast<DGoalGroupNode*>(fGroups[anIndex]);
}

DGoalGroupNode* DKnowledgeBase::GetTempGroup(int anIndex) const
{
    return static_cast<DGoalGroupNode*>(fTempGroups[anIndex]);
}

DGoalGroupNode* DKnowledgeBase::CreateGroup(const QString& aName, const DBossNodeList& someGoals, bool aDiscreteness,
                                            bool temp)
{
    auto* group = new DGoalGroupNode(this, aName, someGoals, aDiscreteness);
    if (!temp) {
        AddTopic(group);
        return group;
    }
    // A temporary group skips AddTopic: it is not in the name or id table, so name lookups and the
    // used-name check never see it.
    insertByName(fTempGroups, group);
    group->Changed(KV_ChangeType::changed_create);
    return group;
}

// A name whose key still maps to its topic (a language switch, a change of
// letter case) keeps the key; the order, which folds only a-z, changes only
// with the case of other letters.
void DKnowledgeBase::NameChanged(DBossNode* aNode)
{
    // For example, renaming Rate to RATE leaves the key rate mapped to this topic, and an ASCII
    // name keeps its place in the list. Renaming it to Cost finds no entry under cost.
    const bool keyStands = fTopicsByName.value(NameKey(aNode->GetName()), nullptr) == aNode;
    DBossNodeList* list = KindList(aNode);
    if (list && !(keyStands && (isAscii(aNode->GetName()) || standsInOrder(*list, aNode)))) {
        list->Extract(aNode);
        insertByName(*list, aNode);
    }
    if (keyStands)
        return;
    // The old key cannot be found from the new name, so the whole hash is built again from the id
    // table.
    QHash<QString, DBossNode*> byName;
    byName.reserve(static_cast<qsizetype>(fTopicsByID.Size()));
    fTopicsByID.ForEach([&byName](DBossNode* topic) { byName.insert(NameKey(topic->GetName()), topic); });
    fTopicsByName.swap(byName);
}

// Whole-base operations

void DKnowledgeBase::ForEveryTopic(const std::function<void(DBossNode*)>& anAction, bool withTempGroups) const
{
    std::vector<DBossNode*> topics;
    topics.reserve(fTopicsByID.Size());
    // Topics are gathered first and acted on afterwards, in id table order followed by the
    // temporary groups.
    fTopicsByID.ForEach([&topics](DBossNode* topic) { topics.push_back(topic); });
    if (withTempGroups)
        topics.insert(topics.end(), fTempGroups.begin(), fTempGroups.end());
    for (DBossNode* topic : topics)
        anAction(topic);
}

void DKnowledgeBase::Reset()
{
    // Within one batch the notices of all the resets share their walks.
    const TUpdateBatch batch;
    ForEveryTopic([](DBossNode* t) { t->Reset(); }, true);
}

void DKnowledgeBase::UnskipAll()
{
    ForEveryTopic([](DBossNode* t) { t->SetSkipped(false); }, true);
}

void DKnowledgeBase::ClearAll()
{
    const TUpdateBatch batch;
    ForEveryTopic([](DBossNode* t) { t->ClearValue(); }, true);
}

void DKnowledgeBase::EvaluateAll()
{
    // Temporary groups are left out here, unlike in Reset and ClearAll.
    ForEveryTopic([](DBossNode* t) { t->Evaluate(); }, false);
}

void DKnowledgeBase::Evaluate(const DBossNodeList& aResultNodes)
{
    for (DBossNode* topic : aResultNodes)
        topic->Evaluate();
}

void DKnowledgeBase::Evaluate(const DBossNodeList& aResultNodes, ZorvDoubleArray& aValues)
{
    // aValues must have at least as many entries as aResultNodes. Each value goes to the index of
    // its topic.
    for (int i = 0; i < aResultNodes.Count(); ++i)
        aValues[i] = aResultNodes[i]->Evaluate();
}

// Names, documents, constants

void DKnowledgeBase::CollectDocNames(QStringList& aList) const
{
    DDocuObject::CollectDocNames(aList);
    ForEveryTopic([&aList](DBossNode* t) { t->CollectDocNames(aList); }, false);
}

bool DKnowledgeBase::SetConstant(const QString& key, double x)
{
    const bool known = fConstants.SetConstant(key, x);
    fIsDirty = true;
    return known;
}

bool DKnowledgeBase::HasData() const
{
    if (DbTableCount() > 0)
        return true;
    bool any = false;
    // ForEach cannot stop early; the short-circuit only skips HasRawData once one topic has raw
    // data.
    fTopicsByID.ForEach([&any](const DBossNode* topic) { any = any || topic->HasRawData(); });
    return any;
}

bool DKnowledgeBase::HasMissingData() const
{
    return std::any_of(fVars.begin(), fVars.end(),
                       [](const DBossNode* v) { return static_cast<const DVarNode*>(v)->GetValue() == nullptr; });
}

void DKnowledgeBase::FillDocList(const DDocuObject& anObj, TDocList& sl, bool sorted) const
{
    sl.clear();
    // Each hidden kind of document needs both the viewer's switch and the base's policy. A
    // document with any other flag value is left out.
    const bool developerDocs = showDevDocs && TestPolicy(kbPolicyDevelopmentDocs);
    const bool privateDocs = showPrivateDocs && TestPolicy(kbPolicyPrivateDocs);
    for (int i = 0; i < anObj.DocCount(); ++i) {
        TZorvTranslatedRtfDocItem* doc = anObj.GetDoc(i);
        const qint32 flags = doc->Flags();
        if (flags == doc_visibility_public || (flags == doc_visibility_development && developerDocs) ||
            (flags == doc_visibility_private && privateDocs))
            sl.push_back({doc->Key(), doc});
    }
    if (sorted) {
        // Keys as users see them: the user's locale, case ignored.
        std::stable_sort(sl.begin(), sl.end(), [](const TDocListEntry& a, const TDocListEntry& b) {
            return TZorvTextCompare::LocaleCompare(a.key, b.key) < 0;
        });
    }
}

// Author's lock

bool DKnowledgeBase::Unlock(const QString& aKey)
{
    if (fSecured && TSecurityKey::TrySecurityKey(fSecurityLock, aKey))
        fSecured = false;
    // Returns whether the base is unlocked now, including when it was never locked.
    return !fSecured;
}

bool DKnowledgeBase::SetSecurity(const QString& theKey, quint32 securityFlags)
{
    // A locked base needs its current key before it can get a new one. An empty new key sets every
    // flag.
    if (fSecured && !Unlock(theKey))
        return false;
    fSecurityLock = TSecurityKey::DecodeSecurityKey(theKey);
    fSecurityFlags = theKey.isEmpty() ? 0xFFFFFFFF : securityFlags;
    Changed(KV_ChangeType::changed_struct);
    return true;
}

void DKnowledgeBase::BuildLastModification()
{
    // The time is taken only when the structure is dirty; data changes alone leave it.
    if (fIsDirty)
        fLastMod = TZorvTime::ZorvNowUTC();
}

// Destruction

// Topics refer to each other as parents, members and proxies; every such tie
// is cut before the first topic is freed, so no topic reaches a freed one.
void DKnowledgeBase::DetachTopics()
{
    ForEveryTopic(
        [](DBossNode* topic) {
            // Ties are cut from the last one down, because each UnBond or SetItsBoss removes the
            // tie from the list the loop counts.
            while (topic->ParentCount() > 0)
                topic->UnBond(static_cast<DNode*>(topic->GetParent(topic->ParentCount() - 1)));
            while (topic->ProxyCount() > 0)
                topic->GetProxy(topic->ProxyCount() - 1)->SetItsBoss(nullptr);
        },
        true);
}

void DKnowledgeBase::FreeTopics()
{
    DetachTopics();
    std::vector<DBossNode*> topics;
    ForEveryTopic([&topics](DBossNode* t) { topics.push_back(t); }, true);
    // The tables and lists are emptied before the first topic is freed.
    fTopicsByID.Clear();
    fTopicsByName.clear();
    for (DBossNodeList* list : {&fCalcs, &fGoals, &fVars, &fGroups, &fTempGroups})
        list->Clear();
    for (DBossNode* topic : topics)
        topic->Free();
}

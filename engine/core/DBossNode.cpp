/*
 * Implements the topic node, which keeps its own parents outside DNode: a single pointer, or a
 * list once it sits in several networks. It also holds the proxies that show it, its translated
 * texts created on demand, and its ignore, require, skip and forced-value flags. Every change goes
 * through Changed, which stamps the modified date and starts the propagation. PropagateStep then
 * hands each notice to the parents, the proxies and the knowledge base. The walks go downward
 * through children or upward through proxies and parents, and enter each topic once per walk.
 */
#include "engine/core/DBossNode.h"

#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTime.h"

#include <QQueue>

DBossNode::DBossNode(DKnowledgeBase* aKB, const QString& aName)
    : DNode(nullptr),
      fName(aName),
      fCreationDate(TZorvTime::ZorvNowUnix()),
      fModifiedDate(fCreationDate),
      fKnowledgeBase(aKB)
{
}

DBossNode::~DBossNode()
{
    // This keeps gRequiredCount in step when a required topic goes away.
    SetRequireFlag(false);
}

void DBossNode::BeforeDestruction()
{
    // The delete notice goes out while the proxies still point here, so it reaches them before
    // they are cut loose.
    Changed(KV_ChangeType::changed_delete);
    // Counting down keeps the loop valid even if SetItsBoss takes the proxy out of fProxies.
    for (int i = fProxies.Count() - 1; i >= 0; --i)
        fProxies[i]->SetItsBoss(nullptr);
    ReleaseDbLink();
    DNode::BeforeDestruction();
}

qint32 DBossNode::ClassID() const
{
    return kvBOSS;
}

QString DBossNode::WhereText(const QString& aPlace) const
{
    return aPlace + QStringLiteral(" (\"") + fName + QStringLiteral("\")");
}

// Names and texts

DBossNode::TTopicTexts& DBossNode::Texts()
{
    if (!fTexts)
        fTexts = std::make_unique<TTopicTexts>();
    return *fTexts;
}

bool DBossNode::TTopicTexts::IsEmpty() const
{
    // A record counts as empty only when every original, every translation and the repository ID
    // are empty; ReadTexts relies on this to drop the record.
    return hint.Original().isEmpty() && hint.TranslationCount() == 0 && units.Original().isEmpty() &&
           units.TranslationCount() == 0 && displayName.Original().isEmpty() && displayName.TranslationCount() == 0 &&
           repositoryID.isEmpty();
}

const QString& DBossNode::RepositoryID() const
{
    // The static empty string gives a reference that stays valid when the topic has no text
    // record.
    static const QString none;
    return fTexts ? fTexts->repositoryID : none;
}

QString DBossNode::GetDisplayName() const
{
    const QString display = fTexts ? fTexts->displayName.Translated() : QString();
    // Falls back to fName when there is no record or no translated display name.
    return display.isEmpty() ? fName : display;
}

void DBossNode::SetName(const QString& aName)
{
    // Refused before anything changes: the name dictionary of the knowledge
    // base must never hold two topics under one name.
    if (fKnowledgeBase && fKnowledgeBase->Includes(this)) {
        // Renaming a topic to its own name passes, because the match is the topic itself.
        const DBossNode* other = fKnowledgeBase->GetNamedObject(aName);
        if (other && other != this)
            throw Exception(QStringLiteral("Duplicates not allowed"));
    }
    fName = aName;
    Changed(KV_ChangeType::changed_name);
}

QString DBossNode::GetHint() const
{
    return fTexts ? fTexts->hint.Translated() : QString();
}

bool DBossNode::HasHint() const
{
    return fTexts && !fTexts->hint.Translated().isEmpty();
}

void DBossNode::SetHint(const QString& aHint)
{
    // Texts() creates the record if needed. Clear drops the old translations so none of them
    // outlive the new original.
    Texts().hint.Clear();
    fTexts->hint.SetOriginal(aHint);
    Changed(KV_ChangeType::changed_docs);
}

QString DBossNode::GetUnits() const
{
    return fTexts ? fTexts->units.Translated() : QString();
}

void DBossNode::SetUnits(const QString& aUnits)
{
    Texts().units.Clear();
    fTexts->units.SetOriginal(aUnits);
    // Units change the name-kind view as well as the docs, so both kinds of notice are sent.
    Changed(KV_ChangeType::changed_name);
    Changed(KV_ChangeType::changed_docs);
}

qint32 DBossNode::GetID()
{
    // The ID is drawn from the knowledge base on first request and then kept. Without a knowledge
    // base it stays 0.
    if (fID == 0 && fKnowledgeBase)
        fID = fKnowledgeBase->GetNextNodeID();
    return fID;
}

TDbLinkInfo* DBossNode::NearestDbLink() const
{
    return DbLink();
}

// Flags

bool DBossNode::GetIgnore() const
{
    // A required topic is never ignored, whatever its own, persistent or inherited flags say.
    if (fRequire)
        return false;
    // The conditional flag cIgnore is not part of this test; it is read only through
    // ConditionalIgnore.
    return fIgnore || pIgnore || DNode::GetIgnore();
}

void DBossNode::SetSkipped(bool aSkipped)
{
    // An unchanged value sends nothing. A real change is reported to the knowledge base directly
    // rather than through Changed.
    if (aSkipped == fSkipped)
        return;
    fSkipped = aSkipped;
    if (fKnowledgeBase)
        fKnowledgeBase->SkipChanged();
}

void DBossNode::SetIgnore(bool anIgnorance)
{
    if (anIgnorance == fIgnore)
        return;
    fIgnore = anIgnorance;
    // A data notice, so Changed leaves fModifiedDate as it was.
    Changed(KV_ChangeType::changed_data);
}

bool DBossNode::ConditionalIgnore() const
{
    return !fRequire && cIgnore;
}

void DBossNode::SetConditionalIgnore(bool anIgnore)
{
    if (anIgnore == cIgnore)
        return;
    cIgnore = anIgnore;
    Changed(KV_ChangeType::changed_struct);
}

bool DBossNode::PersistentIgnore() const
{
    return !fRequire && pIgnore;
}

void DBossNode::SetPersistentIgnore(bool anIgnore)
{
    if (anIgnore == pIgnore)
        return;
    pIgnore = anIgnore;
    Changed(KV_ChangeType::changed_struct);
}

void DBossNode::SetRequired(bool aRequired)
{
    if (aRequired == fRequire)
        return;
    SetRequireFlag(aRequired);
    Changed(KV_ChangeType::changed_struct);
}

void DBossNode::SetRequireFlag(bool aRequired)
{
    // The counter moves only on a real change, so setting the same value twice counts once. The
    // destructor's false call undoes a count of one.
    if (aRequired != fRequire)
        gRequiredCount.fetch_add(aRequired ? 1 : -1, std::memory_order_relaxed);
    fRequire = aRequired;
}

bool DBossNode::Forced(double& aValue) const
{
    // aValue receives fValue even when the topic is not forced.
    aValue = fValue;
    return fForced;
}

void DBossNode::ForceValue(double aValue)
{
    fForced = true;
    ValueChanged();
    MarkClean();
    DNode::ForceValue(Finite(aValue));
}

void DBossNode::ForceValue(const QString& s)
{
    double value;
    // Text that does not parse leaves the topic unchanged, with no error.
    if (TZorvMathUtils::ZorvVal(s, value))
        ForceValue(value);
}

void DBossNode::Reset()
{
    fForced = false;
    DNode::Reset();
}

void DBossNode::ClearValue()
{
    // Clears both the ignore flag and, through Reset, the forced flag.
    SetIgnore(false);
    ValueChanged();
    Reset();
}

bool DBossNode::ChangedSince(quint32 aDate) const
{
    // The comparison is strict: a topic whose date equals aDate counts as unchanged.
    return fModifiedDate > aDate;
}

bool DBossNode::Findable() const
{
    return fProxies.Count() > 0;
}

bool DBossNode::HasRawData() const
{
    return fForced || fIgnore;
}

bool DBossNode::HasData()
{
    return HasRawData();
}

// Parents

DHierarchicalObject* DBossNode::GetParent(int anIndex) const
{
    // fParent and fParents are never both set. With a list, anIndex picks from it; otherwise
    // anIndex is not used and fParent, possibly null, is returned.
    if (fParents)
        return (*fParents)[anIndex];
    return fParent;
}

bool DBossNode::IsParent(const DNode* aParent) const
{
    return (fParent && fParent == aParent) || (fParents && fParents->Includes(aParent));
}

int DBossNode::ParentCount() const
{
    if (fParent)
        return 1;
    return fParents ? fParents->Count() : 0;
}

// The notices of a batch so far have not passed the new parent.
void DBossNode::AddParent(DNode* aParent)
{
    // A parent already present is not added again.
    if (IsParent(aParent))
        return;
    DSession::SplitUpdate();
    // The first parent is kept as a plain pointer. Adding B to a topic under A moves both into a
    // list [A, B] and clears fParent.
    if (!fParent && !fParents) {
        fParent = aParent;
        return;
    }
    if (fParent) {
        fParents = std::make_unique<DChildList>();
        fParents->Add(fParent);
        fParent = nullptr;
    }
    fParents->Add(aParent);
}

void DBossNode::RemoveParent(DNode* aParent)
{
    if (fParent && fParent == aParent) {
        fParent = nullptr;
        return;
    }
    if (!fParents)
        return;
    fParents->Remove(aParent);
    // Back to a single pointer at one entry: removing B from [A, B] leaves fParent = A and no
    // list.
    if (fParents->Count() == 1) {
        fParent = (*fParents)[0];
        fParents.reset();
    }
}

// Proxies

void DBossNode::AddProxy(DProxyNode* aProxy)
{
    fProxies.Add(aProxy);
    DSession::SplitUpdate();
}

void DBossNode::RemoveProxy(DProxyNode* aProxy)
{
    fProxies.Remove(aProxy);
}

void DBossNode::GetFindList(DProxyNodeList& aFindList) const
{
    for (DProxyNode* proxy : fProxies)
        aFindList.Add(proxy);
}

bool DBossNode::Removable() const
{
    // Removable only when no proxy shows the topic and no network uses it as a child.
    return fProxies.Count() == 0 && ParentCount() == 0;
}

DArgNode* DBossNode::CloneArg(const DArgNode*)
{
    return nullptr;
}

// Change notices

void DBossNode::Changed(KV_ChangeType aChangeType)
{
    // Loading a stream keeps the stored dates, and value changes never touch them.
    if (aChangeType != KV_ChangeType::changed_data && !DSession::gReading)
        fModifiedDate = TZorvTime::ZorvNowUnix();
    DNode::Changed(aChangeType);
}

void DBossNode::PropagateStep(KV_ChangeType aChangeType, quint64 aWalk)
{
    // A topic shown in several networks reads its parents straight from its list.
    if (fParents) {
        // Each parent is told through ChildNoticed before the change is passed to it.
        StampOnNotice(aChangeType);
        for (DNode* parent : *fParents) {
            parent->ChildNoticed(this);
            PassChange(parent, aChangeType, aWalk);
        }
    } else {
        if (fParent)
            fParent->ChildNoticed(this);
        DNode::PropagateStep(aChangeType, aWalk);
    }
    // Proxies get the notice in both branches, and the knowledge base hears last.
    for (DProxyNode* proxy : fProxies)
        PassChange(proxy, aChangeType, aWalk);
    if (fKnowledgeBase)
        fKnowledgeBase->ObjectChanged(this, aChangeType);
}

void DBossNode::ForgetStep(quint64 aWalk)
{
    // Forgetting follows the same extra path to the proxies that notices take.
    DNode::ForgetStep(aWalk);
    for (DProxyNode* proxy : fProxies)
        PassForget(proxy, aWalk);
}

// Walks

template <typename Step>
void DBossNode::WalkUpward(Step aStep)
{
    TDeepCall::Run([&] {
        // Proxies are visited before parents.
        for (DProxyNode* proxy : fProxies)
            aStep(proxy);
        for (int i = 0; i < ParentCount(); ++i)
            aStep(static_cast<DNode*>(GetParent(i)));
    });
}

bool DBossNode::EntersWalk(const DWalk& aWalk)
{
    // Entry requires a topic not yet listed and not yet visited in this walk, which stops cycles
    // and duplicates.
    return !aWalk.WasListed(this) && FirstVisit(aWalk);
}

bool DBossNode::EntersWalk(int, bool includeIgnored, const DWalk& aWalk)
{
    // An ignored topic ends the branch unless includeIgnored is set; the order argument is not
    // used for entry.
    if (!includeIgnored && GetIgnore())
        return false;
    return EntersWalk(aWalk);
}

void DBossNode::WalkAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    if (!EntersWalk(aWalk))
        return;
    aList.Add(this);
    WalkChildren([&](DNode* child) { child->WalkAntecedents(aList, aWalk); });
}

void DBossNode::WalkAntecedents(DBossNodeList& aList, int anOrder, bool includeIgnored, DWalk& aWalk)
{
    if (!EntersWalk(anOrder, includeIgnored, aWalk))
        return;
    aList.Add(this);
    // The children get anOrder − 1. At 1 the topic is listed without going further, and a start at
    // 0 or below never reaches 1 here.
    if (anOrder != 1)
        WalkChildren([&](DNode* child) { child->WalkAntecedents(aList, anOrder - 1, includeIgnored, aWalk); });
}

void DBossNode::WalkDependents(DBossNodeList& aList, DWalk& aWalk)
{
    if (!EntersWalk(aWalk))
        return;
    aList.Add(this);
    WalkUpward([&](DNode* above) { above->WalkDependents(aList, aWalk); });
}

void DBossNode::WalkDependents(DBossNodeList& aList, int anOrder, bool includeIgnored, DWalk& aWalk)
{
    if (!EntersWalk(anOrder, includeIgnored, aWalk))
        return;
    aList.Add(this);
    if (anOrder != 1)
        WalkUpward([&](DNode* above) { above->WalkDependents(aList, anOrder - 1, includeIgnored, aWalk); });
}

void DBossNode::WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    // Fired means clean (fDirty 0) with a non-zero value. A dirty or zero-valued topic ends its
    // branch.
    if (fDirty != 0 || fValue == 0 || !EntersWalk(aWalk))
        return;
    aList.Add(this);
    WalkChildren([&](DNode* child) { child->WalkFiredAntecedents(aList, aWalk); });
}

int DBossNode::GetHierarchyLevel()
{
    DBossNodeList reached(false);
    // Collects the antecedents up to order 2, ignored ones included.
    CollectAntecedents(reached, 2, true);
    return TDeepCall::Run([&] {
        int level = 0;
        for (DBossNode* topic : reached) {
            // The level is one more than the highest level among the other topics reached, and 0
            // when there are none. For a chain A ← B ← C, C is 0, B is 1 and A is 2.
            if (topic != this)
                level = std::max(level, topic->GetHierarchyLevel() + 1);
        }
        return level;
    });
}

void DBossNode::FlattenNetwork(DNodeList& aChildrenList) const
{
    aChildrenList.Clear();
    DNode* top = nullptr;
    // The first child that is a top node is taken. Without one, the list stays cleared.
    for (int i = 0; i < ChildrenCount() && !top; ++i) {
        if (GetChild(i)->IsTopNode())
            top = GetChild(i);
    }
    if (!top)
        return;
    // Breadth-first from the top node, so the list holds the network level by level.
    QQueue<DNode*> queue;
    queue.enqueue(top);
    while (!queue.isEmpty()) {
        DNode* node = queue.dequeue();
        aChildrenList.Add(node);
        for (int i = 0; i < node->ChildrenCount(); ++i)
            queue.enqueue(node->GetChild(i));
    }
}

// Knowledge-base ties

// The notices of a batch so far have not reached the new knowledge base.
void DBossNode::SetKnowledgeBase(DKnowledgeBase* aKB)
{
    // Set before the split and the notice, so the struct notice already reaches the new knowledge
    // base.
    fKnowledgeBase = aKB;
    DSession::SplitUpdate();
    Changed(KV_ChangeType::changed_struct);
}

void DBossNode::SeverKnowledgeBaseTies(DKnowledgeBase* aKB)
{
    // Counting down keeps the loop valid if UnBond removes the parent. Only parents whose first
    // dependent topic belongs to aKB are cut, and a parent with no dependent topic stays.
    for (int i = ParentCount() - 1; i >= 0; --i) {
        DNode* parent = static_cast<DNode*>(GetParent(i));
        const DBossNode* topic = parent->FindFirstDependent();
        if (topic && topic->GetItsKnowledgeBase() == aKB)
            UnBond(parent);
    }
    Changed(KV_ChangeType::changed_struct);
}

// Records

void DBossNode::WriteIdBin(TStream& aStream) const
{
    aStream.WriteInt(ClassID());
    aStream.WriteString(fName);
    // GetID may assign the ID on first use, hence the const_cast.
    aStream.WriteInt(const_cast<DBossNode*>(this)->GetID());
    aStream.WriteInt(ProxyCount());
    aStream.WriteInt(0);
}

void DBossNode::ReadIdBin(TStream& aStream)
{
    // Reads from the ID on: the ID, then the proxy count, which is discarded, then the version.
    fID = aStream.ReadInt();
    aStream.ReadInt();
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DBossNode.ReadIDBin")); });
}

void DBossNode::WriteBin(TStream& aStream) const
{
    static const TTopicTexts none;
    const TTopicTexts& texts = fTexts ? *fTexts : none;
    DNode::WriteBin(aStream);
    // The old plain-hint slot is written empty. The hint now travels as translated text, and
    // ReadBin still accepts a non-empty old hint.
    aStream.WriteString(QString());
    aStream.WriteString(texts.repositoryID);
    aStream.WriteUInt(fCreationDate);
    aStream.WriteUInt(fModifiedDate);
    aStream.WriteBool(pIgnore);
    aStream.WriteBool(cIgnore);
    aStream.WriteBool(fRequire);
    // Version 2 means hint and display name follow, as read from version 1 on, and units follow,
    // as read from version 2. The trailing 0 is read whenever the version is at least 1.
    aStream.WriteInt(2);
    texts.hint.SaveToStream(aStream);
    texts.displayName.SaveToStream(aStream);
    texts.units.SaveToStream(aStream);
    aStream.WriteInt(0);
}

void DBossNode::ReadBin(TStream& aStream)
{
    DNode::ReadBin(aStream);
    const QString formerHint = aStream.ReadString();
    const QString repositoryID = aStream.ReadString();
    fCreationDate = aStream.ReadUInt();
    fModifiedDate = aStream.ReadUInt();
    pIgnore = aStream.ReadBool();
    cIgnore = aStream.ReadBool();
    // Goes through SetRequireFlag so gRequiredCount matches the flag just read.
    SetRequireFlag(aStream.ReadBool());
    // The flags just read may turn the topic ignored; a stream read sends no
    // notice, and a topic read alone forgets along the notices' paths.
    if (DSession::gReading)
        fKept = kIgnoreUnknown;
    else
        ForgetKeptStates();
    const qint32 version = aStream.ReadVersion(2, [this] { return WhereText(QStringLiteral("DBossNode.ReadBin (1)")); });
    ReadTexts(aStream, version, formerHint, repositoryID);
    if (version >= 1)
        aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DBossNode.ReadBin (2)")); });
}

// Most topics of a stream carry no text at all: the texts are read apart,
// and a topic keeps them only when they are not all empty.
void DBossNode::ReadTexts(TStream& aStream, qint32 aVersion, const QString& aFormerHint, const QString& aRepositoryID)
{
    // One static scratch record serves every read, so a topic without text allocates nothing. Swap
    // moves the read texts into the topic's own record and leaves its old ones in the scratch,
    // which the next Clear empties.
    static TTopicTexts read;
    read.Clear();
    if (!aFormerHint.isEmpty())
        read.hint.SetOriginal(aFormerHint);
    read.repositoryID = aRepositoryID;
    if (aVersion >= 1) {
        read.hint.LoadFromStream(aStream);
        read.displayName.LoadFromStream(aStream);
    }
    if (aVersion >= 2)
        read.units.LoadFromStream(aStream);
    if (read.IsEmpty()) {
        // An all-empty read also drops any record the topic had before.
        fTexts.reset();
        return;
    }
    Texts().Swap(read);
}

void DBossNode::TTopicTexts::Clear()
{
    hint.Clear();
    units.Clear();
    displayName.Clear();
    repositoryID.clear();
}

void DBossNode::TTopicTexts::Swap(TTopicTexts& anOther) noexcept
{
    hint.Swap(anOther.hint);
    units.Swap(anOther.units);
    displayName.Swap(anOther.displayName);
    repositoryID.swap(anOther.repositoryID);
}

void DBossNode::WriteChildrenBin(TStream&) const
{
    // A topic's children cannot be streamed this way: both this call and ReadChildrenBin raise,
    // naming the topic.
    throw KalvorinStreamWriteException(QStringLiteral("%1 DBossNode::WriteChildrenBin called in error").arg(fName));
}

void DBossNode::ReadChildrenBin(TStream&)
{
    throw KalvorinStreamReadException(QStringLiteral("%1 DBossNode::ReadChildrenBin called in error").arg(fName));
}

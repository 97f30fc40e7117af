#include "engine/core/DGoalNode.h"

#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

// A group's members lie anywhere in memory: fetching a few ahead of the one
// at hand lets the fetches overlap. A topic's flags and cached value lie in
// its first two lines.
constexpr int kFetchAhead = 10;

void fetchAhead(const DNode* aNode, int anIndex)
{
    const int count = aNode->ChildrenCount();
    if (anIndex + kFetchAhead < count) {
        const auto* member = reinterpret_cast<const char*>(aNode->GetChild(anIndex + kFetchAhead));
        __builtin_prefetch(member);
        __builtin_prefetch(member + 64);
    }
    // The members fetched above, and what each stage fetched, are there by
    // the next stage's turn.
    if (count < DGoalGroupNode::kStagedFrom)
        return;
    static constexpr int kStageAhead[] = {kFetchAhead - 2, kFetchAhead - 4, kFetchAhead - 6, kFetchAhead - 7};
    for (int stage = 0; stage < 4; ++stage) {
        if (anIndex + kStageAhead[stage] < count)
            static_cast<const DBossNode*>(aNode->GetChild(anIndex + kStageAhead[stage]))->FetchAhead(stage);
    }
}

}  // namespace

// Goal

DGoalNode::DGoalNode(DKnowledgeBase* aKB, const QString& aName) : DBossNode(aKB, aName)
{
    TCreateNode::CreateNode(kvOR, this);
}

qint32 DGoalNode::ClassID() const
{
    return kvGOAL;
}

// A forced goal keeps its forced value with full quality and leaves its
// stamp alone.
double DGoalNode::Evaluate()
{
    if (fForced) {
        fDataQuality = 1;
        return fValue;
    }
    if (!BeginEvaluation())
        return fValue;
    DNode* network = itsNetwork();
    fValue = EvaluateNetwork(network);
    fDataQuality = network->GetDataQuality();
    return fValue;
}

// While a stream is read no notice passes, so nothing compiled then is kept.
double DGoalNode::EvaluateNetwork(DNode* aNetwork)
{
    if (gCompiling == TCompiling::never)
        return aNetwork->Evaluate();
    const bool pays = fFetchedAhead || gCompiling == TCompiling::always;
    if (!fCompiled && fEvaluatedBefore && pays && !DSession::gReading)
        fCompiled = std::make_unique<TCompiledNetwork>(aNetwork);
    fEvaluatedBefore = true;
    return fCompiled ? fCompiled->Evaluate() : aNetwork->Evaluate();
}

void DGoalNode::DropCompiled()
{
    fCompiled.reset();
    fEvaluatedBefore = false;
}

void DGoalNode::PropagateStep(KV_ChangeType aChangeType, quint64 aWalk)
{
    if (aChangeType != KV_ChangeType::changed_data)
        DropCompiled();
    DBossNode::PropagateStep(aChangeType, aWalk);
}

void DGoalNode::ForgetStep(quint64 aWalk)
{
    DropCompiled();
    DBossNode::ForgetStep(aWalk);
}

// A fully true or fully false goal is settled, whatever data it still lacks.
bool DGoalNode::HasData()
{
    if (HasRawData())
        return true;
    const double value = Evaluate();
    return value == 1 || value == -1;
}

double DGoalNode::DataDissatisfaction()
{
    if (fForced)
        return -1;
    return DBossNode::DataDissatisfaction();
}

// A conditionally ignored goal drops out while its network has no data at all.
bool DGoalNode::GetIgnore() const
{
    if (Required())
        return false;
    if (DBossNode::GetIgnore())
        return true;
    if (!ConditionalIgnore())
        return false;
    NoteValueRead();
    return itsNetwork()->DataDissatisfaction() == 1;
}

void DGoalNode::WriteBin(TStream& aStream) const
{
    DBossNode::WriteBin(aStream);
    aStream.WriteInt(0);
}

void DGoalNode::ReadBin(TStream& aStream)
{
    DBossNode::ReadBin(aStream);
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DGoalNode.ReadBin")); });
}

// The network's own record stands in place of a child list.
void DGoalNode::WriteChildrenBin(TStream& aStream) const
{
    itsNetwork()->WriteBin(aStream);
    aStream.WriteInt(0);
}

void DGoalNode::ReadChildrenBin(TStream& aStream)
{
    DropCompiled();
    if (aStream.ReadInt() != kvOR)
        throw KalvorinStreamReadException(QStringLiteral("%1 Child should be OR at DGoalNode::ReadChildrenBin.").arg(GetName()));
    itsNetwork()->ReadBin(aStream);
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DGoalNode.ReadChildrenBin")); });
}

// Goal group

DGoalGroupNode::DGoalGroupNode(DKnowledgeBase* aKB, const QString& aName) : DBossNode(aKB, aName) {}

DGoalGroupNode::DGoalGroupNode(DKnowledgeBase* aKB, const QString& aName, const DBossNodeList& someGoals,
                               bool aDiscreteness)
    : DBossNode(aKB, aName), fDiscreteGoals(aDiscreteness)
{
    for (DBossNode* topic : someGoals) {
        if (Admits(topic))
            Bond(topic);
    }
}

// Goals and calculated variables only, and none that depends on the group:
// that would make the group its own antecedent.
bool DGoalGroupNode::Admits(DBossNode* aTopic)
{
    if (!dynamic_cast<DGoalNode*>(aTopic) && !dynamic_cast<DCalcedVarNode*>(aTopic))
        return false;
    return !DependsOnGroup(aTopic);
}

bool DGoalGroupNode::DependsOnGroup(DBossNode* aTopic)
{
    DBossNodeList antecedents(false);
    aTopic->CollectAntecedents(antecedents);
    return antecedents.Includes(this);
}

// The members belong to the knowledge base: each forgets the group, none is freed.
void DGoalGroupNode::BeforeDestruction()
{
    for (int i = 0; i < ChildrenCount(); ++i)
        GetChild(i)->RemoveParent(this);
    ReleaseChildren();
    DBossNode::BeforeDestruction();
}

qint32 DGoalGroupNode::ClassID() const
{
    return kvGROUP;
}

void DGoalGroupNode::SetDiscreteGoals(bool aDiscreteness)
{
    if (aDiscreteness == fDiscreteGoals)
        return;
    fDiscreteGoals = aDiscreteness;
    Changed(KV_ChangeType::changed_struct);
}

// The stamp is cleared before the members are asked, so that a network that
// leads back to the group ends there.
double DGoalGroupNode::Evaluate()
{
    if (fForced || !BeginEvaluation())
        return fValue;
    if (fDiscreteGoals)
        DiscreteEvaluate();
    else
        FuzzyEvaluate();
    return fValue;
}

// A member without a value can be neither the best goal nor a mass of the
// centroid: its ERROR_FLAG would outweigh every real value.
bool DGoalGroupNode::Counts(DBossNode* aMember)
{
    return !aMember->GetIgnore() && aMember->Evaluate() != ERROR_FLAG;
}

// A member's answers stand until a notice passes it, unless it reads last
// values or keeps no ignore state. The members asked no longer would answer
// from their caches alone. A read that comes back to the group through a
// member (a network that shows the group) asks every member into aNested,
// leaving the table to the read under way.
const TGroupMembers& DGoalGroupNode::ReadMembers(std::optional<TGroupMembers>& aNested) const
{
    const auto ask = [this](int aPlace, TGroupMembers::TMember& anEntry) {
        // Members taken out while the others are asked leave places behind.
        if (aPlace >= ChildrenCount()) {
            anEntry.counts = false;
            return false;
        }
        fetchAhead(this, aPlace);
        DBossNode* member = Member(aPlace);
        anEntry.counts = Counts(member);
        if (anEntry.counts) {
            anEntry.value = member->Evaluate();
            anEntry.weight = member->Weight();
            anEntry.quality = member->GetDataQuality();
        }
        return !member->ReadsLastValues() && member->KeepsIgnore();
    };
    if (fReading) {
        aNested.emplace(ChildrenCount());
        aNested->Refresh(ask);
        return *aNested;
    }
    if (!fMembers || fMembers->Count() != ChildrenCount())
        fMembers = std::make_unique<TGroupMembers>(ChildrenCount());
    fReading = true;
    try {
        fMembers->Refresh(ask);
    } catch (...) {
        fReading = false;
        throw;
    }
    fReading = false;
    return *fMembers;
}

// The table is kept, not freed: a notice may pass while it is read.
void DGoalGroupNode::PropagateStep(KV_ChangeType aChangeType, quint64 aWalk)
{
    if (fMembers && aChangeType != KV_ChangeType::changed_data)
        fMembers->MarkAllStale();
    DBossNode::PropagateStep(aChangeType, aWalk);
}

void DGoalGroupNode::ForgetStep(quint64 aWalk)
{
    if (fMembers)
        fMembers->MarkAllStale();
    DBossNode::ForgetStep(aWalk);
}

void DGoalGroupNode::ChildNoticed(const DNode* aChild)
{
    if (!fMembers || fMembers->AllStale())
        return;
    const int place = ChildIndex(aChild);
    if (place >= 0 && place < fMembers->Count())
        fMembers->MarkStale(place);
}

// The 1-based position among all members (ignored ones counted) of the first
// member with the highest value.
DGoalGroupNode::TPick DGoalGroupNode::PickBest() const
{
    std::optional<TGroupMembers> nested;
    const TGroupMembers& members = ReadMembers(nested);
    TPick pick;
    double best = -ERROR_FLAG;
    for (int i = 0; i < members.Count(); ++i) {
        const TGroupMembers::TMember& member = members[i];
        if (member.counts && member.value > best) {
            best = member.value;
            pick.position = i + 1;
            pick.dataQuality = member.quality;
        }
    }
    return pick;
}

// Each member's weight is its position and v + 1 its mass.
DGoalGroupNode::TCentroid DGoalGroupNode::ComputeCentroid() const
{
    std::optional<TGroupMembers> nested;
    const TGroupMembers& members = ReadMembers(nested);
    double moment = 0;
    double mass = 0;
    double weights = 0;
    double quality = 0;
    for (int i = 0; i < members.Count(); ++i) {
        const TGroupMembers::TMember& member = members[i];
        if (!member.counts)
            continue;
        const double v = member.value;
        const double w = member.weight;
        moment += (v + 1) * w;
        mass += v + 1;
        weights += w;
        quality += w * member.quality;
    }
    TCentroid centroid;
    if (mass != 0)
        centroid.value = moment / mass;
    if (weights != 0)
        centroid.dataQuality = quality / weights;
    // Calculated members carry any number; an overflow is no position.
    if (!std::isfinite(centroid.value))
        centroid.value = ERROR_FLAG;
    if (!std::isfinite(centroid.dataQuality))
        centroid.dataQuality = 0;
    return centroid;
}

int DGoalGroupNode::DiscreteEvaluate()
{
    fDataQuality = 1;
    if (ChildrenCount() == 0)
        return -1;
    const TPick pick = PickBest();
    fValue = pick.position;
    fDataQuality = pick.dataQuality;
    return pick.position;
}

void DGoalGroupNode::FuzzyEvaluate()
{
    if (ChildrenCount() == 0)
        return;
    const TCentroid centroid = ComputeCentroid();
    fValue = centroid.value;
    fDataQuality = centroid.dataQuality;
}

// Neither lookup touches the group's cached value: in the other mode it
// would overwrite the group's own result.
DBossNode* DGoalGroupNode::BestGoal()
{
    const TPick pick = PickBest();
    return pick.position < 1 ? nullptr : Member(pick.position - 1);
}

DBossNode* DGoalGroupNode::CentroidGoal()
{
    if (ChildrenCount() == 0)
        return nullptr;
    const double centre = ComputeCentroid().value;
    DBossNode* closest = nullptr;
    double closestDistance = 0;
    for (int i = 0; i < ChildrenCount(); ++i) {
        DBossNode* member = Member(i);
        if (!Counts(member))
            continue;
        const double distance = std::fabs(member->Weight() - centre);
        if (!closest || distance < closestDistance) {
            closest = member;
            closestDistance = distance;
        }
    }
    return closest;
}

// Records

void DGoalGroupNode::WriteBin(TStream& aStream) const
{
    DBossNode::WriteBin(aStream);
    aStream.WriteBool(fDiscreteGoals);
    aStream.WriteInt(0);
}

void DGoalGroupNode::ReadBin(TStream& aStream)
{
    DBossNode::ReadBin(aStream);
    fDiscreteGoals = aStream.ReadBool();
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DGoalGroupNode.ReadBin")); });
}

// Members are stored by topic id.
void DGoalGroupNode::WriteChildrenBin(TStream& aStream) const
{
    aStream.WriteInt(0);
    aStream.WriteInt(ChildrenCount());
    for (int i = 0; i < ChildrenCount(); ++i)
        aStream.WriteInt(Member(i)->GetID());
    aStream.WriteInt(0);
}

// Members are bonded only once the whole part has been read, so a failed read
// leaves no member half-bonded. Groups are the only topics a stream bonds
// directly under a topic; a member group that leads back to this group would
// make questions that no stamp ends (ignored? data missing?) run forever, so
// it is passed over, as when a group is made. Other members reach the group
// only through proxies, which end such questions themselves.
void DGoalGroupNode::ReadChildrenBin(TStream& aStream)
{
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DGoalGroupNode.ReadChildrenBin (1)")); });
    const qint32 count = aStream.ReadInt();
    const DKnowledgeBase* knowledgeBase = GetItsKnowledgeBase();
    std::vector<DBossNode*> members;
    for (qint32 i = 0; i < count; ++i) {
        const qint32 id = aStream.ReadInt();
        DBossNode* member = knowledgeBase ? knowledgeBase->GetNodeFromID(id) : nullptr;
        if (!member)
            throw KalvorinStreamReadException(QStringLiteral("%1 could not find node from ID.").arg(GetName()));
        members.push_back(member);
    }
    aStream.ReadVersion(0, [this] { return WhereText(QStringLiteral("DGoalGroupNode.ReadChildrenBin")); });
    for (DBossNode* member : members) {
        if (!dynamic_cast<DGoalGroupNode*>(member) || !DependsOnGroup(member))
            Bond(member);
    }
}

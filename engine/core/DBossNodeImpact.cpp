// Impact, data needs and question order: the operations of DBossNode that
// decide what a user should be asked next.

#include "engine/core/DBossNode.h"

#include "engine/core/DPointerTable.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"

#include <cmath>
#include <limits>
#include <unordered_set>

namespace {

// The impacts of one call on one result. The impact of a node depends only on
// the nodes above it, and the stamps, values and weights it is read from stay
// as they are while it is formed, so each node's impact is formed once and
// every path through a shared sub-network reuses it. Sums and products are
// formed in the order of the plain rule, so the results are the same to the
// bit. No node kind changes the rule, which is why it is applied here rather
// than through the virtual GetImpact.
class TImpactMemo {
public:
    explicit TImpactMemo(const DNode* aTopNode) : fTop(aTopNode) {}

    double Of(DNode* aNode)
    {
        const auto [at, isNew] = fImpacts.Enter(aNode, kOpen);
        if (!isNew) {
            // A node met again while its own impact is being formed lies on a
            // cycle and counts 0 there: the plain rule would never end.
            if (std::isnan(*at)) {
                fCycleCut = true;
                return 0;
            }
            return *at;
        }
        const double impact = TDeepCall::Run([&] {
            return aNode->IsTopic() ? TopicImpact(static_cast<DBossNode*>(aNode)) : NodeImpact(aNode);
        });
        *fImpacts.Find(aNode) = impact;
        return impact;
    }

    // After an evaluation that may have cleaned nodes.
    void Forget()
    {
        fImpacts.Clear();
        fSubWeights.Clear();
    }

    // Whether a cycle was cut: the impacts formed then depend on where the
    // walk entered the cycle, so they hold only for the node asked first.
    bool CycleCut() const { return fCycleCut; }

private:
    double TopicImpact(DBossNode* aTopic)
    {
        if (aTopic->DirtStamp() != 0 || aTopic->HasRawData())
            return 0;
        if (aTopic == fTop || aTopic->Required())
            return 1;
        const double influencability = aTopic->Influencability();
        if (influencability <= 0)
            return 0;
        double sum = 0;
        for (int i = 0; i < aTopic->ParentCount(); ++i) {
            auto* parent = static_cast<DNode*>(aTopic->GetParent(i));
            sum += Of(parent) * aTopic->TopologyUnder(SubWeightOf(parent));
        }
        for (int i = 0; i < aTopic->ProxyCount(); ++i)
            sum += Of(aTopic->GetProxy(i));
        return sum * influencability;
    }

    double NodeImpact(DNode* aNode)
    {
        if (aNode->DirtStamp() != 0 || aNode->ParentCount() == 0)
            return 0;
        const double influencability = aNode->Influencability();
        if (influencability <= 0)
            return 0;
        auto* parent = static_cast<DNode*>(aNode->GetParent(0));
        return Of(parent) * influencability * aNode->TopologyUnder(SubWeightOf(parent));
    }

    // A parent's SubWeight, formed once for all its children.
    double SubWeightOf(const DNode* aParent)
    {
        const auto [at, isNew] = fSubWeights.Enter(aParent, 0);
        if (isNew)
            *at = aParent->SubWeight();
        return *at;
    }

    // Marks a node whose impact is being formed.
    static constexpr double kOpen = std::numeric_limits<double>::quiet_NaN();

    const DNode* fTop;
    TPointerTable<DNode, double> fImpacts;
    TPointerTable<DNode, double> fSubWeights;
    bool fCycleCut = false;
};

// Whether aTopic has data. Asking may evaluate it (a calculated variable
// does), which cleans nodes and so may change impacts formed before.
bool hasData(DBossNode* aTopic, TImpactMemo& aMemo)
{
    const quint32 stamp = aTopic->DirtStamp();
    const bool result = aTopic->HasData();
    if (aTopic->DirtStamp() != stamp)
        aMemo.Forget();
    return result;
}

// Empties the session's list of data changes on leaving when it was empty on
// entering, so that the notices of the preparation leave no trace.
class TDataChangeTrace {
public:
    TDataChangeTrace() : fWasEmpty(!DSession::HasChanges(KV_ChangeType::changed_data)) {}
    ~TDataChangeTrace()
    {
        if (fWasEmpty)
            DSession::ClearChanges(KV_ChangeType::changed_data);
    }
    TDataChangeTrace(const TDataChangeTrace&) = delete;
    TDataChangeTrace& operator=(const TDataChangeTrace&) = delete;

private:
    bool fWasEmpty;
};

}  // namespace

void DBossNode::PropagateDataChange(const DBossNodeList& aTopics)
{
    PropagateFrom(aTopics, KV_ChangeType::changed_data, true);
}

double DBossNode::GetImpact(const DNode* aTopNode)
{
    TImpactMemo memo(aTopNode);
    return memo.Of(this);
}

void DBossNode::CollectImpacts(const DBossNodeList& theTopics, std::vector<double>& theImpacts)
{
    theImpacts.clear();
    theImpacts.reserve(static_cast<std::size_t>(theTopics.Count()));
    TImpactMemo shared(this);
    for (DBossNode* topic : theTopics)
        theImpacts.push_back(shared.Of(topic));
    if (!shared.CycleCut())
        return;
    for (std::size_t i = 0; i < theImpacts.size(); ++i)
        theImpacts[i] = TImpactMemo(this).Of(theTopics[static_cast<int>(i)]);
}

double DBossNode::DataDissatisfaction()
{
    if (fForced)
        return -1;
    return DNode::DataDissatisfaction();
}

void DBossNode::RestampAntecedents(DBossNodeList& theAntecedents, bool onlyBelow)
{
    // The collecting walk marks every node below this topic, which bounds
    // the stamping walk when asked to.
    DWalk walk(theAntecedents);
    WalkAntecedents(theAntecedents, walk);
    theAntecedents.Remove(this);
    PropagateFrom(theAntecedents, KV_ChangeType::changed_data, true, onlyBelow ? walk.Id() : 0);
    Evaluate();
}

void DBossNode::PrepareImpacts(DBossNodeList& theAntecedents, bool onlyBelow)
{
    const TDataChangeTrace trace;
    theAntecedents.Clear();
    RestampAntecedents(theAntecedents, onlyBelow);
    for (DBossNode* antecedent : theAntecedents)
        antecedent->HasData();
}

void DBossNode::CollectAntecedentImpact(DBossNodeList& theSorted)
{
    const TDataChangeTrace trace;
    theSorted.Clear();
    DBossNodeList antecedents(false);
    RestampAntecedents(antecedents, !AnyRequired());

    TImpactMemo memo(this);
    TZorvPairList<DBossNode> ranking(true);
    for (DBossNode* antecedent : antecedents) {
        if (hasData(antecedent, memo))
            continue;
        const double impact = memo.Of(antecedent);
        if (impact > 0)
            ranking.Add(new TPair<DBossNode, double>(antecedent, impact));
    }
    // The pair list's sorts run opposite to their names: this one puts the
    // smallest impact first.
    ranking.SortOnValueDescending();
    for (const TPair<DBossNode, double>* pair : ranking)
        theSorted.Add(pair->Key);
}

void DBossNode::CollectRequiredMissingData(DBossNodeList& aList, bool)
{
    CollectAntecedentImpact(aList);
    for (int i = aList.Count() - 1; i >= 0; --i) {
        if (!aList[i]->Required())
            aList.Delete(i);
    }
}

double DBossNode::RateMissingData(DBossNode* aNode)
{
    if (HasRawData() || !aNode)
        return 0;
    PropagateChange(KV_ChangeType::changed_data);
    aNode->Evaluate();
    TImpactMemo memo(aNode);
    double sum = 0;
    for (int i = 0; i < ProxyCount(); ++i)
        sum += memo.Of(GetProxy(i));
    return sum;
}

double DBossNode::RateMissingData(const DBossNodeList* aList)
{
    if (HasRawData() || !aList)
        return 0;
    double sum = 0;
    for (DBossNode* topic : *aList)
        sum += RateMissingData(topic);
    return sum;
}

DBossNode* DBossNode::NextQuestion(const DBossNodeList* passOnThese, bool simpleOnly)
{
    DBossNodeList collected(false);
    DWalk walk;
    WalkAntecedents(collected, walk);
    std::unordered_set<const DBossNode*> passedOn{this};
    if (passOnThese)
        passedOn.insert(passOnThese->begin(), passOnThese->end());
    // The walk lists each topic once, so leaving out every listed topic is
    // taking out its first occurrence.
    DBossNodeList antecedents(false);
    for (DBossNode* topic : collected) {
        if (passedOn.count(topic) == 0)
            antecedents.Add(topic);
    }
    // Without a required topic only the part below this topic bears on the
    // impacts, and the collecting walk has marked it.
    PropagateFrom(antecedents, KV_ChangeType::changed_data, true, AnyRequired() ? 0 : walk.Id());
    Evaluate();

    TImpactMemo memo(this);
    DBossNode* best = nullptr;
    double bestImpact = 0;
    for (DBossNode* candidate : antecedents) {
        const bool eligible = simpleOnly ? candidate->ClassID() == kvSVAR : AsVariable(candidate) != nullptr;
        if (!eligible)
            continue;
        const double impact = hasData(candidate, memo) ? 0 : memo.Of(candidate);
        if (impact > bestImpact) {
            best = candidate;
            bestImpact = impact;
        }
    }
    return best;
}

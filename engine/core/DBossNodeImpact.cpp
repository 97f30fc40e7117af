// Impact, data needs and question order: the operations of DBossNode that
// decide what a user should be asked next.

#include "engine/core/DBossNode.h"

#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DPointerTable.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>

namespace {

// The impacts of one call on its results ("tops"). The impact of a node
// depends only on the nodes above it, and the stamps, values and weights it
// is read from stay as they are while it is formed, so each node's impact is
// formed once and every path through a shared sub-network reuses it. Sums
// and products are formed in the order of the plain rule, so the results are
// the same to the bit. No node kind changes the rule, which is why it is
// applied here rather than through the virtual GetImpact.
//
// With several tops, a node's impacts on all of them are formed in one
// visit, each as the rule gives it for that top alone; the network is then
// in the state that evaluating every top left, and PassedOver tells whether
// a topic on the way may be clean only because another top asked it.
template <std::size_t Tops>
class TImpactMemo {
public:
    using TImpacts = std::array<double, Tops>;

    // Unused places of someTops are null.
    explicit TImpactMemo(const std::array<const DNode*, Tops>& someTops) : fTops(someTops) {}

    TImpacts Of(DNode* aNode) { return Above(aNode).impacts; }

    // After an evaluation that may have cleaned nodes.
    void Forget()
    {
        fPlaces.Clear();
        fEntries.clear();
    }

    // Whether a cycle was cut: the impacts formed then depend on where the
    // walk entered the cycle, so they hold only for the node asked first.
    bool CycleCut() const { return fCycleCut; }
    // Whether a clean topic on the way has a clean node above it that may
    // have left it unasked (DNode::MayPassOver).
    bool PassedOver() const { return fPassedOver; }

private:
    // What is kept of a node: its impacts and, once asked as a parent, its
    // SubWeight, formed once for all its children.
    struct TEntry {
        TImpacts impacts{};
        double subWeight = 0;
        bool open = true;
        bool weighed = false;
    };
    struct TAbove {
        TImpacts impacts;
        double subWeight;
    };

    // The impacts of aNode, formed on the first visit, and its SubWeight when
    // aWeigh. A node met again while its own impact is being formed lies on
    // a cycle and counts 0 there: the plain rule would never end.
    TAbove Above(DNode* aNode, bool aWeigh = false)
    {
        const auto [at, isNew] = fPlaces.Enter(aNode, static_cast<int>(fEntries.size()));
        const std::size_t place = static_cast<std::size_t>(*at);
        if (isNew) {
            fEntries.emplace_back();
            const TImpacts impacts = TDeepCall::Run([&] {
                return aNode->IsTopic() ? TopicImpact(static_cast<DBossNode*>(aNode)) : NodeImpact(aNode);
            });
            fEntries[place].impacts = impacts;
            fEntries[place].open = false;
        }
        TEntry& entry = fEntries[place];
        if (aWeigh && !entry.weighed) {
            entry.subWeight = aNode->SubWeight();
            entry.weighed = true;
        }
        if (entry.open) {
            fCycleCut = true;
            return {TImpacts{}, entry.subWeight};
        }
        return {entry.impacts, entry.subWeight};
    }

    TImpacts TopicImpact(DBossNode* aTopic)
    {
        TImpacts result{};
        if (aTopic->DirtStamp() != 0 || aTopic->HasRawData())
            return result;
        int tops = 0;
        for (const DNode* top : fTops)
            tops += top == aTopic ? 1 : 0;
        if (aTopic->Required() || tops == static_cast<int>(Tops)) {
            result.fill(1);
            return result;
        }
        if constexpr (Tops > 1)
            NotePassingOver(aTopic);
        const double influencability = aTopic->Influencability();
        if (influencability > 0) {
            TImpacts sum{};
            for (int i = 0; i < aTopic->ParentCount(); ++i) {
                const TAbove above = Above(static_cast<DNode*>(aTopic->GetParent(i)), true);
                const double share = aTopic->TopologyUnder(above.subWeight);
                for (std::size_t t = 0; t < Tops; ++t)
                    sum[t] += above.impacts[t] * share;
            }
            for (int i = 0; i < aTopic->ProxyCount(); ++i) {
                const TImpacts above = Of(aTopic->GetProxy(i));
                for (std::size_t t = 0; t < Tops; ++t)
                    sum[t] += above[t];
            }
            for (std::size_t t = 0; t < Tops; ++t)
                result[t] = sum[t] * influencability;
        }
        for (std::size_t t = 0; t < Tops && tops > 0; ++t) {
            if (fTops[t] == aTopic)
                result[t] = 1;
        }
        return result;
    }

    TImpacts NodeImpact(DNode* aNode)
    {
        TImpacts result{};
        if (aNode->DirtStamp() != 0 || aNode->ParentCount() == 0)
            return result;
        const double influencability = aNode->Influencability();
        if (influencability <= 0)
            return result;
        const TAbove above = Above(static_cast<DNode*>(aNode->GetParent(0)), true);
        const double share = aNode->TopologyUnder(above.subWeight);
        for (std::size_t t = 0; t < Tops; ++t)
            result[t] = above.impacts[t] * influencability * share;
        return result;
    }

    // Goals and calculated variables are evaluated when asked whether they
    // have data, for each top alike; another topic is clean for a top only
    // when the evaluation of that top asked it.
    void NotePassingOver(const DBossNode* aTopic)
    {
        const qint32 kind = aTopic->ClassID();
        if (kind == kvGOAL || kind == kvCVAR)
            return;
        const auto mayPassOver = [aTopic](const DNode* anAbove) {
            return anAbove->DirtStamp() == 0 && anAbove->MayPassOver(aTopic);
        };
        for (int i = 0; i < aTopic->ParentCount() && !fPassedOver; ++i)
            fPassedOver = mayPassOver(static_cast<const DNode*>(aTopic->GetParent(i)));
        for (int i = 0; i < aTopic->ProxyCount() && !fPassedOver; ++i)
            fPassedOver = mayPassOver(aTopic->GetProxy(i));
    }

    std::array<const DNode*, Tops> fTops;
    // Where each node's entry stands.
    TPointerTable<DNode, int> fPlaces;
    std::vector<TEntry> fEntries;
    bool fCycleCut = false;
    bool fPassedOver = false;
};

// The impacts on one result.
using TImpactsOnOne = TImpactMemo<1>;

double impactOn(TImpactsOnOne& aMemo, DNode* aNode)
{
    return aMemo.Of(aNode)[0];
}

// Whether aTopic has data. Asking may evaluate it (a calculated variable
// does), which cleans nodes and so may change impacts formed before.
bool hasData(DBossNode* aTopic, TImpactsOnOne& aMemo)
{
    const quint32 stamp = aTopic->DirtStamp();
    const bool result = aTopic->HasData();
    if (aTopic->DirtStamp() != stamp)
        aMemo.Forget();
    return result;
}

// Empties the session's list of data changes, and clears the data flag of
// aKB, on leaving when they were clear on entering, so that the notices of
// the preparation leave no trace.
class TDataChangeTrace {
public:
    explicit TDataChangeTrace(DKnowledgeBase* aKB)
        : fKB(aKB), fWasEmpty(!DSession::HasChanges(KV_ChangeType::changed_data)),
          fWasClean(aKB && !aKB->HasDirtyData())
    {
    }
    ~TDataChangeTrace()
    {
        if (fWasEmpty)
            DSession::ClearChanges(KV_ChangeType::changed_data);
        if (fWasClean)
            fKB->DirtyData(false);
    }
    TDataChangeTrace(const TDataChangeTrace&) = delete;
    TDataChangeTrace& operator=(const TDataChangeTrace&) = delete;

private:
    DKnowledgeBase* fKB;
    bool fWasEmpty;
    bool fWasClean;
};

}  // namespace

double DBossNode::GetImpact(const DNode* aTopNode)
{
    TImpactsOnOne memo({aTopNode});
    return impactOn(memo, this);
}

void DBossNode::CollectImpacts(const DBossNodeList& theTopics, std::vector<double>& theImpacts)
{
    theImpacts.clear();
    theImpacts.reserve(static_cast<std::size_t>(theTopics.Count()));
    TImpactsOnOne shared({this});
    for (DBossNode* topic : theTopics)
        theImpacts.push_back(impactOn(shared, topic));
    if (!shared.CycleCut())
        return;
    for (std::size_t i = 0; i < theImpacts.size(); ++i) {
        TImpactsOnOne alone({this});
        theImpacts[i] = impactOn(alone, theTopics[static_cast<int>(i)]);
    }
}

namespace {

// The most results whose impacts one walk works out together.
constexpr std::size_t kJointResults = 8;

}  // namespace

// Where the impacts on some of the results go: the results are those from
// first on, each row of the tables holds one result's impacts on every topic.
struct DBossNode::TImpactRows {
    const DBossNodeList& results;
    int first;
    int count;
    const DBossNodeList& topics;
    std::vector<double>& impacts;
    std::vector<char>& below;

    std::size_t At(int aResult, int aTopic) const
    {
        return static_cast<std::size_t>(first + aResult) * static_cast<std::size_t>(topics.Count()) +
               static_cast<std::size_t>(aTopic);
    }
};

// One result on its own, as the analysis asks it.
void DBossNode::CollectImpactsOnOwn(DBossNode* aResult, TImpactRows& theRows, int aRow)
{
    DBossNodeList antecedents(false);
    aResult->PrepareImpacts(antecedents, true);
    std::unordered_set<const DBossNode*> below(antecedents.begin(), antecedents.end());
    below.insert(aResult);
    DBossNodeList asked(false);
    std::vector<int> places;
    for (int t = 0; t < theRows.topics.Count(); ++t) {
        if (below.count(theRows.topics[t]) > 0) {
            asked.Add(theRows.topics[t]);
            places.push_back(t);
        }
    }
    std::vector<double> impacts;
    aResult->CollectImpacts(asked, impacts);
    for (std::size_t i = 0; i < places.size(); ++i) {
        theRows.impacts[theRows.At(aRow, places[i])] = impacts[i];
        theRows.below[theRows.At(aRow, places[i])] = 1;
    }
}

// The results of the rows together, as each on its own would give them; false
// when that cannot be told, and then the rows may hold anything. What an
// evaluation of a steady network answers does not depend on what was
// evaluated before, so the results evaluated one after the other leave each
// node as its own would leave it, except for which topics are clean: a topic
// is clean for one result only when the evaluation of that result asked it.
template <std::size_t Tops>
bool DBossNode::CollectImpactsTogether(TImpactRows& theRows)
{
    const int count = theRows.count;
    std::vector<std::unique_ptr<DBossNodeList>> antecedents;
    TPointerTable<DBossNode, quint8> belowResults;
    TWithin within{0, 0};
    for (int r = 0; r < count; ++r) {
        DBossNode* result = theRows.results[theRows.first + r];
        antecedents.push_back(std::make_unique<DBossNodeList>(false));
        DBossNodeList& below = *antecedents.back();
        DWalk walk;
        within.first = r == 0 ? walk.Id() : within.first;
        within.last = walk.Id();
        result->WalkAntecedents(below, walk);
        below.Remove(result);
        for (const DBossNode* topic : below)
            *belowResults.Enter(topic, 0).first |= static_cast<quint8>(1u << r);
        *belowResults.Enter(result, 0).first |= static_cast<quint8>(1u << r);
    }
    // The walks' marks bound the stamping only when their ids follow each other.
    if (within.last - within.first + 1 != static_cast<quint64>(count))
        return false;

    const TDataChangeTrace trace(theRows.results[theRows.first]->GetItsKnowledgeBase());
    std::vector<DBossNode*> starts;
    for (const auto& list : antecedents)
        starts.insert(starts.end(), list->begin(), list->end());
    PropagateFrom(starts, KV_ChangeType::changed_data, true, within);
    std::array<const DNode*, Tops> tops{};
    for (int r = 0; r < count; ++r) {
        DBossNode* result = theRows.results[theRows.first + r];
        tops[static_cast<std::size_t>(r)] = result;
        result->Evaluate();
        for (DBossNode* antecedent : *antecedents[static_cast<std::size_t>(r)])
            antecedent->HasData();
    }

    TImpactMemo<Tops> memo(tops);
    for (int t = 0; t < theRows.topics.Count(); ++t) {
        DBossNode* topic = theRows.topics[t];
        const quint8* below = belowResults.Find(topic);
        if (!below)
            continue;
        const auto impacts = memo.Of(topic);
        for (int r = 0; r < count; ++r) {
            if (*below & (1u << r)) {
                theRows.impacts[theRows.At(r, t)] = impacts[static_cast<std::size_t>(r)];
                theRows.below[theRows.At(r, t)] = 1;
            }
        }
    }
    return !memo.CycleCut() && !memo.PassedOver();
}

void DBossNode::CollectImpactsBelow(const DBossNodeList& theResults, const DBossNodeList& theTopics,
                                    std::vector<double>& theImpacts, std::vector<char>& theBelow)
{
    const std::size_t size = static_cast<std::size_t>(theResults.Count()) * static_cast<std::size_t>(theTopics.Count());
    theImpacts.assign(size, 0);
    theBelow.assign(size, 0);
    for (int first = 0; first < theResults.Count(); first += static_cast<int>(kJointResults)) {
        const int count = std::min(static_cast<int>(kJointResults), theResults.Count() - first);
        TImpactRows rows{theResults, first, count, theTopics, theImpacts, theBelow};
        bool together = count > 1 && !AnyRequired();
        for (int r = 0; r < count && together; ++r)
            together = theResults[first + r]->SteadyBelow();
        if (together)
            together = count <= 4 ? CollectImpactsTogether<4>(rows) : CollectImpactsTogether<kJointResults>(rows);
        if (together)
            continue;
        std::fill(theBelow.begin() + static_cast<std::ptrdiff_t>(rows.At(0, 0)),
                  theBelow.begin() + static_cast<std::ptrdiff_t>(rows.At(count, 0)), 0);
        for (int r = 0; r < count; ++r)
            CollectImpactsOnOwn(theResults[first + r], rows, r);
    }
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
    PropagateFrom(theAntecedents, KV_ChangeType::changed_data, true, onlyBelow ? TWithin{walk.Id(), walk.Id()} : TWithin{});
    Evaluate();
}

void DBossNode::PrepareImpacts(DBossNodeList& theAntecedents, bool onlyBelow)
{
    const TDataChangeTrace trace(fKnowledgeBase);
    theAntecedents.Clear();
    RestampAntecedents(theAntecedents, onlyBelow);
    for (DBossNode* antecedent : theAntecedents)
        antecedent->HasData();
}

void DBossNode::CollectAntecedentImpact(DBossNodeList& theSorted)
{
    const TDataChangeTrace trace(fKnowledgeBase);
    theSorted.Clear();
    DBossNodeList antecedents(false);
    RestampAntecedents(antecedents, !AnyRequired());

    TImpactsOnOne memo({this});
    TZorvPairList<DBossNode> ranking(true);
    for (DBossNode* antecedent : antecedents) {
        if (hasData(antecedent, memo))
            continue;
        const double impact = impactOn(memo, antecedent);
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
    TImpactsOnOne memo({aNode});
    double sum = 0;
    for (int i = 0; i < ProxyCount(); ++i)
        sum += impactOn(memo, GetProxy(i));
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
    PropagateFrom(antecedents, KV_ChangeType::changed_data, true, AnyRequired() ? TWithin{} : TWithin{walk.Id(), walk.Id()});
    Evaluate();

    TImpactsOnOne memo({this});
    DBossNode* best = nullptr;
    double bestImpact = 0;
    for (DBossNode* candidate : antecedents) {
        const bool eligible = simpleOnly ? candidate->ClassID() == kvSVAR : AsVariable(candidate) != nullptr;
        if (!eligible)
            continue;
        const double impact = hasData(candidate, memo) ? 0 : impactOn(memo, candidate);
        if (impact > bestImpact) {
            best = candidate;
            bestImpact = impact;
        }
    }
    return best;
}

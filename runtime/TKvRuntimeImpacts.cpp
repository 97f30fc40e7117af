#include "runtime/TKvRuntimeImpacts.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Types.h"

#include <algorithm>

const TKvRuntimeImpacts::TImpactMap& TKvRuntimeImpacts::Of(const DKnowledgeBase& aKB, const TTopics& someTargets,
                                                             const TTopics& someTopics)
{
    const quint64 mark = aKB.NoticeMark();
    std::erase_if(fEntries, [mark](const TEntry& anEntry) { return anEntry.mark != mark; });
    const auto found = std::find_if(fEntries.begin(), fEntries.end(), [&](const TEntry& anEntry) {
        return anEntry.targets == someTargets && anEntry.topics == someTopics;
    });
    if (found != fEntries.end())
        return found->impacts;
    TEntry& entry = fEntries.emplace_back();
    entry.targets = someTargets;
    entry.topics = someTopics;
    Form(entry);
    // Stamping for the impacts may move the mark without a change.
    for (TEntry& kept : fEntries)
        kept.mark = aKB.NoticeMark();
    return entry.impacts;
}

void TKvRuntimeImpacts::Form(TEntry& anEntry)
{
    anEntry.impacts.clear();
    for (const DBossNode* topic : anEntry.topics)
        anEntry.impacts.insert(topic, 0);
    // Without a required topic only the part below a target bears on the
    // impacts on it, and a topic outside that part has none.
    const bool anyRequired = DBossNode::AnyRequired();
    DBossNodeList allTopics(false);
    for (DBossNode* topic : anEntry.topics)
        allTopics.Add(topic);
    DBossNodeList antecedents(false);
    DBossNodeList reached(false);
    std::vector<double> impacts;
    // Through a required topic a question can reach a target it does not lie
    // below, over nodes whose stamps only the earlier targets' preparations
    // set. A first round over the targets makes those stamps what a round
    // for the question before left, so every question's impact is the one
    // it has asked after another, whatever ran before.
    if (anyRequired) {
        for (DBossNode* target : anEntry.targets)
            target->PrepareImpacts(antecedents);
    }
    for (DBossNode* target : anEntry.targets) {
        target->PrepareImpacts(antecedents, !anyRequired);
        const DBossNodeList* asked = &allTopics;
        if (!anyRequired) {
            reached.Clear();
            antecedents.Add(target);
            for (DBossNode* topic : antecedents) {
                if (anEntry.impacts.contains(topic))
                    reached.Add(topic);
            }
            asked = &reached;
        }
        target->CollectImpacts(*asked, impacts);
        for (int i = 0; i < asked->Count(); ++i) {
            const double impact = impacts[static_cast<std::size_t>(i)];
            if (impact != ERROR_FLAG)
                anEntry.impacts[(*asked)[i]] += impact;
        }
    }
}

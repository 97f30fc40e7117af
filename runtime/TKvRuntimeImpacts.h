#pragma once
// The impacts that plan a runtime module's next question: for each data
// topic, the sum of its impacts on the target topics of a data section, in
// the targets' order, the error flag left out.
//
// They are formed in one pass per target over every topic asked (the
// engine's PrepareImpacts and CollectImpacts), which gives each topic's
// impact exactly as asking it alone after collecting the target's
// antecedent impacts does. They are kept while the knowledge base's notice
// mark, the targets and the topics asked stay the same: every change notice
// that reaches the knowledge base moves the mark and so drops them.
//
// Holds borrowed topics only; a topic that left the knowledge base moved
// the mark when it left, so its entry is never read again.

#include "engine/core/DLists.h"

#include <QHash>
#include <QtGlobal>
#include <vector>

class DBossNode;
class DKnowledgeBase;

class TKvRuntimeImpacts {
public:
    using TTopics = std::vector<DBossNode*>;
    using TImpactMap = QHash<const DBossNode*, double>;

    // The impact on someTargets of each of someTopics.
    const TImpactMap& Of(const DKnowledgeBase& aKB, const TTopics& someTargets, const TTopics& someTopics);

private:
    struct TEntry {
        quint64 mark = 0;
        TTopics targets;
        TTopics topics;
        TImpactMap impacts;
    };

    static void Form(TEntry& anEntry);

    std::vector<TEntry> fEntries;
};

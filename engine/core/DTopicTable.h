#pragma once
// The topics of a knowledge base by id. The ids a knowledge base hands out
// are small and dense, so an id is a place in a table; any other id (a
// stream may hold any) goes to a map. Borrows the topics.

#include <QtGlobal>
#include <cstddef>
#include <unordered_map>
#include <vector>

class DBossNode;

class TTopicTable {
public:
    DBossNode* Find(qint32 anID) const
    {
        if (anID >= 0 && static_cast<std::size_t>(anID) < fTable.size() && fTable[anID])
            return fTable[anID];
        if (fOthers.empty())
            return nullptr;
        const auto found = fOthers.find(anID);
        return found == fOthers.end() ? nullptr : found->second;
    }
    bool Contains(qint32 anID) const { return Find(anID) != nullptr; }
    // False, and nothing changed, when the id is used.
    bool Insert(qint32 anID, DBossNode* aTopic);
    void Erase(qint32 anID);
    std::size_t Size() const { return fSize; }
    void Clear();

    // Ids in the table in ascending order, then the others.
    template <typename Action>
    void ForEach(Action anAction) const
    {
        for (DBossNode* topic : fTable) {
            if (topic)
                anAction(topic);
        }
        for (const auto& [id, topic] : fOthers)
            anAction(topic);
    }

private:
    // An id below this many places past the count of topics goes to the table.
    static constexpr std::size_t kSlack = 1024;

    std::vector<DBossNode*> fTable;
    std::unordered_map<qint32, DBossNode*> fOthers;
    std::size_t fSize = 0;
};

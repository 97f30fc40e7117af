/*
 * Holds topics by id in a vector when the id is non-negative and near the count, otherwise in a
 * hash map; fSize counts both, and Erase checks the vector first.
 */
#include "engine/core/DTopicTable.h"

#include <algorithm>

bool TTopicTable::Insert(qint32 anID, DBossNode* aTopic)
{
    if (Contains(anID))
        return false;
    const auto place = static_cast<std::size_t>(anID);
    // With 10 topics, id 1000 is below 20 + 1024 and goes to the table; id 5000 goes to the map.
    if (anID >= 0 && place < 2 * fSize + kSlack) {
        if (place >= fTable.size())
            fTable.resize(std::max(place + 1, 2 * fTable.size()), nullptr);
        fTable[place] = aTopic;
    } else {
        fOthers.emplace(anID, aTopic);
    }
    ++fSize;
    return true;
}

void TTopicTable::Erase(qint32 anID)
{
    if (anID >= 0 && static_cast<std::size_t>(anID) < fTable.size() && fTable[anID]) {
        fTable[anID] = nullptr;
        --fSize;
    } else if (fOthers.erase(anID) > 0) {
        --fSize;
    }
}

void TTopicTable::Clear()
{
    fTable.clear();
    fOthers.clear();
    fSize = 0;
}

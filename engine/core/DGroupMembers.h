#pragma once
// What a goal group last read of each of its members (whether it counts,
// its value, weight and data quality), in member order, so that the group
// asks again only the members that a notice has passed since and reads the
// others from one array in order. A member whose answers may change without
// a notice passing it is asked every time.
//
// The group owns its table; the table knows members by their place only.

#include <algorithm>
#include <numeric>
#include <vector>

class TGroupMembers {
public:
    struct TMember {
        double value = 0;
        double weight = 0;
        double quality = 0;
        bool counts = false;
        bool stale = true;
    };

    // A table for aCount members, every one to be asked.
    explicit TGroupMembers(int aCount) : fMembers(static_cast<std::size_t>(aCount)) {}

    int Count() const { return static_cast<int>(fMembers.size()); }
    // Whether every member is to be asked at the next read anyway.
    bool AllStale() const { return fAllStale; }
    const TMember& operator[](int aPlace) const { return fMembers[static_cast<std::size_t>(aPlace)]; }

    void MarkAllStale() { fAllStale = true; }
    void MarkStale(int aPlace)
    {
        TMember& member = fMembers[static_cast<std::size_t>(aPlace)];
        if (member.stale || fAllStale)
            return;
        member.stale = true;
        fStale.push_back(aPlace);
        // Many stale members are asked in one pass rather than sorted.
        if (fStale.size() > fMembers.size() / 8)
            fAllStale = true;
    }

    // Asks every member that is stale or asked always, in member order, with
    // anAsk(place, member), which fills the member in and says whether its
    // answers stand until a notice passes it.
    template <typename Ask>
    void Refresh(Ask anAsk)
    {
        fAsked.swap(fStale);
        if (fAllStale) {
            fAsked.resize(fMembers.size());
            std::iota(fAsked.begin(), fAsked.end(), 0);
        } else {
            fAsked.insert(fAsked.end(), fAlways.begin(), fAlways.end());
            std::sort(fAsked.begin(), fAsked.end());
            fAsked.erase(std::unique(fAsked.begin(), fAsked.end()), fAsked.end());
        }
        fStale.clear();
        fAllStale = false;
        // Every member asked always is asked now, so the list is made anew.
        fAlways.clear();
        try {
            for (const int place : fAsked) {
                TMember& member = fMembers[static_cast<std::size_t>(place)];
                member.stale = false;
                if (!anAsk(place, member))
                    fAlways.push_back(place);
            }
        } catch (...) {
            // The members not reached are asked at the next read.
            fAsked.clear();
            fAllStale = true;
            throw;
        }
        fAsked.clear();
    }

private:
    std::vector<TMember> fMembers;
    // The stale places since the last read, unless all are.
    std::vector<int> fStale;
    std::vector<int> fAlways;
    std::vector<int> fAsked;
    bool fAllStale = true;
};

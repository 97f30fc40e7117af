#pragma once
// The links of a node to other nodes, in order: its children, a topic's
// parents and proxies, a proxy's selected arguments. The list only borrows
// the nodes it links to.
//
// Finding, adding and removing a link cost the same however long the list
// is: a long list keeps an index from node to place, and a removed link
// leaves a hole that the next read by place closes, in one pass over the
// list. A short list is searched and shifted as it is, which is cheaper.

#include "engine/core/DNodeArena.h"
#include "engine/core/DPointerTable.h"
#include "foundation/ZorvGenericLists.h"

#include <algorithm>
#include <cstring>
#include <memory>

template <typename T>
class TNodeLinks {
public:
    using const_iterator = T* const*;

    TNodeLinks() = default;
    ~TNodeLinks() { TNodeArena::Release(fItems, sizeof(T*) * fCapacity); }
    TNodeLinks(const TNodeLinks&) = delete;
    TNodeLinks& operator=(const TNodeLinks&) = delete;

    static void* operator new(std::size_t aBytes) { return TNodeArena::Allocate(aBytes); }
    static void operator delete(void* aMemory, std::size_t aBytes) noexcept { TNodeArena::Release(aMemory, aBytes); }

    int Count() const { return fCount - (fUnsettled ? fIndex->holes : 0); }
    // Raises EArgumentOutOfRangeException for a place outside the list.
    T* operator[](int anIndex) const
    {
        Settle();
        if (anIndex < 0 || anIndex >= fCount)
            throw EArgumentOutOfRangeException();
        return fItems[anIndex];
    }
    const_iterator begin() const
    {
        Settle();
        return fItems;
    }
    const_iterator end() const
    {
        Settle();
        return fItems + fCount;
    }

    bool Includes(const T* aNode) const
    {
        if (fIndex)
            return fIndex->places.Find(aNode) != nullptr;
        return std::find(fItems, fItems + fCount, aNode) != fItems + fCount;
    }
    // The place of the first link to aNode; -1 when there is none.
    int IndexOf(const T* aNode) const
    {
        Settle();
        if (!fIndex) {
            const auto found = std::find(fItems, fItems + fCount, aNode);
            return found == fItems + fCount ? -1 : static_cast<int>(found - fItems);
        }
        const TPlace* found = fIndex->places.Find(aNode);
        return found ? found->first : -1;
    }

    void Add(T* aNode)
    {
        if (fCount == fCapacity)
            Grow();
        fItems[fCount] = aNode;
        if (fIndex)
            Note(aNode, fCount);
        ++fCount;
        if (!fIndex && fCount > kIndexFrom)
            BuildIndex();
    }
    // Removes the first link to aNode; false when there is none.
    bool Remove(const T* aNode)
    {
        if (!fIndex) {
            const int at = IndexOf(aNode);
            if (at >= 0)
                RemoveAt(at);
            return at >= 0;
        }
        const TPlace* found = fIndex->places.Find(aNode);
        if (!found)
            return false;
        RemoveAt(found->first);
        return true;
    }
    // Removes the link at anIndex; raises EArgumentOutOfRangeException for
    // a place outside the list.
    void Delete(int anIndex)
    {
        (*this)[anIndex];
        RemoveAt(anIndex);
    }
    void Clear()
    {
        TNodeArena::Release(fItems, sizeof(T*) * fCapacity);
        fItems = nullptr;
        fCount = 0;
        fCapacity = 0;
        fIndex.reset();
        fUnsettled = false;
    }

private:
    // A list longer than this keeps its index.
    static constexpr int kIndexFrom = 16;

    // Where each linked node stands: the place of its first link and how
    // many links it has.
    struct TPlace {
        int first = 0;
        int links = 0;
    };
    struct TIndex {
        TPointerTable<T, TPlace> places{4 * static_cast<std::size_t>(kIndexFrom)};
        int holes = 0;
    };

    // Removes the link at a place counted with holes.
    void RemoveAt(int aPlace)
    {
        if (!fIndex) {
            std::memmove(fItems + aPlace, fItems + aPlace + 1, sizeof(T*) * (fCount - aPlace - 1));
            --fCount;
            return;
        }
        T* node = fItems[aPlace];
        fItems[aPlace] = nullptr;
        ++fIndex->holes;
        fUnsettled = true;
        TPlace* found = fIndex->places.Find(node);
        if (--found->links == 0)
            fIndex->places.Erase(node);
        else if (found->first == aPlace)
            found->first = static_cast<int>(std::find(fItems + aPlace + 1, fItems + fCount, node) - fItems);
        while (fCount > 0 && !fItems[fCount - 1]) {
            --fCount;
            --fIndex->holes;
        }
        fUnsettled = fIndex->holes > 0;
    }
    void Grow()
    {
        const int capacity = fCapacity == 0 ? 1 : fCapacity * 2;
        auto** items = static_cast<T**>(TNodeArena::Allocate(sizeof(T*) * capacity));
        if (fCount > 0)
            std::memcpy(items, fItems, sizeof(T*) * fCount);
        TNodeArena::Release(fItems, sizeof(T*) * fCapacity);
        fItems = items;
        fCapacity = capacity;
    }
    void Note(const T* aNode, int aPlace) { ++fIndex->places.Enter(aNode, {aPlace, 0}).first->links; }
    void BuildIndex()
    {
        fIndex = std::make_unique<TIndex>();
        for (int i = 0; i < fCount; ++i)
            Note(fItems[i], i);
    }
    // Closes the holes that removals left, and places the index anew.
    void Settle() const
    {
        if (!fUnsettled)
            return;
        fCount = static_cast<int>(std::remove(fItems, fItems + fCount, nullptr) - fItems);
        fIndex->holes = 0;
        fUnsettled = false;
        fIndex->places.ForEachValue([](TPlace& aPlace) { aPlace.links = 0; });
        for (int i = fCount - 1; i >= 0; --i) {
            TPlace* place = fIndex->places.Find(fItems[i]);
            place->first = i;
            ++place->links;
        }
    }

    // Reading by place settles the list, which moves links but changes no
    // link and no order.
    T** fItems = nullptr;
    mutable int fCount = 0;
    int fCapacity : 31 = 0;
    // Whether the index counts holes; kept here, so that reading a long list
    // that has none need not reach its index.
    mutable bool fUnsettled : 1 = false;
    std::unique_ptr<TIndex> fIndex;
};

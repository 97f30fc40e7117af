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
#include "foundation/ZorvGenericLists.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

    int Count() const { return fCount - (fIndex ? fIndex->holes : 0); }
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
            return fIndex->Find(aNode) != nullptr;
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
        const TPlace* found = fIndex->Find(aNode);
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
        const TPlace* found = fIndex->Find(aNode);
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
    }

private:
    // A list longer than this keeps its index.
    static constexpr int kIndexFrom = 16;

    // Where each linked node stands: the place of its first link and how
    // many links it has, in an open table (one array, no allocation per entry).
    struct TPlace {
        const T* node = nullptr;
        int first = 0;
        int links = 0;
    };
    struct TIndex {
        std::vector<TPlace> table;
        int entries = 0;
        int holes = 0;

        std::size_t Home(const T* aNode) const
        {
            return (reinterpret_cast<std::uintptr_t>(aNode) >> 4) * 0x9E3779B97F4A7C15ull >> 7 & (table.size() - 1);
        }
        TPlace* Find(const T* aNode)
        {
            for (std::size_t i = Home(aNode);; i = (i + 1) & (table.size() - 1)) {
                if (table[i].node == aNode)
                    return &table[i];
                if (!table[i].node)
                    return nullptr;
            }
        }
        TPlace& Enter(const T* aNode, int aPlace)
        {
            if (2 * (entries + 1) > static_cast<int>(table.size()))
                Resize(2 * table.size());
            std::size_t i = Home(aNode);
            for (; table[i].node && table[i].node != aNode; i = (i + 1) & (table.size() - 1)) {
            }
            if (!table[i].node) {
                table[i] = {aNode, aPlace, 0};
                ++entries;
            }
            return table[i];
        }
        // Takes an entry out, shifting back the entries its place displaced.
        void Erase(TPlace* anEntry)
        {
            std::size_t hole = static_cast<std::size_t>(anEntry - table.data());
            const std::size_t mask = table.size() - 1;
            for (std::size_t i = (hole + 1) & mask; table[i].node; i = (i + 1) & mask) {
                const std::size_t home = Home(table[i].node);
                if (((i - home) & mask) >= ((i - hole) & mask)) {
                    table[hole] = table[i];
                    hole = i;
                }
            }
            table[hole] = TPlace();
            --entries;
        }
        void Resize(std::size_t aSize)
        {
            std::vector<TPlace> old(aSize);
            old.swap(table);
            entries = 0;
            for (const TPlace& place : old) {
                if (place.node) {
                    TPlace& entry = Enter(place.node, place.first);
                    entry.links = place.links;
                }
            }
        }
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
        TPlace* found = fIndex->Find(node);
        if (--found->links == 0)
            fIndex->Erase(found);
        else if (found->first == aPlace)
            found->first = static_cast<int>(std::find(fItems + aPlace + 1, fItems + fCount, node) - fItems);
        while (fCount > 0 && !fItems[fCount - 1]) {
            --fCount;
            --fIndex->holes;
        }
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
    void Note(const T* aNode, int aPlace) { ++fIndex->Enter(aNode, aPlace).links; }
    void BuildIndex()
    {
        fIndex = std::make_unique<TIndex>();
        fIndex->table.resize(4 * static_cast<std::size_t>(kIndexFrom));
        for (int i = 0; i < fCount; ++i)
            Note(fItems[i], i);
    }
    // Closes the holes that removals left, and places the index anew.
    void Settle() const
    {
        if (!fIndex || fIndex->holes == 0)
            return;
        fCount = static_cast<int>(std::remove(fItems, fItems + fCount, nullptr) - fItems);
        fIndex->holes = 0;
        for (TPlace& place : fIndex->table)
            place.links = 0;
        for (int i = fCount - 1; i >= 0; --i) {
            TPlace* place = fIndex->Find(fItems[i]);
            place->first = i;
            ++place->links;
        }
    }

    // Reading by place settles the list, which moves links but changes no
    // link and no order.
    T** fItems = nullptr;
    mutable int fCount = 0;
    int fCapacity = 0;
    std::unique_ptr<TIndex> fIndex;
};

#pragma once
// A table from objects (by address) to small values, in one array: open
// addressing with linear probing, so that an entry costs no allocation of
// its own and a look-up touches one or two cache lines. The index of a long
// link list and the memo of an impact calculation keep one each. The table
// only borrows the objects it names; a null key is never entered.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename Key, typename Value>
class TPointerTable {
public:
    explicit TPointerTable(std::size_t anExpected = 8) { fEntries.resize(SizeFor(anExpected)); }

    Value* Find(const Key* aKey)
    {
        for (std::size_t i = Home(aKey);; i = Next(i)) {
            if (fEntries[i].key == aKey)
                return &fEntries[i].value;
            if (!fEntries[i].key)
                return nullptr;
        }
    }
    // The value of aKey, entered as aValue when it was not there; the flag
    // says whether it was entered now. The pointer holds until the next entry.
    std::pair<Value*, bool> Enter(const Key* aKey, const Value& aValue)
    {
        if (2 * (fCount + 1) > fEntries.size())
            Resize(2 * fEntries.size());
        std::size_t i = Home(aKey);
        for (; fEntries[i].key && fEntries[i].key != aKey; i = Next(i)) {
        }
        if (fEntries[i].key)
            return {&fEntries[i].value, false};
        fEntries[i] = {aKey, aValue};
        ++fCount;
        return {&fEntries[i].value, true};
    }
    // Takes aKey out, shifting back the entries its place displaced.
    void Erase(const Key* aKey)
    {
        std::size_t hole = Home(aKey);
        for (; fEntries[hole].key != aKey; hole = Next(hole)) {
            if (!fEntries[hole].key)
                return;
        }
        for (std::size_t i = Next(hole); fEntries[i].key; i = Next(i)) {
            const std::size_t mask = fEntries.size() - 1;
            if (((i - Home(fEntries[i].key)) & mask) >= ((i - hole) & mask)) {
                fEntries[hole] = fEntries[i];
                hole = i;
            }
        }
        fEntries[hole] = TEntry();
        --fCount;
    }
    void Clear()
    {
        for (TEntry& entry : fEntries)
            entry = TEntry();
        fCount = 0;
    }
    template <typename Action>
    void ForEachValue(Action anAction)
    {
        for (TEntry& entry : fEntries) {
            if (entry.key)
                anAction(entry.value);
        }
    }

private:
    struct TEntry {
        const Key* key = nullptr;
        Value value{};
    };

    static std::size_t SizeFor(std::size_t anExpected)
    {
        std::size_t size = 16;
        while (size < 2 * anExpected)
            size *= 2;
        return size;
    }
    std::size_t Home(const Key* aKey) const
    {
        return (reinterpret_cast<std::uintptr_t>(aKey) >> 4) * 0x9E3779B97F4A7C15ull >> 7 & (fEntries.size() - 1);
    }
    std::size_t Next(std::size_t anIndex) const { return (anIndex + 1) & (fEntries.size() - 1); }
    void Resize(std::size_t aSize)
    {
        std::vector<TEntry> old(aSize);
        old.swap(fEntries);
        fCount = 0;
        for (const TEntry& entry : old) {
            if (entry.key)
                Enter(entry.key, entry.value);
        }
    }

    std::vector<TEntry> fEntries;
    std::size_t fCount = 0;
};

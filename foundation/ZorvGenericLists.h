#pragma once
// Lists of objects that either own their items or only borrow them.
//
// TZorvObjectList<T> holds pointers to T, chosen at creation to own or to
// borrow (OwnsObjects, which may be switched later; a switch applies to later
// removals only). An owning list frees an item exactly when the item leaves
// by removal: Delete, Remove, Clear, DeleteRange, a shrinking SetCount, the
// item replaced by SetItem, RemoveThese, and the list's own destruction (in
// index order). Extract hands the item back alive. A borrowing list frees
// nothing. Every insertion, removal and extraction passes through Notify, the
// one place that frees, after the item has left the array, so an item's
// destructor always sees a consistent list. The list's destructor reaches
// only this class's Notify, not an override.
//
// Equality is object identity, and Includes and Remove are linear scans. An
// owning list must hold each object at most once: a second entry would be
// freed twice. T must be complete wherever an owning list can free.
//
// TZorvPairList and TZorvTripletList carry numbers beside each object so that
// objects can be sorted by a computed value; TZorvStringListList holds string
// lists.

#include "foundation/ZorvExceptions.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

// An index or count outside the list; the list is left as it was.
class EArgumentOutOfRangeException : public Exception {
public:
    EArgumentOutOfRangeException() : Exception(QStringLiteral("Argument out of range")) {}
};

enum class TCollectionNotification { cnAdded, cnRemoved, cnExtracted };

template <typename T>
class TZorvObjectList {
public:
    using const_iterator = typename std::vector<T*>::const_iterator;

    explicit TZorvObjectList(bool aOwnsObjects) : fOwnsObjects(aOwnsObjects) {}
    virtual ~TZorvObjectList() { Clear(); }
    TZorvObjectList(const TZorvObjectList&) = delete;
    TZorvObjectList& operator=(const TZorvObjectList&) = delete;

    bool OwnsObjects() const { return fOwnsObjects; }
    void SetOwnsObjects(bool aOwnsObjects) { fOwnsObjects = aOwnsObjects; }

    int Count() const { return static_cast<int>(fItems.size()); }
    T* operator[](int aIndex) const
    {
        checkRange(aIndex, 1);
        return fItems[aIndex];
    }
    const_iterator begin() const { return fItems.begin(); }
    const_iterator end() const { return fItems.end(); }

    // Returns the index of the new item.
    int Add(T* aItem)
    {
        fItems.push_back(aItem);
        Notify(aItem, TCollectionNotification::cnAdded);
        return Count() - 1;
    }
    void Insert(int aIndex, T* aItem)
    {
        checkRange(aIndex, 0);
        fItems.insert(fItems.begin() + aIndex, aItem);
        Notify(aItem, TCollectionNotification::cnAdded);
    }
    // The item replaced is removed and the new one added; putting an item in
    // its own place changes nothing (an owning list would free a live item).
    void SetItem(int aIndex, T* aItem)
    {
        checkRange(aIndex, 1);
        T* old = fItems[aIndex];
        if (old == aItem)
            return;
        fItems[aIndex] = aItem;
        Notify(old, TCollectionNotification::cnRemoved);
        Notify(aItem, TCollectionNotification::cnAdded);
    }

    void Delete(int aIndex)
    {
        checkRange(aIndex, 1);
        Notify(takeAt(aIndex), TCollectionNotification::cnRemoved);
    }
    void DeleteRange(int aIndex, int aCount)
    {
        checkRange(aIndex, aCount);
        std::vector<T*> gone(fItems.begin() + aIndex, fItems.begin() + aIndex + aCount);
        fItems.erase(fItems.begin() + aIndex, fItems.begin() + aIndex + aCount);
        notifyRemoved(gone);
    }
    // Shrinking removes the items at the end; growing appends null entries.
    void SetCount(int aCount)
    {
        if (aCount < 0)
            throw EArgumentOutOfRangeException();
        if (aCount < Count())
            DeleteRange(aCount, Count() - aCount);
        else
            fItems.resize(aCount, nullptr);
    }
    void Clear()
    {
        std::vector<T*> gone;
        gone.swap(fItems);
        notifyRemoved(gone);
    }
    // Removes the first occurrence; returns its index, or -1 when absent.
    int Remove(const T* aItem)
    {
        const int index = IndexOf(aItem);
        if (index >= 0)
            Delete(index);
        return index;
    }
    // Takes the first occurrence out without freeing it; null when absent.
    T* Extract(const T* aItem)
    {
        const int index = IndexOf(aItem);
        if (index < 0)
            return nullptr;
        T* item = takeAt(index);
        Notify(item, TCollectionNotification::cnExtracted);
        return item;
    }

    int IndexOf(const T* aItem) const
    {
        const auto found = std::find(fItems.begin(), fItems.end(), aItem);
        return found == fItems.end() ? -1 : static_cast<int>(found - fItems.begin());
    }
    bool Includes(const T* aItem) const { return IndexOf(aItem) >= 0; }
    // True as soon as one item of aZorvList is in this list.
    bool Intersects(const TZorvObjectList& aZorvList) const
    {
        return std::any_of(aZorvList.begin(), aZorvList.end(), [this](const T* item) { return Includes(item); });
    }
    // Removes the first occurrence of each item of aZorvList, in its order;
    // items not here are passed over.
    void RemoveThese(const TZorvObjectList& aZorvList)
    {
        const std::vector<T*> items = aZorvList.fItems;  // a copy: aZorvList may be this list
        for (const T* item : items)
            Remove(item);
    }

    // Orders the items by aLess, a strict "goes before" on two items.
    // std::stable_sort, unlike std::sort, stays inside the list even when a
    // caller's predicate is inconsistent; ties keep their order.
    template <typename Less>
    void Sort(Less aLess)
    {
        std::stable_sort(fItems.begin(), fItems.end(), aLess);
    }

protected:
    // Every insertion, removal and extraction passes here once the array has
    // changed; an override calls this one.
    virtual void Notify(T* aItem, TCollectionNotification aAction)
    {
        if (fOwnsObjects && aAction == TCollectionNotification::cnRemoved)
            delete aItem;
    }

private:
    // Raises unless [aIndex, aIndex + aCount) lies within the list; a count
    // of 0 admits the position after the last item.
    void checkRange(int aIndex, int aCount) const
    {
        if (aIndex < 0 || aCount < 0 || aCount > Count() - aIndex)
            throw EArgumentOutOfRangeException();
    }
    T* takeAt(int aIndex)
    {
        T* item = fItems[aIndex];
        fItems.erase(fItems.begin() + aIndex);
        return item;
    }
    void notifyRemoved(const std::vector<T*>& aGone)
    {
        for (T* item : aGone)
            Notify(item, TCollectionNotification::cnRemoved);
    }

    std::vector<T*> fItems;
    bool fOwnsObjects;
};

// Orders of doubles for value sorts. A plain three-way comparison of the
// difference makes NaN equal to everything, which is no order a sort can rely
// on; here NaN goes after every number in either direction.
inline bool ZorvSmallerValueFirst(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }
inline bool ZorvLargerValueFirst(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a > b); }

// An object with a number beside it. The key is borrowed: a pair list that
// owns its pairs frees the pairs, never their keys.
template <typename K, typename V>
class TPair {
public:
    TPair(K* aKey, V aValue) : Key(aKey), Value(aValue) {}

    K* Key;
    V Value;
};

// An object with two numbers beside it (a point of a curve); the key is borrowed.
template <typename K, typename TX, typename TY>
class TTriplet {
public:
    TTriplet(K* aKey, TX aX, TY aY) : Key(aKey), X(aX), Y(aY) {}

    K* Key;
    TX X;
    TY Y;
};

template <typename T>
class TZorvPairList : public TZorvObjectList<TPair<T, double>> {
public:
    using TZorvObjectList<TPair<T, double>>::TZorvObjectList;

    // Both sorts run opposite to their names, and the impact ranking relies
    // on it: Ascending puts the largest value first, Descending the smallest.
    void SortOnValueAscending()
    {
        this->Sort([](const TPair<T, double>* a, const TPair<T, double>* b) {
            return ZorvLargerValueFirst(a->Value, b->Value);
        });
    }
    void SortOnValueDescending()
    {
        this->Sort([](const TPair<T, double>* a, const TPair<T, double>* b) {
            return ZorvSmallerValueFirst(a->Value, b->Value);
        });
    }
};

template <typename T>
class TZorvTripletList : public TZorvObjectList<TTriplet<T, double, double>> {
public:
    using TZorvObjectList<TTriplet<T, double, double>>::TZorvObjectList;

    // By X, as the names say.
    void SortOnValueAscending()
    {
        this->Sort([](const TTriplet<T, double, double>* a, const TTriplet<T, double, double>* b) {
            return ZorvSmallerValueFirst(a->X, b->X);
        });
    }
    void SortOnValueDescending()
    {
        this->Sort([](const TTriplet<T, double, double>* a, const TTriplet<T, double, double>* b) {
            return ZorvLargerValueFirst(a->X, b->X);
        });
    }
};

class TZorvStringListList : public TZorvObjectList<QStringList> {
public:
    using TZorvObjectList<QStringList>::TZorvObjectList;
};

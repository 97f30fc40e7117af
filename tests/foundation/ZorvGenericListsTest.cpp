/*
 * Tests TZorvObjectList, and the pair, triplet and string-list lists built on it, mostly for which
 * objects get freed. TTracked objects write their id to a shared TFreeLog when destroyed and
 * record whether their list still held them. Each test then compares which objects were freed, in
 * what order, and what is left. The removal paths form one table, removalCases, which runs once
 * against an owning list, where each removed object must be freed exactly once, and once against a
 * borrowing list, where none may be. Further tests cover Extract, switching ownership, Notify,
 * index checks, identity-based membership, sorting and NaN placement.
 */
#include "foundation/ZorvGenericLists.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class TTracked;
using TTrackedList = TZorvObjectList<TTracked>;

// What the destructors saw: the ids freed, in order, and whether any object
// was still in its list when it was freed.
struct TFreeLog {
    std::vector<int> ids;
    bool freedWhileListed = false;
};

// Watches the list through its holder, so that a list being freed (its
// holder already empty) or gone is not looked at.
class TTracked {
public:
    TTracked(int aId, TFreeLog& aLog, const std::unique_ptr<TTrackedList>* aHolder = nullptr)
        : fId(aId), fLog(aLog), fHolder(aHolder)
    {
    }
    ~TTracked()
    {
        fLog.ids.push_back(fId);
        if (fHolder && *fHolder && (*fHolder)->Includes(this))
            fLog.freedWhileListed = true;
    }
    int Id() const { return fId; }

private:
    int fId;
    TFreeLog& fLog;
    // Null for objects made without a holder; their destructor then only logs the id.
    const std::unique_ptr<TTrackedList>* fHolder;
};

// Writes -1 for a null entry, such as the ones SetCount adds when it grows the list.
std::vector<int> ids(const TTrackedList& aList)
{
    std::vector<int> result;
    for (const TTracked* item : aList)
        result.push_back(item ? item->Id() : -1);
    return result;
}

// Five objects 0..4 in a list; the objects are freed at the end of the test
// by whoever still owns them.
struct TFiveItems {
    // Declared before list, so it is destroyed after it and the objects an owning list frees on
    // destruction still have a log to write to.
    TFreeLog log;
    std::unique_ptr<TTrackedList> list;
    // Every object created, listed or not, so tests can reach removed ones and the final check
    // knows how many frees to expect.
    std::vector<TTracked*> items;

    explicit TFiveItems(bool aOwns) : list(std::make_unique<TTrackedList>(aOwns))
    {
        for (int id = 0; id < 5; ++id) {
            items.push_back(new TTracked(id, log, &list));
            list->Add(items.back());
        }
    }
};

// The ids an owning list must free during act, in order, and the ids left afterwards.
struct TRemovalCase {
    const char* name;
    std::function<void(TFiveItems&)> act;
    std::vector<int> freed;
    std::vector<int> left;
};

const std::vector<TRemovalCase>& removalCases()
{
    // SetItem frees only the object it replaces. RemoveThese frees in the order of the given list,
    // 4 then 0, and passing the list itself empties it. Resetting the holder frees everything
    // through the list's destructor.
    static const std::vector<TRemovalCase> cases = {
        {"Delete", [](TFiveItems& f) { f.list->Delete(1); }, {1}, {0, 2, 3, 4}},
        {"Remove", [](TFiveItems& f) { EXPECT_EQ(f.list->Remove(f.items[3]), 3); }, {3}, {0, 1, 2, 4}},
        {"Clear", [](TFiveItems& f) { f.list->Clear(); }, {0, 1, 2, 3, 4}, {}},
        {"DeleteRange", [](TFiveItems& f) { f.list->DeleteRange(1, 3); }, {1, 2, 3}, {0, 4}},
        {"ShrinkCount", [](TFiveItems& f) { f.list->SetCount(2); }, {2, 3, 4}, {0, 1}},
        {"SetItem",
         [](TFiveItems& f) {
             // Pushed on items first, so the borrowing test deletes it and the owning test counts
             // it.
             f.items.push_back(new TTracked(9, f.log, &f.list));
             f.list->SetItem(2, f.items.back());
         },
         {2}, {0, 1, 9, 3, 4}},
        {"RemoveThese",
         [](TFiveItems& f) {
             TTrackedList these(false);
             these.Add(f.items[4]);
             these.Add(f.items[0]);
             f.list->RemoveThese(these);
         },
         {4, 0}, {1, 2, 3}},
        {"RemoveTheseSelf", [](TFiveItems& f) { f.list->RemoveThese(*f.list); }, {0, 1, 2, 3, 4}, {}},
        {"FreeList", [](TFiveItems& f) { f.list.reset(); }, {0, 1, 2, 3, 4}, {}},
    };
    return cases;
}

TEST(ZorvGenericLists, OwningListFreesExactlyOnEveryRemovalPath)
{
    for (const TRemovalCase& c : removalCases()) {
        TFiveItems f(true);
        c.act(f);
        EXPECT_EQ(f.log.ids, c.freed) << c.name;
        // The FreeList row has already reset the holder, so there is no list to read.
        if (f.list) {
            EXPECT_EQ(ids(*f.list), c.left) << c.name;
        }
        EXPECT_FALSE(f.log.freedWhileListed) << c.name << ": freed before it left the list";
        f.list.reset();
        // Counts include the extra object of the SetItem row.
        EXPECT_EQ(f.log.ids.size(), f.items.size()) << c.name << ": every object freed once in the end";
    }
}

TEST(ZorvGenericLists, BorrowingListFreesNothing)
{
    for (const TRemovalCase& c : removalCases()) {
        TFiveItems f(false);
        c.act(f);
        EXPECT_TRUE(f.log.ids.empty()) << c.name;
        if (f.list) {
            EXPECT_EQ(ids(*f.list), c.left) << c.name;
        }
        // A borrowing list leaves every object alive, so they are deleted here.
        f.list.reset();
        for (TTracked* item : f.items)
            delete item;
    }
}

TEST(ZorvGenericLists, ExtractedItemOutlivesTheOwningList)
{
    TFiveItems f(true);
    // Extract takes the object out unfreed and returns it; a second call finds nothing and returns
    // nullptr.
    TTracked* taken = f.list->Extract(f.items[2]);
    EXPECT_EQ(taken, f.items[2]);
    EXPECT_EQ(ids(*f.list), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(f.list->Extract(f.items[2]), nullptr) << "absent item";
    f.list.reset();
    EXPECT_EQ(f.log.ids, (std::vector<int>{0, 1, 3, 4}));
    delete taken;
    EXPECT_EQ(f.log.ids.back(), 2);
}

TEST(ZorvGenericLists, PuttingAnItemInItsOwnPlaceKeepsIt)
{
    TFiveItems f(true);
    // Storing an object over itself must not free it, although an owning SetItem frees any other
    // object it replaces.
    f.list->SetItem(1, f.items[1]);
    EXPECT_TRUE(f.log.ids.empty());
    EXPECT_EQ(ids(*f.list), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ZorvGenericLists, SwitchingOwnershipAppliesToLaterRemovals)
{
    TFiveItems f(true);
    // Ownership is read at each removal: this frees 0, the unowned Delete drops 1 unfreed, and the
    // owned one frees 2, giving {0, 2}.
    f.list->Delete(0);
    f.list->SetOwnsObjects(false);
    EXPECT_FALSE(f.list->OwnsObjects());
    f.list->Delete(0);
    f.list->SetOwnsObjects(true);
    f.list->Delete(0);
    EXPECT_EQ(f.log.ids, (std::vector<int>{0, 2}));
    // Object 1 left the list while it was not owned, so nothing else frees it.
    delete f.items[1];
}

TEST(ZorvGenericLists, EveryChangePassesThroughNotify)
{
    using TAction = TCollectionNotification;
    // Records each notification and then passes it on, so the base Notify still does the freeing.
    struct TRecording : TTrackedList {
        using TTrackedList::TTrackedList;
        std::vector<std::pair<TAction, int>> seen;
        void Notify(TTracked* aItem, TAction aAction) override
        {
            seen.emplace_back(aAction, aItem->Id());
            TTrackedList::Notify(aItem, aAction);
        }
    };
    TFreeLog log;
    TRecording list(true);
    list.Add(new TTracked(0, log));
    list.Insert(0, new TTracked(1, log));
    // The list is [1, 0] here; replacing slot 1 reports cnRemoved for 0 before cnAdded for 2.
    list.SetItem(1, new TTracked(2, log));
    // Reports cnExtracted rather than cnRemoved; the object is deleted by hand at the end.
    TTracked* extracted = list.Extract(list[0]);
    list.Delete(0);
    EXPECT_EQ(list.seen, (std::vector<std::pair<TAction, int>>{{TAction::cnAdded, 0},
                                                               {TAction::cnAdded, 1},
                                                               {TAction::cnRemoved, 0},
                                                               {TAction::cnAdded, 2},
                                                               {TAction::cnExtracted, 1},
                                                               {TAction::cnRemoved, 2}}));
    delete extracted;
}

TEST(ZorvGenericLists, IndexedEditsKeepOrder)
{
    TFiveItems f(true);
    TTracked* late = new TTracked(7, f.log, &f.list);
    f.items.push_back(late);
    // Insert at Count appends, while Insert(6) on five items is refused below.
    f.list->Insert(5, late);
    f.list->Insert(0, f.list->Extract(late));
    EXPECT_EQ(ids(*f.list), (std::vector<int>{7, 0, 1, 2, 3, 4}));
    EXPECT_EQ((*f.list)[3]->Id(), 2);
    EXPECT_EQ(f.list->IndexOf(f.items[4]), 5);
    EXPECT_EQ(f.list->Add(f.list->Extract(late)), 5);
    // Growing fills with null entries; shrinking back to 6 drops only those two, so nothing is
    // freed.
    f.list->SetCount(8);
    EXPECT_EQ(ids(*f.list), (std::vector<int>{0, 1, 2, 3, 4, 7, -1, -1})) << "growing adds empty entries";
    f.list->SetCount(6);
    EXPECT_TRUE(f.log.ids.empty());
}

TEST(ZorvGenericLists, BadIndexesRaiseAndChangeNothing)
{
    TFiveItems f(true);
    // Each call must throw EArgumentOutOfRangeException and leave the list unchanged. DeleteRange
    // is refused when index plus count passes Count, when the count is negative, and when 1 plus
    // the count exceeds int's range.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"read -1", [&] { (void)(*f.list)[-1]; }},
        {"read Count", [&] { (void)(*f.list)[5]; }},
        {"Delete", [&] { f.list->Delete(5); }},
        {"Insert", [&] { f.list->Insert(6, nullptr); }},
        {"SetItem", [&] { f.list->SetItem(-1, nullptr); }},
        {"DeleteRange past the end", [&] { f.list->DeleteRange(3, 3); }},
        {"DeleteRange negative count", [&] { f.list->DeleteRange(1, -1); }},
        {"DeleteRange huge count", [&] { f.list->DeleteRange(1, std::numeric_limits<int>::max()); }},
        {"SetCount", [&] { f.list->SetCount(-1); }},
    };
    for (const auto& [name, act] : cases) {
        EXPECT_THROW(act(), EArgumentOutOfRangeException) << name;
        EXPECT_EQ(ids(*f.list), (std::vector<int>{0, 1, 2, 3, 4})) << name;
    }
    EXPECT_TRUE(f.log.ids.empty());
    // A zero count at index Count is accepted and removes nothing.
    f.list->DeleteRange(5, 0);
    EXPECT_EQ(f.list->Count(), 5);
}

TEST(ZorvGenericLists, MembershipIsObjectIdentity)
{
    TFiveItems f(true);
    TFreeLog otherLog;
    // Same id but another object, so pointer lookups miss it and Remove returns -1. It lives on
    // the stack, so only borrowing lists hold it.
    TTracked lookalike(2, otherLog);
    EXPECT_FALSE(f.list->Includes(&lookalike));
    EXPECT_TRUE(f.list->Includes(f.items[2]));
    EXPECT_EQ(f.list->Remove(&lookalike), -1);

    TTrackedList empty(false);
    TTrackedList some(false);
    some.Add(&lookalike);
    EXPECT_TRUE(f.list->Intersects(*f.list));
    // Intersects is false whenever a list is empty, even against itself.
    EXPECT_FALSE(empty.Intersects(empty));
    EXPECT_FALSE(f.list->Intersects(empty));
    EXPECT_FALSE(f.list->Intersects(some));
    some.Add(f.items[3]);
    EXPECT_TRUE(f.list->Intersects(some));
}

TEST(ZorvGenericLists, RemoveTheseTakesOneOccurrencePerEntry)
{
    TFreeLog log;
    TTracked a(0, log), b(1, log), c(2, log);
    TTrackedList list(false);
    for (TTracked* item : {&a, &b, &a, &c, &a})
        list.Add(item);
    TTrackedList these(false);
    for (TTracked* item : {&a, &c, &a, &b, &c})
        these.Add(item);
    // Each entry of these removes one occurrence from list, and the second c finds none left.
    list.RemoveThese(these);
    EXPECT_EQ(ids(list), (std::vector<int>{0})) << "two of three a, one c, one b; the second c is passed over";
}

TEST(ZorvGenericLists, SortWithAPredicate)
{
    TFreeLog log;
    TTrackedList list(true);
    for (int id : {3, 1, 4, 0, 2})
        list.Add(new TTracked(id, log));
    list.Sort([](const TTracked* a, const TTracked* b) { return a->Id() < b->Id(); });
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 2, 3, 4}));
}

struct TKey {
    int id;
};

template <typename TList>
std::vector<int> keyIds(const TList& aList)
{
    std::vector<int> result;
    for (const auto* entry : aList)
        result.push_back(entry->Key->id);
    return result;
}

TEST(ZorvGenericLists, PairSortsRunOppositeToTheirNames)
{
    TKey keys[] = {{0}, {1}, {2}, {3}};
    // The keys live in the array; the owning list frees only the TPair objects.
    TZorvPairList<TKey> pairs(true);
    pairs.Add(new TPair<TKey, double>(&keys[0], 3));
    pairs.Add(new TPair<TKey, double>(&keys[1], 1));
    pairs.Add(new TPair<TKey, double>(&keys[2], 2));
    pairs.Add(new TPair<TKey, double>(&keys[3], std::numeric_limits<double>::max()));
    // Ascending puts the largest value first, and the largest double sorts like any other number.
    pairs.SortOnValueAscending();
    EXPECT_EQ(keyIds(pairs), (std::vector<int>{3, 0, 2, 1})) << "largest first";
    pairs.SortOnValueDescending();
    EXPECT_EQ(keyIds(pairs), (std::vector<int>{1, 2, 0, 3})) << "smallest first";
}

TEST(ZorvGenericLists, TripletSortsFollowTheirNames)
{
    TKey keys[] = {{0}, {1}, {2}};
    TZorvTripletList<TKey> points(true);
    points.Add(new TTriplet<TKey, double, double>(&keys[0], 3, 0.5));
    points.Add(new TTriplet<TKey, double, double>(&keys[1], 1, -1));
    points.Add(new TTriplet<TKey, double, double>(&keys[2], 2, 1));
    // Ascending really ascends by Value here; Y moves with its entry, so key 1's Y of -1 comes
    // first.
    points.SortOnValueAscending();
    EXPECT_EQ(keyIds(points), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(points[0]->Y, -1);
    points.SortOnValueDescending();
    EXPECT_EQ(keyIds(points), (std::vector<int>{0, 2, 1}));
}

TEST(ZorvGenericLists, ValueSortsPutNaNLastAndStayInBounds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Multiples of 3 up to 198 get NaN, 67 entries, leaving 133 numbers from 0 to 100, so the
    // first NaN must sit at 133 after either sort.
    std::vector<TKey> keys(200);
    TZorvPairList<TKey> pairs(true);
    for (int i = 0; i < 200; ++i) {
        keys[i].id = i;
        pairs.Add(new TPair<TKey, double>(&keys[i], i % 3 == 0 ? nan : double((i * 37) % 101)));
    }
    const auto check = [&](bool aLargestFirst) {
        // Starts at Count so that, if no NaN is found, the order check covers the whole list.
        int firstNaN = pairs.Count();
        for (int i = 0; i < pairs.Count(); ++i)
            if (std::isnan(pairs[i]->Value)) {
                firstNaN = i;
                break;
            }
        for (int i = firstNaN; i < pairs.Count(); ++i)
            EXPECT_TRUE(std::isnan(pairs[i]->Value)) << "NaN after every number";
        for (int i = 1; i < firstNaN; ++i)
            EXPECT_TRUE(aLargestFirst ? pairs[i - 1]->Value >= pairs[i]->Value
                                      : pairs[i - 1]->Value <= pairs[i]->Value);
        EXPECT_EQ(firstNaN, 133);
    };
    pairs.SortOnValueAscending();
    // true, because for pairs Ascending puts the largest first.
    check(true);
    pairs.SortOnValueDescending();
    check(false);
}

TEST(ZorvGenericLists, PairListFreesPairsNotKeys)
{
    TFreeLog log;
    TTracked key(5, log);
    {
        TZorvPairList<TTracked> pairs(true);
        pairs.Add(new TPair<TTracked, double>(&key, 0.5));
    }
    // The key is not freed with the list, so nothing is logged until the scope ends.
    EXPECT_TRUE(log.ids.empty());
}

TEST(ZorvGenericLists, StringListListHoldsStringLists)
{
    TZorvStringListList lists(true);
    lists.Add(new QStringList{QStringLiteral("a"), QStringLiteral("b")});
    lists.Add(new QStringList);
    EXPECT_EQ(lists.Count(), 2);
    EXPECT_EQ(lists[0]->join(u','), QStringLiteral("a,b"));
    // Frees the first QStringList and shifts the empty one to index 0.
    lists.Delete(0);
    EXPECT_TRUE(lists[0]->isEmpty());
}

}  // namespace

/*
 * Tests TNodeLinks against a std::vector model with a seeded random run of adds, removals by item,
 * deletions by place and index lookups. Counts and membership are compared after every step, and
 * the full order every seventh step.
 */
#include "engine/core/DNodeLinks.h"
#include "foundation/ZorvGenericLists.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <vector>

namespace {

struct TItem {
    int id;
};

// Random adds, removals (first occurrence, by item and by place) and reads,
// on lists short and long, against a plain vector.
TEST(TNodeLinksTest, OrderAndPlacesMatchAPlainList)
{
    std::vector<TItem> items(40);
    for (int i = 0; i < 40; ++i)
        items[i].id = i;
    // Span 5 draws from five items and so builds many duplicates, while span 40 draws from all
    // items; the span also seeds the generator, so each run repeats exactly.
    for (const int span : {5, 40}) {
        std::mt19937 random(static_cast<unsigned>(span));
        TNodeLinks<TItem> links;
        std::vector<TItem*> model;
        for (int step = 0; step < 4000; ++step) {
            TItem* item = &items[random() % span];
            switch (random() % 4) {
            case 0:
            case 1:
                links.Add(item);
                model.push_back(item);
                break;
            case 2: {
                const auto at = std::find(model.begin(), model.end(), item);
                // Remove takes only the first occurrence and reports whether the item was present,
                // just like erasing the result of std::find.
                EXPECT_EQ(links.Remove(item), at != model.end());
                if (at != model.end())
                    model.erase(at);
                break;
            }
            default: {
                if (!model.empty() && random() % 2) {
                    const int at = static_cast<int>(random() % model.size());
                    links.Delete(at);
                    model.erase(model.begin() + at);
                }
                const auto at = std::find(model.begin(), model.end(), item);
                // IndexOf must give the place of the first occurrence, or -1 when the item is
                // absent.
                EXPECT_EQ(links.IndexOf(item), at == model.end() ? -1 : static_cast<int>(at - model.begin()));
                break;
            }
            }
            ASSERT_EQ(links.Count(), static_cast<int>(model.size())) << "span " << span << " step " << step;
            EXPECT_EQ(links.Includes(item), std::find(model.begin(), model.end(), item) != model.end());
            if (step % 7 == 0) {
                ASSERT_EQ(std::vector<TItem*>(links.begin(), links.end()), model) << "span " << span << " step " << step;
            }
        }
        // Index Count is one past the end and must throw.
        EXPECT_THROW(links[links.Count()], EArgumentOutOfRangeException);
        links.Clear();
        EXPECT_EQ(links.Count(), 0);
    }
}

}  // namespace

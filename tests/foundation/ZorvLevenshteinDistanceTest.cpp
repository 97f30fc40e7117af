/*
 * Checks TLevenshteinDistance in three parts. LevenshteinDistance counts edits of UTF-16 code
 * units, and a change of case counts as an edit. OrderStringList filters candidates against a
 * target by match ratio and ranks them, and MatchStringLists pairs the items of two lists.
 */
#include "foundation/ZorvLevenshteinDistance.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(TLevenshteinDistance, CountsEditsOfCodeUnits)
{
    const std::tuple<QString, QString, int> cases[] = {
        {"flaw", "lawn", 2}, {"", "abc", 3}, {"abc", "", 3}, {"abc", "ABC", 3}, {"kitten", "sitting", 3},
        {"roadlength", "roadsid", 6}, {"same", "same", 0},
    };
    for (const auto& [a, b, d] : cases)
        EXPECT_EQ(TLevenshteinDistance::LevenshteinDistance(a, b), d) << a.toStdString() << "/" << b.toStdString();
}

TEST(TLevenshteinDistance, OrderStringListRanksQualifyingCandidatesOnce)
{
    TZorvLevenshteinMatchList ordered;
    // With a minimum ratio of 0.5, colours ranks first at 6/7, one edit over its seven units. It
    // comes ahead of color, also one edit away but over six units. COLOURS differs in case, and
    // the empty candidate is left out.
    TLevenshteinDistance::OrderStringList("colour", {"color", "flavour", "colours", "", "COLOURS"}, ordered, 0.5, false);
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].text, "colours");
    EXPECT_DOUBLE_EQ(ordered[0].results.MatchRatio(), 6.0 / 7);
    EXPECT_EQ(ordered[1].text, "color");
    EXPECT_EQ(ordered[1].results.LevenshteinDistance(), 1);

    // The list is refilled, not appended to: a minimum ratio of 1 leaves only the exact match.
    TLevenshteinDistance::OrderStringList("colour", {"colour", "colours"}, ordered, 1, true);
    ASSERT_EQ(ordered.size(), 1u);
    TLevenshteinDistance::OrderStringList("", {"x"}, ordered, 0, true);
    EXPECT_EQ(ordered.size(), 1u) << "an empty target changes nothing";
}

TEST(TLevenshteinDistance, MatchStringListsPairsTheBestPairFirst)
{
    TZorvLevenshteinMatchList matches;
    // abc is paired with abc first, as the best pair. ab then finds no partner and gets an empty
    // text with ratio 0, and the entries follow the order of the first list.
    TLevenshteinDistance::MatchStringLists({"ab", "abc", ""}, {"abc"}, matches, 0, true);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].text, "");
    EXPECT_EQ(matches[0].results.MatchRatio(), 0);
    EXPECT_EQ(matches[1].text, "abc");
    EXPECT_EQ(matches[1].results.MatchRatio(), 1);
    EXPECT_EQ(matches[2].text, "");
}

}  // namespace

/*
 * Checks TDuktapeTextSearch's First, Last and CharStarts against plain byte-by-byte scans.
 * ScanFirst returns the earliest match starting at or after a given place; ScanLast returns the
 * latest match starting at or before one. Either match must end by the text's end. A seeded random
 * test compares both over 40000 texts and patterns. Fixed cases cover empty and over-long patterns
 * and the text's edges. A last test counts the bytes that start a character.
 */
#include "app/duktape/DuktapeTextSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using TBytes = std::basic_string<unsigned char>;

// Duktape's scans, place by place.
const unsigned char* ScanFirst(const unsigned char* aFrom, const unsigned char* aEnd, const TBytes& aPattern)
{
    // p <= aEnd is tested first, so aEnd - p is never negative. The size test keeps memcmp inside
    // the text. An empty pattern matches at aFrom, even when aFrom is aEnd.
    for (const unsigned char* p = aFrom; p <= aEnd && std::size_t(aEnd - p) >= aPattern.size(); ++p)
        if (std::memcmp(p, aPattern.data(), aPattern.size()) == 0)
            return p;
    return nullptr;
}

const unsigned char* ScanLast(const unsigned char* aBegin, const unsigned char* aLatest, const unsigned char* aEnd,
                              const TBytes& aPattern)
{
    // p starts one past aLatest and is decremented in the test, so the places tried run from
    // aLatest down to aBegin. A match may start at aLatest and still run on to aEnd. Example: for
    // "abcabc" with aLatest at index 3 and "bc", index 3 and 2 fail and index 1 matches.
    for (const unsigned char* p = aLatest + 1; p-- > aBegin;)
        if (std::size_t(aEnd - p) >= aPattern.size() && std::memcmp(p, aPattern.data(), aPattern.size()) == 0)
            return p;
    return nullptr;
}

TBytes Random(std::mt19937& aRandom, const TBytes& aAlphabet, std::size_t aMaxSize)
{
    // The length is drawn from 0 to aMaxSize inclusive, so empty texts and patterns occur. The
    // alphabet must not be empty.
    TBytes text(std::uniform_int_distribution<std::size_t>(0, aMaxSize)(aRandom), 0);
    std::uniform_int_distribution<std::size_t> pick(0, aAlphabet.size() - 1);
    for (unsigned char& byte : text)
        byte = aAlphabet[pick(aRandom)];
    return text;
}

// Patterns taken from the text, repeated or not, and unrelated ones, over
// alphabets that make long partial matches and periodic patterns common;
// bytes of every kind, continuation bytes and the NUL included.
TEST(DuktapeTextSearch, FindsWhatTheScansFind)
{
    const TBytes alphabets[] = {
        {'a'}, {'a', 'b'}, {'a', 'b', 'c'}, {0x00, 0x80, 0xC3, 0xA9, 0xED, 0xFF}, {'a', 0xE4, 0xB8, 0xAD},
    };
    // The fixed seed makes a failing round, named in the trace, repeatable.
    std::mt19937 random(29);
    int found = 0;
    for (int round = 0; round < 40000; ++round) {
        const TBytes& alphabet = alphabets[round % std::size(alphabets)];
        const TBytes text = Random(random, alphabet, 48);
        TBytes pattern;
        // Case 0 is a short random pattern. Case 1 is a piece of the text, possibly empty. Case 2
        // repeats a unit to at least 12 bytes and adds up to 2 bytes; an empty unit leaves only
        // that tail. The default, at up to 64 bytes, is often longer than the text and cannot
        // match.
        switch (round % 4) {
        case 0:
            pattern = Random(random, alphabet, 8);
            break;
        case 1:
            if (!text.empty()) {
                const std::size_t at = random() % text.size();
                pattern = text.substr(at, random() % (text.size() - at + 1));
            }
            break;
        case 2:
            for (const TBytes unit = Random(random, alphabet, 3); pattern.size() < 12 && !unit.empty();)
                pattern += unit;
            pattern += Random(random, alphabet, 2);
            break;
        default:
            pattern = Random(random, alphabet, 64);
        }
        const unsigned char* begin = text.data();
        const unsigned char* end = begin + text.size();
        // The starting place ranges over 0 to size inclusive, so searches from the very end are
        // included.
        const unsigned char* at = begin + random() % (text.size() + 1);
        const std::string trace = "round " + std::to_string(round);

        const unsigned char* first = TDuktapeTextSearch::First(at, end, pattern.data(), pattern.size());
        ASSERT_EQ(first, ScanFirst(at, end, pattern)) << trace;
        const unsigned char* last = TDuktapeTextSearch::Last(begin, at, end, pattern.data(), pattern.size());
        ASSERT_EQ(last, ScanLast(begin, at, end, pattern)) << trace;
        found += (first != nullptr) + (last != nullptr);
    }
    // Most rounds find something: the comparison is not only of misses.
    EXPECT_GT(found, 20000);
}

TEST(DuktapeTextSearch, EmptyPatternsAndEdges)
{
    const unsigned char text[] = "abcabc";
    const unsigned char* end = text + 6;
    const auto pattern = [](const char* aText) { return reinterpret_cast<const unsigned char*>(aText); };
    // An empty pattern is found at the starting place for First, and at aLatest for Last.
    EXPECT_EQ(TDuktapeTextSearch::First(text + 2, end, pattern(""), 0), text + 2);
    EXPECT_EQ(TDuktapeTextSearch::First(end, end, pattern(""), 0), end);
    EXPECT_EQ(TDuktapeTextSearch::Last(text, text + 4, end, pattern(""), 0), text + 4);
    EXPECT_EQ(TDuktapeTextSearch::First(text, end, pattern("abcabc"), 6), text);
    // The six-byte pattern does not fit in the five bytes left after text + 1.
    EXPECT_EQ(TDuktapeTextSearch::First(text + 1, end, pattern("abcabc"), 6), nullptr);
    EXPECT_EQ(TDuktapeTextSearch::First(text, end, pattern("abcabca"), 7), nullptr);
    EXPECT_EQ(TDuktapeTextSearch::Last(text, end, end, pattern("bc"), 2), text + 4);
    EXPECT_EQ(TDuktapeTextSearch::Last(text, text + 3, end, pattern("bc"), 2), text + 1);
    // A match may start at aLatest and end exactly at end.
    EXPECT_EQ(TDuktapeTextSearch::Last(text, text + 4, end, pattern("bc"), 2), text + 4);
    EXPECT_EQ(TDuktapeTextSearch::Last(text, text, end, pattern("bc"), 2), nullptr);
    EXPECT_EQ(TDuktapeTextSearch::Last(text, end, end, pattern("abcabcx"), 7), nullptr);
}

TEST(DuktapeTextSearch, CountsTheCharactersThatStart)
{
    // "aé中" and the two halves of a surrogate pair, as Duktape keeps them.
    const unsigned char text[] = {'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80};
    // Bytes 0x80–0xBF continue a character, so 'a', 0xC3, 0xE4 and both 0xED count: 5. From text +
    // 2 to text + 6 lie 0xA9, 0xE4, 0xB8 and 0xAD, of which only 0xE4 starts one.
    EXPECT_EQ(TDuktapeTextSearch::CharStarts(text, text + sizeof text), 5u);
    EXPECT_EQ(TDuktapeTextSearch::CharStarts(text + 2, text + 6), 1u);
    EXPECT_EQ(TDuktapeTextSearch::CharStarts(text, text), 0u);
}

} // namespace

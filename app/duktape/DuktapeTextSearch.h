#pragma once
// The text search of Duktape's string built-ins (indexOf, lastIndexOf,
// includes, and split and replace with a text pattern), in time linear in
// the lengths of the text and the pattern. Duktape's own scans compare the
// whole pattern at every place, which takes time proportional to the product
// of the two lengths (minutes for a pattern of 2^16 characters in a text of
// 2^24) inside one call that no time limit reaches. Each scan is made to
// start at the place found here, so it stops there at once.
//
// Both searches work on the bytes of Duktape's strings and find exactly the
// places its scans find: the byte positions where the pattern's bytes follow.
// They allocate nothing.

#include <cstddef>

class TDuktapeTextSearch {
public:
    // The first place at or after aFrom where aPattern starts and that it
    // ends by aEnd, or nullptr; an empty pattern is found at aFrom.
    static const unsigned char* First(const unsigned char* aFrom, const unsigned char* aEnd,
                                      const unsigned char* aPattern, std::size_t aSize);
    // The last place from aBegin to aLatest (both included) where aPattern
    // starts and that it ends by aEnd, or nullptr; an empty pattern is found
    // at aLatest. aLatest lies from aBegin to aEnd.
    static const unsigned char* Last(const unsigned char* aBegin, const unsigned char* aLatest,
                                     const unsigned char* aEnd, const unsigned char* aPattern, std::size_t aSize);
    // How many characters start in [aFrom, aTo): the bytes that are not
    // UTF-8 continuation bytes, as Duktape's scans count them.
    static std::size_t CharStarts(const unsigned char* aFrom, const unsigned char* aTo);
};

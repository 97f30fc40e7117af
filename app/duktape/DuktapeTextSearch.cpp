#include "DuktapeTextSearch.h"

#include <string.h>

#include <algorithm>
#include <cstddef>

// The Two-Way algorithm of Crochemore and Perrin: the pattern is cut at a
// critical factorisation; each attempt compares the right part forward, then
// the left part backward, and shifts by what the mismatch proves. It reads
// each byte of the text a bounded number of times and needs no table.

namespace {

using TIndex = std::ptrdiff_t;

// A block of bytes read from its front (Step 1), or from its back (Step -1)
// for the last match: byte i is First[i * Step].
struct TBytes {
    const unsigned char* First;
    TIndex Size;
    TIndex Step;
};

TBytes Forward(const unsigned char* aBegin, TIndex aSize)
{
    return {aBegin, aSize, 1};
}

TBytes Backward(const unsigned char* aBegin, TIndex aSize)
{
    return {aBegin + aSize - 1, aSize, -1};
}

// The first index in [aFrom, aTo) of aBytes that holds aByte, or aTo.
TIndex FindByte(const TBytes& aBytes, unsigned char aByte, TIndex aFrom, TIndex aTo)
{
    if (aFrom >= aTo)
        return aTo;
    const std::size_t count = std::size_t(aTo - aFrom);
    if (aBytes.Step > 0) {
        const void* at = memchr(aBytes.First + aFrom, aByte, count);
        return at ? static_cast<const unsigned char*>(at) - aBytes.First : aTo;
    }
    const void* at = memrchr(aBytes.First - (aTo - 1), aByte, count);
    return at ? aBytes.First - static_cast<const unsigned char*>(at) : aTo;
}

// The start of the maximal suffix of aPattern under the byte order (or under
// its reverse), less one, and the period of that suffix.
TIndex MaximalSuffix(const TBytes& aPattern, bool aReverseOrder, TIndex& aPeriod)
{
    const unsigned char* x = aPattern.First;
    const TIndex step = aPattern.Step;
    const TIndex m = aPattern.Size;
    TIndex start = -1;
    TIndex j = 0;
    TIndex k = 1;
    aPeriod = 1;
    while (j + k < m) {
        const unsigned char a = x[(j + k) * step];
        const unsigned char b = x[(start + k) * step];
        if (a == b) {
            if (k != aPeriod) {
                ++k;
            } else {
                j += aPeriod;
                k = 1;
            }
        } else if ((a < b) != aReverseOrder) {
            j += k;
            k = 1;
            aPeriod = j - start;
        } else {
            start = j;
            j = start + 1;
            k = 1;
            aPeriod = 1;
        }
    }
    return start;
}

// The first index of aText where aPattern (not empty, not longer, read in
// the same direction) starts, or -1.
TIndex TwoWay(const TBytes& aText, const TBytes& aPattern)
{
    const unsigned char* y = aText.First;
    const unsigned char* x = aPattern.First;
    const TIndex step = aText.Step;
    const TIndex n = aText.Size;
    const TIndex m = aPattern.Size;
    TIndex period = 0;
    TIndex reversePeriod = 0;
    const TIndex forwardCut = MaximalSuffix(aPattern, false, period);
    const TIndex reverseCut = MaximalSuffix(aPattern, true, reversePeriod);
    // The left part is the pattern's bytes 0 to cut, the right part the rest.
    TIndex cut = forwardCut;
    if (reverseCut >= forwardCut) {
        cut = reverseCut;
        period = reversePeriod;
    }
    bool periodic = true;
    for (TIndex i = 0; i <= cut && periodic; ++i)
        periodic = x[i * step] == x[(i + period) * step];
    if (!periodic)
        period = std::max(cut + 1, m - cut - 1) + 1;

    // Where the first byte of the right part does not match, the attempt
    // would shift by one: skip to where it does.
    const unsigned char rightFirst = x[(cut + 1) * step];
    TIndex memory = -1; // the end of the pattern's prefix known to match (periodic case)
    TIndex j = 0;
    while (j <= n - m) {
        if (memory < 0) {
            j = FindByte(aText, rightFirst, j + cut + 1, n - m + cut + 2) - (cut + 1);
            if (j > n - m)
                break;
        }
        TIndex i = std::max(cut, memory) + 1;
        while (i < m && x[i * step] == y[(i + j) * step])
            ++i;
        if (i < m) {
            j += i - cut;
            memory = -1;
            continue;
        }
        i = cut;
        while (i > memory && x[i * step] == y[(i + j) * step])
            --i;
        if (i <= memory)
            return j;
        j += period;
        if (periodic)
            memory = m - period - 1;
    }
    return -1;
}

} // namespace

const unsigned char* TDuktapeTextSearch::First(const unsigned char* aFrom, const unsigned char* aEnd,
                                               const unsigned char* aPattern, std::size_t aSize)
{
    if (aFrom > aEnd || aSize > std::size_t(aEnd - aFrom))
        return nullptr;
    if (aSize == 0)
        return aFrom;
    const TIndex at = TwoWay(Forward(aFrom, aEnd - aFrom), Forward(aPattern, TIndex(aSize)));
    return at < 0 ? nullptr : aFrom + at;
}

const unsigned char* TDuktapeTextSearch::Last(const unsigned char* aBegin, const unsigned char* aLatest,
                                              const unsigned char* aEnd, const unsigned char* aPattern,
                                              std::size_t aSize)
{
    // The text that holds every candidate: up to aLatest, and the pattern's
    // length beyond it where the string goes on.
    const std::size_t reach = std::min(std::size_t(aLatest - aBegin) + aSize, std::size_t(aEnd - aBegin));
    if (aSize > reach)
        return nullptr;
    if (aSize == 0)
        return aLatest;
    const TIndex at = TwoWay(Backward(aBegin, TIndex(reach)), Backward(aPattern, TIndex(aSize)));
    return at < 0 ? nullptr : aBegin + (TIndex(reach) - at - TIndex(aSize));
}

std::size_t TDuktapeTextSearch::CharStarts(const unsigned char* aFrom, const unsigned char* aTo)
{
    return std::size_t(std::count_if(aFrom, aTo, [](unsigned char aByte) { return (aByte & 0xC0) != 0x80; }));
}

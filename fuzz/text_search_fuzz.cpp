// Scripts from the content search their texts with the script host's text
// search: for any text, pattern and place, it finds exactly what Duktape's
// place-by-place scans find, forward and backward, and counts the same
// characters on the way.

#include "app/duktape/DuktapeTextSearch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const unsigned char* ScanFirst(const unsigned char* aFrom, const unsigned char* aEnd, const unsigned char* aPattern,
                               std::size_t aSize)
{
    for (const unsigned char* p = aFrom; p <= aEnd && std::size_t(aEnd - p) >= aSize; ++p)
        if (std::memcmp(p, aPattern, aSize) == 0)
            return p;
    return nullptr;
}

const unsigned char* ScanLast(const unsigned char* aBegin, const unsigned char* aLatest, const unsigned char* aEnd,
                              const unsigned char* aPattern, std::size_t aSize)
{
    for (const unsigned char* p = aLatest + 1; p-- > aBegin;)
        if (std::size_t(aEnd - p) >= aSize && std::memcmp(p, aPattern, aSize) == 0)
            return p;
    return nullptr;
}

std::size_t ScanChars(const unsigned char* aFrom, const unsigned char* aTo)
{
    std::size_t chars = 0;
    for (const unsigned char* p = aFrom; p < aTo; ++p)
        chars += (*p & 0xC0) != 0x80;
    return chars;
}

} // namespace

// The first two bytes give the pattern's length and the place; the pattern
// comes next, the text after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t patternSize = std::min<std::size_t>(data[0], size - 2);
    const unsigned char* pattern = data + 2;
    const unsigned char* begin = pattern + patternSize;
    const unsigned char* end = data + size;
    const unsigned char* at = begin + data[1] % (end - begin + 1);

    const unsigned char* first = TDuktapeTextSearch::First(at, end, pattern, patternSize);
    const unsigned char* last = TDuktapeTextSearch::Last(begin, at, end, pattern, patternSize);
    if (first != ScanFirst(at, end, pattern, patternSize) || last != ScanLast(begin, at, end, pattern, patternSize))
        std::abort();
    if (first && TDuktapeTextSearch::CharStarts(at, first) != ScanChars(at, first))
        std::abort();
    return 0;
}

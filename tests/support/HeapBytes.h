#pragma once
// The bytes the heap holds for the program now: the sanitizer's count
// under AddressSanitizer (which keeps its own heap), else glibc's. The
// difference across a call tells what the call keeps.

#include <QtGlobal>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// The sanitizer's runtime has it; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
inline qint64 HeapBytesInUse()
{
    return qint64(__sanitizer_get_current_allocated_bytes());
}
#else
#include <malloc.h>
inline qint64 HeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}
#endif

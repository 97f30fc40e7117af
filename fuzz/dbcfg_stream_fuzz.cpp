// A database configuration is read from a runtime-module file, so its stream
// is outside input: any bytes must load or raise a named exception, never
// crash or hang.

#include "fuzz/DbCfgFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    LoadDbCfgOnce(&stream, nullptr);
    return 0;
}

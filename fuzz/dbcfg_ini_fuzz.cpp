// The ini form of a database configuration is outside input: any text must
// load without a crash or a hang; counts cannot make long runs of empty
// objects.

#include "foundation/ZorvTextEncoding.h"
#include "fuzz/DbCfgFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TZorvMemIniFile ini;
    ini.SetAsString(TZorvTextEncoding::DecodeText(QByteArray(reinterpret_cast<const char*>(aData),
                                                             static_cast<qsizetype>(aSize))));
    LoadDbCfgOnce(nullptr, &ini);
    return 0;
}

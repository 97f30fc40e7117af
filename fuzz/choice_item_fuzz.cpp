// Value-item records from outside bytes: every input either loads or raises
// one of the system's exceptions, and a loaded item writes and reloads to the
// same bytes.

#include "engine/core/DChoiceItem.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DSession::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TMemoryStream input(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    try {
        DChoiceItem item(input, nullptr);
        TMemoryStream first;
        item.WriteBin(first);
        first.Rewind();
        DChoiceItem again(first, nullptr);
        TMemoryStream second;
        again.WriteBin(second);
        if (first.Data() != second.Data())
            std::abort();
    } catch (const Exception&) {
    }
    return 0;
}

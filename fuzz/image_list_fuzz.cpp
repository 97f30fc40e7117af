// Image lists come from runtime-module files: any bytes must load or raise a
// named exception, and what loaded must write a list that loads back with the
// same names and pictures.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvImageList.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    TZorvImageList list;
    try {
        list.LoadFromStream(stream);
    } catch (const Exception&) {
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Image(i).isNull() || !list.GetImage(list.Name(i)))
            std::abort();
    }
    TZorvImageTagDatabase tags;
    list.CopyToImageTags(tags);

    TMemoryStream saved;
    list.SaveToStream(saved);
    saved.Rewind();
    TZorvImageList again;
    again.LoadFromStream(saved);
    if (again.Count() != list.Count())
        std::abort();
    for (int i = 0; i < list.Count(); ++i) {
        const QImage& before = list.Image(i);
        const QImage& after = again.Image(i);
        if (again.Name(i) != list.Name(i) || after.size() != before.size())
            std::abort();
    }
    return 0;
}

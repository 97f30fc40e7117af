// Icon blobs come from the content database, which is outside input: any
// bytes must either give a multi-resolution bitmap whose every picture
// decoded, or raise EKvBitmapError; nothing else, and no crash.

#include "app/KvBitmaps.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    try {
        const TMultiResBitmap icon =
            TMultiResBitmap::FromIconBlob(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
        for (const TMultiResBitmapItem& item : icon.Items()) {
            if (item.Bitmap.isNull() || !(item.Scale > 0))
                std::abort();
        }
        if (icon.Count() > 0 && icon.BitmapForScale(1).isNull())
            std::abort();
    } catch (const EKvBitmapError&) {
    }
    return 0;
}

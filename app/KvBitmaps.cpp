/*
 * Reads an icon blob into pictures by display scale, picks one picture for a given scale, and
 * keeps decoded pictures in a cache bounded in bytes. FromIconBlob checks the count and every
 * length against the bytes left, decodes all pictures through one decoder, and turns short reads
 * and image errors into EKvBitmapError.
 */
#include "app/KvBitmaps.h"

#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvStream.h"

#include <cmath>

namespace {

// Bytes of one entry before its picture: the scale and the length.
constexpr qint64 kEntryHeader = 8 + 4;

}  // namespace

QImage TMultiResBitmap::BitmapForScale(double aScale) const
{
    const TMultiResBitmapItem* fitting = nullptr;
    const TMultiResBitmapItem* largest = nullptr;
    for (const TMultiResBitmapItem& item : fItems) {
        // Example: with scales 1, 1.5 and 2, aScale 1.25 picks 1.5, and aScale 3 finds none at or
        // above it and falls back to 2.
        if (item.Scale >= aScale && (!fitting || item.Scale < fitting->Scale))
            fitting = &item;
        if (!largest || item.Scale > largest->Scale)
            largest = &item;
    }
    const TMultiResBitmapItem* best = fitting ? fitting : largest;
    return best ? best->Bitmap : QImage();
}

TMultiResBitmap TMultiResBitmap::FromIconBlob(const QByteArray& aBlob)
{
    TMemoryStream stream(aBlob);
    try {
        const qint32 count = stream.ReadInt();
        // Every entry needs at least kEntryHeader (12) bytes, so with 36 bytes left a count above
        // 3 is refused before any entry is read.
        if (count < 0 || count > stream.BytesLeft() / kEntryHeader)
            throw EKvBitmapError(QStringLiteral("The icon's count of pictures cannot be right"));
        TMultiResBitmap bitmap;
        TZorvImageListDecoder pictures;
        for (qint32 i = 0; i < count; ++i) {
            const double scale = stream.ReadDouble();
            if (!std::isfinite(scale) || scale <= 0)
                throw EKvBitmapError(QStringLiteral("The icon holds a picture for no display scale"));
            const qint32 length = stream.ReadInt();
            if (length < 0 || length > stream.BytesLeft())
                throw EKvBitmapError(QStringLiteral("The icon's picture is longer than the icon"));
            bitmap.Add(scale, pictures.Decode(stream.ReadTBytes(length)));
        }
        return bitmap;
    } catch (const EReadError&) {
        throw EKvBitmapError(QStringLiteral("The icon ends early"));
    } catch (const EZorvImageError& e) {
        throw EKvBitmapError(e.Message());
    }
}

QImage TBitmapCache::Find(const QString& anId, const QSize& aBox) const
{
    const QImage* bitmap = fBitmaps.object({anId, aBox});
    return bitmap ? *bitmap : QImage();
}

void TBitmapCache::Insert(const QString& anId, const QSize& aBox, const QImage& aBitmap)
{
    // The cost is the picture's size in bytes, so the cache's bound counts bytes; QCache keeps
    // nothing that costs more than its bound.
    fBitmaps.insert({anId, aBox}, new QImage(aBitmap), aBitmap.sizeInBytes());
}

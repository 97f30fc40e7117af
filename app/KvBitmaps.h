#pragma once
// The content's pictures as the application holds them. A multi-resolution
// bitmap is a list of pictures, each made for one display scale (1, 1.5, 2);
// an icon of the content is stored as one blob of them:
//   count (int32), then count times: scale (double), length (int32), bytes
// of one picture file, all little-endian. The blob is outside input: counts
// and lengths are checked against the bytes left before anything is read,
// its pictures are decoded within the pixels of one list of images
// (foundation/ZorvImageUtils), and a bad blob raises EKvBitmapError.
//
// Pictures are QImages, implicitly shared: the caches hold them and hand out
// copies that cost nothing.

#include "foundation/ZorvExceptions.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

class EKvBitmapError : public Exception {
public:
    using Exception::Exception;
};

struct TMultiResBitmapItem {
    double Scale = 1;
    QImage Bitmap;
};

class TMultiResBitmap {
public:
    void Add(double aScale, const QImage& aBitmap) { fItems.append({aScale, aBitmap}); }
    const QList<TMultiResBitmapItem>& Items() const { return fItems; }
    int Count() const { return static_cast<int>(fItems.size()); }
    // The picture made for the smallest scale at or above aScale, else the
    // largest there is; a null image when there is none.
    QImage BitmapForScale(double aScale) const;

    static TMultiResBitmap FromIconBlob(const QByteArray& aBlob);

private:
    QList<TMultiResBitmapItem> fItems;
};

using TMultiResBitmapCache = QHash<QString, TMultiResBitmap>;
using TBitmapCache = QHash<QString, QImage>;
using TBitmapList = QList<QImage>;

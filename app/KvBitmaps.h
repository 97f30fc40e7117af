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
// copies that cost nothing. What the caches and the lists of pictures hold
// is bound in bytes, whatever the number of pictures the content has.

#include "foundation/ZorvExceptions.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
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
using TBitmapList = QList<QImage>;

// The decoded pictures one cache keeps, and one list of pictures holds.
constexpr qint64 kMaxCachedBitmapBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxBitmapListBytes = 64 * 1024 * 1024;

// Decoded pictures of one table of the content, by id and the box each was
// decoded to fit. Past kMaxCachedBitmapBytes the least recently used go
// first; a picture larger than that is not kept.
class TBitmapCache {
public:
    // A null image when the picture is not kept.
    QImage Find(const QString& anId, const QSize& aBox) const;
    void Insert(const QString& anId, const QSize& aBox, const QImage& aBitmap);
    void Clear() { fBitmaps.clear(); }

private:
    struct TKey {
        QString Id;
        QSize Box;
        friend bool operator==(const TKey&, const TKey&) = default;
        friend size_t qHash(const TKey& aKey, size_t aSeed) { return qHashMulti(aSeed, aKey.Id, aKey.Box.width(), aKey.Box.height()); }
    };

    QCache<TKey, QImage> fBitmaps{kMaxCachedBitmapBytes};
};

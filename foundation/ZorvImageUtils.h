#pragma once
// Bitmaps (QImage) to and from PNG, files and streams.
//
// Decoding takes the raster encodings PNG, BMP, JPEG, GIF and ICO, recognised
// from the bytes, of at most kMaxImageFileBytes and kMaxImagePixels (and a
// JPEG of at most kMaxJpegScans); the size, and the scans, are read from the
// bytes and refused before anything is decoded.
// Anything else, or a damaged image, raises EZorvImageError. A null QImage
// is the empty bitmap: it has no PNG form.

#include "foundation/ZorvExceptions.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class TStream;

class EZorvImageError : public Exception {
public:
    using Exception::Exception;
};

// An image past one of the bounds below; a reader may refuse the whole of
// what holds it, where it leaves a damaged image out.
class EZorvImageTooLarge : public EZorvImageError {
public:
    using EZorvImageError::EZorvImageError;
};

constexpr qint64 kMaxImageFileBytes = 64 * 1024 * 1024;
// A PNG of one colour packs a thousand pixels into a byte, so the bytes of
// a picture do not bound what it decodes to. 4096 x 4096 is more than a 5K
// screen shows and than any icon or page picture needs; it decodes to
// 64 MiB (128 MiB at 16 bits a channel, Qt's own limit for one picture).
constexpr qint64 kMaxImagePixels = 4096 * 4096;
// The pictures of one list (an image list, the resolutions of an icon)
// together: a list holds many small pictures, or two at the largest.
constexpr qint64 kMaxImageListPixels = 2 * kMaxImagePixels;
// The decoder of a progressive JPEG passes over the whole picture at each
// scan, whatever the scan holds. Encoders write 6 to 18 scans.
constexpr qint64 kMaxJpegScans = 64;

// Raises EZorvImageError for the empty bitmap.
QByteArray ZorvEncodePNG(const QImage& aBitmap);
void SavePNGToStream(TStream& aStream, const QImage& aBitmap);

QImage ZorvDecodeBitmap(const QByteArray& aBytes);
// The picture no larger than aBox, its proportions kept: what a view shows,
// without keeping more pixels than it shows.
QImage ZorvDecodeBitmapToFit(const QByteArray& aBytes, const QSize& aBox);

// Decodes the pictures of one list, each as ZorvDecodeBitmap does, and
// refuses the picture that would take the list past kMaxImageListPixels.
class TZorvImageListDecoder {
public:
    QImage Decode(const QByteArray& aBytes);

private:
    qint64 fPixelsLeft = kMaxImageListPixels;
};
// Raises EFOpenError when the file cannot be opened.
QImage ZorvGetBitmap(const QString& fn);
// Decodes the bytes from the stream's position to its end.
QImage ZorvGetBitmapFromStream(TStream& aStream);

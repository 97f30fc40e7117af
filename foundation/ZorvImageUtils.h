#pragma once
// Bitmaps (QImage) to and from PNG, files and streams.
//
// Decoding takes the raster encodings PNG, BMP, JPEG, GIF and ICO, recognised
// from the bytes, of at most kMaxImageFileBytes; anything else, a damaged
// image, or one whose pixels would exceed Qt's allocation limit raises
// EZorvImageError. A null QImage is the empty bitmap: it has no PNG form.

#include "foundation/ZorvExceptions.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class TStream;

class EZorvImageError : public Exception {
public:
    using Exception::Exception;
};

constexpr qint64 kMaxImageFileBytes = 64 * 1024 * 1024;

// Raises EZorvImageError for the empty bitmap.
QByteArray ZorvEncodePNG(const QImage& aBitmap);
void SavePNGToStream(TStream& aStream, const QImage& aBitmap);

QImage ZorvDecodeBitmap(const QByteArray& aBytes);
// Raises EFOpenError when the file cannot be opened.
QImage ZorvGetBitmap(const QString& fn);
// Decodes the bytes from the stream's position to its end.
QImage ZorvGetBitmapFromStream(TStream& aStream);

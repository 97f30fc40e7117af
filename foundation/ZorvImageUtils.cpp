#include "foundation/ZorvImageUtils.h"

#include "foundation/ZorvStream.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>

namespace {

// The bitmap encodings of the system's files; vector formats and exotic
// codecs stay out of reach of outside bytes.
bool isBitmapEncoding(const QByteArray& aFormat)
{
    static const QByteArray known[] = {"png", "bmp", "jpeg", "gif", "ico"};
    return std::find(std::begin(known), std::end(known), aFormat) != std::end(known);
}

[[noreturn]] void raiseTooLarge()
{
    throw EZorvImageError(QStringLiteral("The image is larger than %1 bytes.").arg(kMaxImageFileBytes));
}

// Up to kMaxImageFileBytes from the stream's position to its end.
QByteArray readRest(TStream& aStream)
{
    const qint64 left = aStream.BytesLeft();
    if (left > kMaxImageFileBytes)
        raiseTooLarge();
    if (left >= 0)
        return aStream.ReadTBytes(static_cast<qint32>(left));
    QByteArray bytes;
    char chunk[65536];
    for (qint64 got; (got = aStream.Read(chunk, sizeof chunk)) > 0;) {
        if (bytes.size() + got > kMaxImageFileBytes)
            raiseTooLarge();
        bytes.append(chunk, got);
    }
    return bytes;
}

}  // namespace

QByteArray ZorvEncodePNG(const QImage& aBitmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (aBitmap.isNull() || !aBitmap.save(&buffer, "PNG"))
        throw EZorvImageError(QStringLiteral("The image cannot be saved as PNG."));
    return bytes;
}

void SavePNGToStream(TStream& aStream, const QImage& aBitmap)
{
    const QByteArray bytes = ZorvEncodePNG(aBitmap);
    aStream.WriteBuffer(bytes.constData(), bytes.size());
}

QImage ZorvDecodeBitmap(const QByteArray& aBytes)
{
    if (aBytes.size() > kMaxImageFileBytes)
        raiseTooLarge();
    QBuffer buffer;
    buffer.setData(aBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!isBitmapEncoding(reader.format()))
        throw EZorvImageError(QStringLiteral("The bytes are not an image in a known encoding."));
    const QImage image = reader.read();
    if (image.isNull())
        throw EZorvImageError(QStringLiteral("The image cannot be read: %1").arg(reader.errorString()));
    return image;
}

QImage ZorvGetBitmap(const QString& fn)
{
    TFileStream file(fn, TFileStream::TFileMode::fmOpenRead);
    return ZorvGetBitmapFromStream(file);
}

QImage ZorvGetBitmapFromStream(TStream& aStream)
{
    return ZorvDecodeBitmap(readRest(aStream));
}

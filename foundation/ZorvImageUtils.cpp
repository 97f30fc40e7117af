#include "foundation/ZorvImageUtils.h"

#include "foundation/ZorvImageHeaders.h"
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
    throw EZorvImageTooLarge(QStringLiteral("The image is larger than %1 bytes.").arg(kMaxImageFileBytes));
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

qint64 pixelsOf(const QSize& aSize)
{
    return qint64(aSize.width()) * aSize.height();
}

// The bytes of one picture in a bitmap encoding, whose header gave a size
// within kMaxImagePixels, and, for a JPEG, scans within kMaxJpegScans:
// nothing is decoded before that is known.
class TBitmapReader {
public:
    explicit TBitmapReader(const QByteArray& aBytes);
    QSize Size() const { return fSize; }
    // An icon may hold a PNG larger than its own header says: Qt's
    // allocation limit bounds that one decode, and the image is refused.
    QImage Read();
    // The picture no larger than aBox, its proportions kept. A codec that
    // decodes at that size does so; the others decode it whole first.
    QImage ReadToFit(const QSize& aBox);

private:
    [[noreturn]] void RaiseUnreadable() const
    {
        throw EZorvImageError(QStringLiteral("The image cannot be read: %1").arg(fReader.errorString()));
    }

    QBuffer fBuffer;
    QImageReader fReader;
    QSize fSize;
};

TBitmapReader::TBitmapReader(const QByteArray& aBytes)
{
    if (aBytes.size() > kMaxImageFileBytes)
        raiseTooLarge();
    fBuffer.setData(aBytes);
    fBuffer.open(QIODevice::ReadOnly);
    fReader.setDevice(&fBuffer);
    const QByteArray format = fReader.format();
    if (!isBitmapEncoding(format))
        throw EZorvImageError(QStringLiteral("The bytes are not an image in a known encoding."));
    const std::optional<QSize> screen = format == "gif" ? ZorvGifDecodedSize(aBytes) : std::nullopt;
    fSize = screen.value_or(fReader.size());
    if (!fSize.isValid())
        RaiseUnreadable();
    if (pixelsOf(fSize) > kMaxImagePixels)
        throw EZorvImageTooLarge(QStringLiteral("The image is %1 x %2 pixels, more than the %3 pixels an image may have.")
                                  .arg(fSize.width())
                                  .arg(fSize.height())
                                  .arg(kMaxImagePixels));
    if (format != "jpeg")
        return;
    if (const qint64 scans = ZorvJpegScanCount(aBytes); scans > kMaxJpegScans)
        throw EZorvImageTooLarge(
            QStringLiteral("The image has %1 scans, more than the %2 scans a JPEG image may have.").arg(scans).arg(kMaxJpegScans));
}

QImage TBitmapReader::Read()
{
    const QImage image = fReader.read();
    if (image.isNull())
        RaiseUnreadable();
    if (pixelsOf(image.size()) > pixelsOf(fSize))
        throw EZorvImageTooLarge(QStringLiteral("The image holds more pixels than its header gives."));
    return image;
}

QImage TBitmapReader::ReadToFit(const QSize& aBox)
{
    if (fSize.width() <= aBox.width() && fSize.height() <= aBox.height())
        return Read();
    const QSize shown = fSize.scaled(aBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (!fReader.supportsOption(QImageIOHandler::ScaledSize))
        return Read().scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fReader.setScaledSize(shown);
    const QImage image = fReader.read();
    if (image.isNull())
        RaiseUnreadable();
    return image;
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
    return TBitmapReader(aBytes).Read();
}

QImage ZorvDecodeBitmapToFit(const QByteArray& aBytes, const QSize& aBox)
{
    return TBitmapReader(aBytes).ReadToFit(aBox);
}

QImage TZorvImageListDecoder::Decode(const QByteArray& aBytes)
{
    TBitmapReader reader(aBytes);
    const qint64 pixels = pixelsOf(reader.Size());
    if (pixels > fPixelsLeft)
        throw EZorvImageTooLarge(
            QStringLiteral("The images together are more than the %1 pixels one list of images may have.")
                .arg(kMaxImageListPixels));
    QImage image = reader.Read();
    fPixelsLeft -= pixels;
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

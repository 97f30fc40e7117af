#pragma once
// PNG files for tests that hand pictures to readers and views: of one colour;
// of one bit a pixel, many pixels in little memory, for the bounds of
// pictures; and one whose header claims a size its data does not hold.
// Header-only: Qt Gui is linked by the test suites that use it, not by the
// support library.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>
#include <zlib.h>

inline QByteArray PngBytesOf(const QImage& anImage)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    anImage.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray PngBytes(int aWidth, int aHeight, const QColor& aColour = Qt::darkGreen)
{
    QImage image(aWidth, aHeight, QImage::Format_ARGB32);
    image.fill(aColour);
    return PngBytesOf(image);
}

// Decodes to a QImage of one bit a pixel: 4096 x 4096 takes 2 MB.
inline QByteArray MonoPngBytes(int aWidth, int aHeight)
{
    QImage image(aWidth, aHeight, QImage::Format_Mono);
    image.fill(0);
    return PngBytesOf(image);
}

// A PNG whose header claims aWidth x aHeight pixels and whose data holds
// one pixel.
inline QByteArray PngHeaderBytes(quint32 aWidth, quint32 aHeight)
{
    QByteArray png = PngBytes(1, 1);
    // IHDR: length (8), type (12), width (16), height (20), five bytes, CRC (29).
    qToBigEndian(aWidth, png.data() + 16);
    qToBigEndian(aHeight, png.data() + 20);
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)), png.data() + 29);
    return png;
}

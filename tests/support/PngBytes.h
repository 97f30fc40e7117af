#pragma once
// A PNG file of one colour, for tests that hand pictures to readers and
// views. Header-only: Qt Gui is linked by the test suites that use it, not
// by the support library.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

inline QByteArray PngBytes(int aWidth, int aHeight, const QColor& aColour = Qt::darkGreen)
{
    QImage image(aWidth, aHeight, QImage::Format_ARGB32);
    image.fill(aColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

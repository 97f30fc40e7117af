#pragma once
// Small pictures for the image tests, and what Python's own readers
// (tests/oracles/images.py, tag_streams.py) make of the bytes we write.

#include "tests/support/Oracle.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Every pixel different; transparent towards the right unless opaque.
inline QImage SamplePicture(int aWidth = 3, int aHeight = 2, bool aOpaque = false)
{
    QImage image(aWidth, aHeight, QImage::Format_ARGB32);
    for (int y = 0; y < aHeight; ++y) {
        for (int x = 0; x < aWidth; ++x)
            image.setPixel(x, y, qRgba(40 * x + 10, 60 * y + 20, 7 * (x + y) + 30, aOpaque ? 255 : 255 - 50 * x));
    }
    return image;
}

// {"width", "height", "rgba"} as images.py prints them.
inline QJsonObject PixelsOf(const QImage& aImage)
{
    const QImage rgba = aImage.convertToFormat(QImage::Format_RGBA8888);
    QByteArray bytes;
    for (int y = 0; y < rgba.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    return {{QStringLiteral("width"), rgba.width()},
            {QStringLiteral("height"), rgba.height()},
            {QStringLiteral("rgba"), QString::fromLatin1(bytes.toHex())}};
}

inline QJsonObject RunJsonOracle(const QString& aScript, const QStringList& aArguments, const QByteArray& aInput)
{
    const TOracleResult result = RunOracle(aScript, aArguments, aInput);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    return QJsonDocument::fromJson(result.output.toUtf8()).object();
}

// The pixels of PNG bytes as Python's PNG reader decodes them.
inline QJsonObject PythonPixels(const QByteArray& aPng)
{
    return RunJsonOracle(QStringLiteral("images.py"), {QStringLiteral("pixels")}, aPng);
}

// A 24-bit BMP file of an opaque picture, zlib-compressed by Python: the
// stored bytes of a legacy image entry.
inline QByteArray PythonLegacyBmp(const QImage& aOpaquePicture)
{
    const QByteArray json = QJsonDocument(PixelsOf(aOpaquePicture)).toJson(QJsonDocument::Compact);
    const TOracleResult result = RunOracle(QStringLiteral("images.py"), {QStringLiteral("legacy-bmp")}, json);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    return QByteArray::fromHex(result.output.trimmed().toLatin1());
}

// A tag-database stream, export file or image list as tag_streams.py reads it.
inline QJsonObject PythonTagStream(const char* aKind, const QByteArray& aBytes)
{
    return RunJsonOracle(QStringLiteral("tag_streams.py"), {QString::fromLatin1(aKind)}, aBytes);
}

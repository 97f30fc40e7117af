#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvStream.h"
#include "tests/foundation/ImageSamples.h"
#include "tests/support/PngBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage& aImage, const char* aFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(aImage.save(&buffer, aFormat)) << aFormat;
    return bytes;
}

// An icon file whose one entry, said to be 16 x 16 pixels, is aPng.
QByteArray iconHolding(const QByteArray& aPng)
{
    QByteArray icon(6 + 16, '\0');
    qToLittleEndian<quint16>(1, icon.data() + 2);   // an icon
    qToLittleEndian<quint16>(1, icon.data() + 4);   // of one entry:
    icon[6] = icon[7] = 16;                          // width, height,
    qToLittleEndian<quint16>(1, icon.data() + 10);  // planes,
    qToLittleEndian<quint16>(32, icon.data() + 12); // bits a pixel,
    qToLittleEndian<quint32>(aPng.size(), icon.data() + 14);
    qToLittleEndian<quint32>(icon.size(), icon.data() + 18);
    return icon + aPng;
}

TEST(ZorvImageUtils, PngWrittenIsWhatPythonDecodes)
{
    const QImage picture = SamplePicture(7, 5);
    TMemoryStream stream;
    stream.WriteInt(9);
    SavePNGToStream(stream, picture);
    EXPECT_EQ(PythonPixels(stream.Data().mid(4)), PixelsOf(picture));
    EXPECT_THROW(SavePNGToStream(stream, QImage()), EZorvImageError);
}

TEST(ZorvImageUtils, BitmapEncodingsDecodeFromFilesAndFromTheStreamPosition)
{
    const QImage picture = SamplePicture(6, 4, true);
    TTempDir dir;
    for (const char* format : {"png", "bmp", "jpeg", "ico"}) {
        const QByteArray bytes = encoded(picture, format);
        QFile file(dir.File(QStringLiteral("picture")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QImage fromFile = ZorvGetBitmap(file.fileName());
        EXPECT_EQ(fromFile.size(), picture.size()) << format;
        if (QByteArray("jpeg") != format) {
            EXPECT_EQ(PixelsOf(fromFile), PixelsOf(picture)) << format;
        }

        TMemoryStream stream(QByteArray("skip") + bytes);
        stream.SetPosition(4);
        EXPECT_EQ(ZorvGetBitmapFromStream(stream).size(), picture.size()) << format;
    }
}

TEST(ZorvImageUtils, WhatIsNoBitmapRaises)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"text", QByteArray("hello")},
        {"empty", QByteArray()},
        {"svg", QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)")},
        {"cut png", encoded(SamplePicture(), "png").left(40)},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.bytes);
        EXPECT_THROW(ZorvGetBitmapFromStream(stream), EZorvImageError) << c.what;
    }
    EXPECT_THROW(ZorvGetBitmap(QStringLiteral("/nonexistent/picture.png")), EFOpenError);
}

TEST(ZorvImageUtils, AnImageOfMorePixelsThanTheBoundIsRefusedFromItsHeader)
{
    EXPECT_EQ(ZorvDecodeBitmap(MonoPngBytes(4096, 4096)).size(), QSize(4096, 4096));
    EXPECT_EQ(ZorvDecodeBitmap(iconHolding(PngBytes(16, 16))).size(), QSize(16, 16));
    const QString pastTheBound = QStringLiteral("The image is %1 pixels, more than the 16777216 pixels an image may have.");
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"a row more", MonoPngBytes(4096, 4097), pastTheBound.arg(QStringLiteral("4096 x 4097"))},
        {"a header of 5792 x 5792 over one pixel", PngHeaderBytes(5792, 5792), pastTheBound.arg(QStringLiteral("5792 x 5792"))},
        {"an icon's PNG larger than the icon says", iconHolding(PngBytes(64, 64)),
         QStringLiteral("The image holds more pixels than its header gives.")},
    };
    for (const auto& c : cases) {
        try {
            ZorvDecodeBitmap(c.bytes);
            ADD_FAILURE() << c.what << " decoded";
        } catch (const EZorvImageError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
}

}  // namespace

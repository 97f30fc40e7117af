#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvStream.h"
#include "tests/foundation/ImageSamples.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QFile>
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

}  // namespace

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvStream.h"
#include "tests/foundation/ImageSamples.h"
#include "tests/support/PictureBytes.h"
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

// The decoder of a progressive JPEG passes over every block of the picture
// at each scan, however few bytes the scan has: the scans are counted
// before anything is decoded.
TEST(ZorvImageUtils, AJpegOfMoreScansThanTheBoundIsRefusedBeforeDecoding)
{
    const QSize size(16, 16);
    const QByteArray atTheBound = ProgressiveJpegBytes(size, 1, kMaxJpegScans);
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;  // empty: it decodes
    } cases[] = {
        {"a few scans of three colours", ProgressiveJpegBytes(size, 3, 10), {}},
        {"at the bound", atTheBound, {}},
        {"more after its end", atTheBound + atTheBound, {}},
        {"a scan more", ProgressiveJpegBytes(size, 1, kMaxJpegScans + 1),
         QStringLiteral("The image has 65 scans, more than the 64 scans a JPEG image may have.")},
        {"ten thousand scans", ProgressiveJpegBytes(size, 4, 10000),
         QStringLiteral("The image has 10000 scans, more than the 64 scans a JPEG image may have.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            EXPECT_EQ(ZorvDecodeBitmap(c.bytes).size(), size);
            EXPECT_TRUE(c.message.isEmpty());
        } catch (const EZorvImageTooLarge& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Qt decodes a GIF to the size of its logical screen, whatever its first
// frame's size, which is all Qt reports of it; a screen of no width or
// height takes the first frame's extent.
TEST(ZorvImageUtils, AGifIsBoundByItsScreen)
{
    const QString pastTheBound = QStringLiteral("The image is %1 pixels, more than the 16777216 pixels an image may have.");
    const QRect frame(0, 0, 16, 16);
    const struct {
        QSize screen;
        QRect frame;
        QSize decoded;
        QString message;  // empty: it decodes to `decoded`
    } cases[] = {
        {QSize(16, 16), frame, QSize(16, 16), {}},
        {QSize(4096, 4096), frame, QSize(4096, 4096), {}},
        {QSize(8, 4), frame, QSize(8, 4), {}},
        {QSize(5792, 5792), frame, {}, pastTheBound.arg(QStringLiteral("5792 x 5792"))},
        {QSize(65535, 1), frame, QSize(65535, 1), {}},
        {QSize(0, 4096), frame, QSize(16, 4096), {}},
        {QSize(0, 64), QRect(100, 0, 16, 16), QSize(116, 64), {}},
        {QSize(0, 0), QRect(4000, 4000, 16, 16), QSize(4016, 4016), {}},
        {QSize(0, 0), QRect(4090, 4090, 16, 16), {}, pastTheBound.arg(QStringLiteral("4106 x 4106"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("screen %1 x %2").arg(c.screen.width()).arg(c.screen.height()).toStdString());
        try {
            EXPECT_EQ(ZorvDecodeBitmap(GifBytes(c.screen, c.frame)).size(), c.decoded);
            EXPECT_TRUE(c.message.isEmpty());
        } catch (const EZorvImageError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// A view keeps only the pixels it shows: a picture decodes to fit the box
// it is shown in, its proportions kept, and a smaller one keeps its size.
TEST(ZorvImageUtils, PicturesDecodeToFitTheBoxTheyAreShownIn)
{
    const QImage wide = SamplePicture(400, 200, true);
    const QSize box(96, 64);
    const struct {
        const char* what;
        QByteArray bytes;
        QSize fitted;
    } cases[] = {
        {"png", encoded(wide, "png"), QSize(96, 48)},
        {"bmp", encoded(wide, "bmp"), QSize(96, 48)},
        {"jpeg", encoded(wide, "jpeg"), QSize(96, 48)},
        {"ico", encoded(SamplePicture(200, 100, true), "ico"), QSize(96, 48)},
        {"a progressive jpeg of four inks", ProgressiveJpegBytes(QSize(200, 400), 4, 18), QSize(32, 64)},
        {"a gif, by its screen", GifBytes(QSize(300, 150), QRect(0, 0, 16, 16)), QSize(96, 48)},
        {"smaller than the box", encoded(SamplePicture(40, 20), "png"), QSize(40, 20)},
        {"a line", PngBytes(4000, 1), QSize(96, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZorvDecodeBitmapToFit(c.bytes, box).size(), c.fitted) << c.what;
    EXPECT_THROW(ZorvDecodeBitmapToFit(iconHolding(PngBytes(64, 64)), QSize(8, 8)), EZorvImageTooLarge)
        << "an icon's PNG larger than the icon says";
    EXPECT_THROW(ZorvDecodeBitmapToFit(ProgressiveJpegBytes(QSize(16, 16), 1, kMaxJpegScans + 1), box),
                 EZorvImageTooLarge);
}

}  // namespace

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvImageList.h"
#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "tests/foundation/ImageSamples.h"
#include "tests/support/PngBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

QString pictureFile(const TTempDir& aDir, const QString& aName, const QImage& aPicture)
{
    const QString fn = aDir.File(aName);
    EXPECT_TRUE(aPicture.save(fn, "PNG"));
    return fn;
}

QStringList namesOf(const TZorvImageList& aList)
{
    QStringList names;
    for (int i = 0; i < aList.Count(); ++i)
        names.append(aList.Name(i));
    return names;
}

QByteArray saved(const TZorvImageList& aList)
{
    TMemoryStream stream;
    aList.SaveToStream(stream);
    return stream.Data();
}

void load(TZorvImageList& aList, const QByteArray& aBytes)
{
    TMemoryStream stream(aBytes);
    aList.LoadFromStream(stream);
}

// Entries {name, bytes} as an image list record.
QByteArray record(const QList<std::pair<QString, QByteArray>>& aEntries)
{
    TMemoryStream stream;
    stream.WriteInt(aEntries.size());
    for (const auto& [name, bytes] : aEntries) {
        stream.WriteString(name);
        stream.WriteInt(bytes.size());
        stream.WriteBuffer(bytes.constData(), bytes.size());
    }
    return stream.Data();
}

TEST(ZorvImageList, ASavedListReadsBackWithItsNamesOrderAndPictures)
{
    TTempDir dir;
    const QImage logo = SamplePicture(3, 2);
    const QImage icon = SamplePicture(2, 4, true);
    TZorvImageList list;
    list.AddImage(QStringLiteral("Logo"), pictureFile(dir, QStringLiteral("logo.png"), logo));
    list.AddImage(QStringLiteral("icon"), pictureFile(dir, QStringLiteral("icon.png"), icon));

    const QByteArray bytes = saved(list);
    const QJsonArray images = PythonTagStream("image-list", bytes)[u"images"].toArray();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0][u"name"].toString(), QStringLiteral("Logo"));
    EXPECT_EQ(images[0][u"pixels"].toObject(), PixelsOf(logo));
    EXPECT_EQ(images[1][u"name"].toString(), QStringLiteral("icon"));
    EXPECT_EQ(images[1][u"pixels"].toObject(), PixelsOf(icon));

    TZorvImageList again;
    load(again, bytes);
    EXPECT_EQ(namesOf(again), (QStringList{"Logo", "icon"}));
    EXPECT_EQ(PixelsOf(again.Image(0)), PixelsOf(logo));
    EXPECT_EQ(PixelsOf(again.Image(1)), PixelsOf(icon));
}

TEST(ZorvImageList, LookupsIgnoreCaseAndTakeTheFirstOfDuplicates)
{
    const QImage first = SamplePicture(1, 1);
    const QImage second = SamplePicture(2, 2);
    TZorvImageList list;
    load(list, record({{QStringLiteral("LOGO"), ZorvEncodePNG(first)}, {QStringLiteral("logo"), ZorvEncodePNG(second)}}));
    load(list, record({}));
    EXPECT_EQ(namesOf(list), (QStringList{"LOGO", "logo"}));
    ASSERT_NE(list.GetImage(QStringLiteral("Logo")), nullptr);
    EXPECT_EQ(list.GetImage(QStringLiteral("Logo"))->size(), first.size());
    EXPECT_EQ(list.GetImage(QStringLiteral("other")), nullptr);
}

TEST(ZorvImageList, AddingUnderAnExistingNameMovesItToTheEndOnlyOnceThePictureLoaded)
{
    TTempDir dir;
    const QImage newer = SamplePicture(4, 1);
    TZorvImageList list;
    list.AddImage(QStringLiteral("a"), pictureFile(dir, QStringLiteral("a.png"), SamplePicture(1, 1)));
    list.AddImage(QStringLiteral("b"), pictureFile(dir, QStringLiteral("b.png"), SamplePicture(1, 2)));
    EXPECT_THROW(list.AddImage(QStringLiteral("A"), dir.File(QStringLiteral("missing.png"))), EFOpenError);
    EXPECT_EQ(namesOf(list), (QStringList{"a", "b"}));
    list.AddImage(QStringLiteral("A"), pictureFile(dir, QStringLiteral("new.png"), newer));
    EXPECT_EQ(namesOf(list), (QStringList{"b", "A"}));
    EXPECT_EQ(PixelsOf(*list.GetImage(QStringLiteral("a"))), PixelsOf(newer));
}

TEST(ZorvImageList, BadStreamsRaiseAndKeepTheEntriesReadBefore)
{
    const QByteArray good = ZorvEncodePNG(SamplePicture());
    QByteArray countTooLarge = record({{QStringLiteral("x"), good}});
    countTooLarge[0] = 100;
    const struct {
        const char* what;
        QByteArray bytes;
        bool readError;
        QStringList kept;
    } cases[] = {
        {"picture that does not decode", record({{QStringLiteral("ok"), good}, {QStringLiteral("bad"), "junk"}}), false, {"old", "ok"}},
        {"count beyond the bytes", countTooLarge, true, {"old"}},
        {"negative count", record({}).replace(0, 4, "\xff\xff\xff\xff"), true, {"old"}},
        {"byte count beyond the bytes", record({{QStringLiteral("ok"), good}}).chopped(1), true, {"old"}},
    };
    for (const auto& c : cases) {
        TZorvImageList list;
        load(list, record({{QStringLiteral("old"), good}}));
        try {
            load(list, c.bytes);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const EReadError&) {
            EXPECT_TRUE(c.readError) << c.what;
        } catch (const EZorvImageError&) {
            EXPECT_FALSE(c.readError) << c.what;
        }
        EXPECT_EQ(namesOf(list), c.kept) << c.what;
    }
}

TEST(ZorvImageList, EveryPictureBecomesTheDefaultImageTagOfItsName)
{
    const QImage a = SamplePicture(2, 1);
    const QImage b = SamplePicture(1, 3);
    TZorvImageList list;
    load(list, record({{QStringLiteral("a"), ZorvEncodePNG(a)}, {QStringLiteral("b"), ZorvEncodePNG(b)}}));
    TZorvImageTagDatabase tags;
    list.CopyToImageTags(tags);
    EXPECT_EQ(tags.Status(), QStringLiteral("{2}"));
    EXPECT_EQ(PixelsOf(tags.TagBitmap(QStringLiteral("a"), QString())), PixelsOf(a));
    EXPECT_EQ(PixelsOf(tags.TagBitmap(QStringLiteral("B"), QStringLiteral("fr"))), PixelsOf(b));
    EXPECT_EQ(tags.TagHint(QStringLiteral("a"), QString()), QString());
}

TEST(ZorvImageList, PicturesPastTheBoundsAreRefusedBeforeTheyAreDecoded)
{
    const QByteArray good = ZorvEncodePNG(SamplePicture());
    const QByteArray largest = MonoPngBytes(4096, 4096);
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList kept;
        QString message;
    } cases[] = {
        {"a picture past the bound of one", record({{QStringLiteral("ok"), good}, {QStringLiteral("huge"), PngHeaderBytes(5792, 5792)}}),
         {"old", "ok"}, QStringLiteral("The image is 5792 x 5792 pixels, more than the 16777216 pixels an image may have.")},
        {"a pixel past the bound of the list",
         record({{QStringLiteral("a"), largest}, {QStringLiteral("b"), largest}, {QStringLiteral("c"), MonoPngBytes(1, 1)}}),
         {"old", "a", "b"},
         QStringLiteral("The images together are more than the 33554432 pixels one list of images may have.")},
    };
    for (const auto& c : cases) {
        TZorvImageList list;
        load(list, record({{QStringLiteral("old"), largest}}));
        try {
            load(list, c.bytes);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const EZorvImageError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
        EXPECT_EQ(namesOf(list), c.kept) << c.what;
    }
}

}  // namespace

// Icons, images, thumbnails, documents, the knowledge base and the web files
// of the content.

#include "foundation/ZorvStream.h"
#include "tests/app/AppTest.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/PictureBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

class DKalvorinAppMediaTest : public TAppTest {
protected:
    // The content in English (the default) and German, German current.
    void German()
    {
        fContent->Translation("en-US").Translation("de-DE")
            .AppSetting("app.languages", "en=English\nde=Deutsch")
            .AppSetting("dklang.default", "de");
    }
};

// Eight blobs, two readable and six broken in the ways their ids name. Only the readable ones give
// an icon.
TEST_F(DKalvorinAppMediaTest, IconsAreReadFromTheirBlobsAndOnlyGoodOnesAreKept)
{
    const QByteArray png = PngBytes(4, 4);
    QByteArray cut = IconBlob({{1.0, png}});
    // Dropping the last five bytes makes the blob end inside its picture.
    cut.chop(5);
    QByteArray huge = IconBlob({{1.0, png}});
    // Only the first byte changes, which makes this case, "huge count", fail to load.
    huge[0] = '\x7f';
    struct TCase {
        const char* id;
        QByteArray blob;
        int pictures;  // -1: the load fails
    };
    const TCase cases[] = {
        {"empty", IconBlob({}), 0},
        {"two", IconBlob({{1.0, png}, {2.0, PngBytes(8, 8)}}), 2},
        {"cut", cut, -1},
        {"huge count", huge, -1},
        {"negative count", QByteArray("\xff\xff\xff\xff", 4), -1},
        {"no picture", IconBlob({{1.0, QByteArray("not a picture")}}), -1},
        {"no scale", IconBlob({{0.0, png}}), -1},
        {"short", QByteArray("\x01", 1), -1},
    };
    for (const TCase& c : cases)
        fContent->Blob("icons", c.id, c.blob);
    DKalvorinApp& app = Open();
    for (const TCase& c : cases) {
        // Each id is asked twice. A failure is logged both times but shown as a message only the
        // first time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            fMessages.clear();
            const std::optional<TMultiResBitmap> icon = app.GetIcon(c.id);
            if (c.pictures < 0) {
                // Tried again, logged again, but shown once.
                EXPECT_FALSE(icon) << c.id;
                EXPECT_EQ(fMessages, attempt == 0 ? QStringList{QStringLiteral("Unable to load icon \"%1\".").arg(c.id)} : QStringList())
                    << c.id;
                EXPECT_EQ(LogRows().last(), QStringLiteral("eaten exception|unable to load icon \"%1\"").arg(c.id));
            } else {
                ASSERT_TRUE(icon) << c.id;
                EXPECT_EQ(icon->Count(), c.pictures) << c.id;
                EXPECT_TRUE(fMessages.isEmpty()) << c.id;
            }
        }
    }
    const std::optional<TMultiResBitmap> two = app.GetIcon("two");
    // The scales are 1.0 (4 px wide) and 2.0 (8 px). 1.5 takes the next larger scale, 3 takes the
    // largest there is, and 1 takes its exact match.
    EXPECT_EQ(two->BitmapForScale(1.5).width(), 8);
    EXPECT_EQ(two->BitmapForScale(3).width(), 8);
    EXPECT_EQ(two->BitmapForScale(1).width(), 4);
    fMessages.clear();
    // An id with no blob gives no icon and no message.
    EXPECT_FALSE(app.GetIcon("absent"));
    EXPECT_TRUE(fMessages.isEmpty()) << "an absent icon is no failure";
}

TEST_F(DKalvorinAppMediaTest, PicturesMatchTheirPatternInTheCurrentLanguage)
{
    German();
    // Rows without a language are neutral. flagb is German only, flagc is French only, and "same"
    // has both a neutral row and a German row.
    fContent->Blob("images", "flag_a", PngBytes(1, 1))
        .Blob("images", "flagXa", PngBytes(2, 2))
        .Blob("images", "flagb", PngBytes(3, 3), "de")
        .Blob("images", "flagc", PngBytes(4, 4), "fr")
        .Blob("images", "FLAGD", PngBytes(5, 5))
        .Blob("images", "flag_bad", QByteArray("no picture"))
        .Blob("images", "same", PngBytes(6, 6))
        .Blob("images", "same", PngBytes(7, 7), "de")
        .Blob("thumbs", "flag_a", PngBytes(9, 9));
    DKalvorinApp& app = Open();
    const auto widths = [](const TBitmapList& aList) {
        QList<int> result;
        for (const QImage& image : aList)
            result << image.width();
        return result;
    };
    const QSize box(96, 64);
    // flagc is French and left out, and flag_bad fails. The rest come as FLAGD, flagXa, flag_a,
    // flagb (widths 5, 2, 1, 3), which is byte order of the ids: uppercase before '_', and '_'
    // before lowercase. Case is ignored only in matching, so "flag*" takes FLAGD.
    EXPECT_EQ(widths(app.GetImages("flag*", box)), (QList<int>{5, 2, 1, 3})) << "ids in order, ASCII case ignored";
    EXPECT_EQ(fMessages, QStringList{"Unable to load image \"flag_bad\"."}) << "a bad picture is left out";
    EXPECT_TRUE(app.GetImage("flag_bad").isNull());
    EXPECT_EQ(fMessages.size(), 1) << "a failure is shown once until the media are read anew";
    // The pattern "flag_a" does not match flagXa.
    EXPECT_EQ(widths(app.GetImages("flag_a", box)), (QList<int>{1})) << "an underscore matches only itself";
    EXPECT_EQ(widths(app.GetImages("nothing*", box)), QList<int>{});
    // The German row wins over the neutral one while German is current.
    EXPECT_EQ(app.GetImage("same").width(), 7);
    EXPECT_EQ(app.GetThumb("flag_a").width(), 9);
    // Thumbs are listed from their own blobs, so "*" finds only the one thumb.
    EXPECT_EQ(widths(app.GetThumbs("*", box)), (QList<int>{9}));
    app.SetLangCode("en");
    // After the switch, "same" comes from its neutral row, and flag_bad's failure is shown anew.
    EXPECT_EQ(app.GetImage("same").width(), 6) << "the caches belong to the language";
    EXPECT_TRUE(app.GetImage("flag_bad").isNull());
    EXPECT_EQ(fMessages.size(), 2) << "and so do the failures shown";
    // Only '*' is a wildcard here: FLAGD is neutral and five characters long, yet "flag?" matches
    // nothing.
    EXPECT_EQ(widths(app.GetImages("flag?", box)), QList<int>{});
}

// A choice shows its pictures in a small box, the viewer in one as large as
// the screen: each list decodes them to fit its box, while a page gets
// them whole.
TEST_F(DKalvorinAppMediaTest, ListedPicturesAreDecodedToFitTheBoxTheyAreShownIn)
{
    fContent->Blob("images", "p_wide", PngBytes(400, 200))
        .Blob("images", "p_tall", ProgressiveJpegBytes(QSize(200, 400), 3, 10))
        .Blob("images", "p_small", PngBytes(40, 20))
        .Blob("thumbs", "p_screen", GifBytes(QSize(300, 300), QRect(0, 0, 16, 16)));
    DKalvorinApp& app = Open();
    const auto sizes = [](const TBitmapList& aList) {
        QList<QSize> result;
        for (const QImage& image : aList)
            result << image.size();
        return result;
    };
    // The order is p_small, p_tall, p_wide. In a 96x64 box, 40x20 already fits and is not
    // enlarged. 200x400 scales by min(96/200, 64/400) = 0.16 to 32x64, and 400x200 scales by
    // min(0.24, 0.32) = 0.24 to 96x48.
    EXPECT_EQ(sizes(app.GetImages("p*", QSize(96, 64))), (QList<QSize>{{40, 20}, {32, 64}, {96, 48}}));
    EXPECT_EQ(sizes(app.GetImages("p*", QSize(1920, 1080))), (QList<QSize>{{40, 20}, {200, 400}, {400, 200}}));
    // The thumb becomes 64x64 in a 96x64 box. Since 40x20 above was not enlarged, that size comes
    // from the 300x300 size scaled by 64/300, not from the 16x16 rectangle.
    EXPECT_EQ(sizes(app.GetThumbs("p*", QSize(96, 64))), (QList<QSize>{{64, 64}}));
    EXPECT_EQ(app.GetImage("p_wide").size(), QSize(400, 200));
    // Fetching the whole picture first does not change what a list for a box gets.
    EXPECT_EQ(sizes(app.GetImages("p_wide", QSize(96, 64))), (QList<QSize>{{96, 48}})) << "each box has its own";
    EXPECT_TRUE(fMessages.isEmpty());
}

// Pictures of 2048 x 2048 pixels, 16 MiB each once decoded: a list holds as
// many as fit in its bound, and the cache keeps the latest that fit in its.
TEST_F(DKalvorinAppMediaTest, TheListsAndTheCacheOfPicturesAreBoundInBytes)
{
    const QByteArray png = PngBytes(2048, 2048);
    // 2048 * 2048 * 4 = 16777216 bytes, or 16 MiB per decoded picture.
    const qint64 pictureBytes = qint64(2048) * 2048 * 4;
    for (int i = 0; i < 6; ++i)
        fContent->Blob("images", QStringLiteral("p%1").arg(i), png);
    DKalvorinApp& app = Open();
    const qint64 before = HeapBytesInUse();
    QList<qint64> decoded;
    for (int i = 0; i < 6; ++i)
        decoded << app.GetImage(QStringLiteral("p%1").arg(i)).cacheKey();
    // Six pictures are decoded, but the heap grows by no more than the cache bound plus half a
    // picture, so older ones have been dropped.
    EXPECT_LE(HeapBytesInUse() - before, kMaxCachedBitmapBytes + pictureBytes / 2) << "the cache holds what fits";
    EXPECT_EQ(app.GetImage("p5").cacheKey(), decoded[5]) << "the latest is kept";
    // A new cacheKey means p0 was evicted and decoded again.
    EXPECT_NE(app.GetImage("p0").cacheKey(), decoded[0]) << "the first is decoded anew";

    const TBitmapList pictures = app.GetImages("p*", QSize(4096, 4096));
    // 67108864 / 16777216 = 4, so p0 to p3 are listed and the list is cut from p4 on, as the log
    // row says.
    EXPECT_EQ(pictures.size(), kMaxBitmapListBytes / pictureBytes);
    EXPECT_EQ(LogRows().last(), QStringLiteral("pictures|the pictures matching \"p*\" are left out from \"p4\" on: "
                                               "one list holds at most 67108864 bytes of them"));
    EXPECT_TRUE(fMessages.isEmpty()) << "pictures left out of a list are no failure";
}

TEST_F(DKalvorinAppMediaTest, PicturesOfMorePixelsThanTheBoundsFailToLoad)
{
    // 4096 * 4096 = 16777216 pixels. Two such pictures make 33554432, exactly the bound of one
    // list, and the extra 1x1 picture in pastTheList goes one pixel past it.
    const QByteArray largest = MonoPngBytes(4096, 4096);
    const QByteArray pastTheList = IconBlob({{1.0, largest}, {2.0, largest}, {3.0, PngBytes(1, 1)}});
    fContent->Blob("icons", "two largest", IconBlob({{1.0, largest}, {2.0, largest}}))
        .Blob("icons", "past the list", pastTheList)
        .Blob("icons", "past one", IconBlob({{1.0, PngHeaderBytes(5792, 5792)}}))
        .Blob("images", "tall", MonoPngBytes(4096, 4097))
        .Blob("thumbs", "wide", MonoPngBytes(4097, 4096));
    DKalvorinApp& app = Open();
    ASSERT_TRUE(app.GetIcon("two largest"));
    EXPECT_EQ(app.GetIcon("two largest")->Count(), 2);
    EXPECT_FALSE(app.GetIcon("past the list"));
    EXPECT_FALSE(app.GetIcon("past one"));
    EXPECT_TRUE(app.GetImage("tall").isNull());
    EXPECT_TRUE(app.GetThumb("wide").isNull());
    // The failed thumb is reported with the same words as an image.
    EXPECT_EQ(fMessages, (QStringList{"Unable to load icon \"past the list\".", "Unable to load icon \"past one\".",
                                      "Unable to load image \"tall\".", "Unable to load image \"wide\"."}));
    // Loaded directly, the icon blob throws instead of being logged, and the message names the
    // bound.
    try {
        TMultiResBitmap::FromIconBlob(pastTheList);
        ADD_FAILURE() << "an icon past the pixels of a list loaded";
    } catch (const EKvBitmapError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The images together are more than the 33554432 pixels one list of images may have."));
    }
}

TEST_F(DKalvorinAppMediaTest, DocumentsAreListedWithTheirTitles)
{
    German();
    // The alias dictionary names PLAN.pdf in uppercase, and guide.rtf has a German row besides its
    // neutral one.
    fContent->Text("vocab.gui.originaldocuments", "Originale", "de")
        .Blob("documents", "aliases.dict", "guide.rtf=Guide\r\nPLAN.pdf=Der Plan\r\n")
        .Blob("documents", "guide.rtf", "{\\rtf1 guide}")
        .Blob("documents", "{02}intro.pdf", "%PDF")
        .Blob("documents", "plan.pdf", "%PDF")
        .Blob("documents", "report.v2.html", "<p>")
        .Blob("documents", "anleitung.rtf", "{\\rtf1 de}", "de")
        .Blob("documents", "guide.rtf", "{\\rtf1 Anleitung}", "de")
        .Blob("documents", "nur-fr.rtf", "{\\rtf1 fr}", "fr");
    DKalvorinApp& app = Open();
    // German is not the default. Neutral documents get the "Originale." prefix from the vocabulary
    // text, while documents with a German row (guide.rtf, anleitung.rtf) get none. Titles come
    // from an alias if there is one, matched without case ("PLAN.pdf" to plan.pdf), else from the
    // id with "{02}" and only the last extension removed: "report.v2.html" gives "report.v2".
    const QMap<QString, QString> german{
        {"guide.rtf", "Guide"},          {"{02}intro.pdf", "Originale.intro"}, {"plan.pdf", "Originale.Der Plan"},
        {"report.v2.html", "Originale.report.v2"}, {"anleitung.rtf", "anleitung"},
    };
    EXPECT_EQ(app.Documents(), german);
    EXPECT_EQ(app.GetDocument("guide.rtf"), QByteArray("{\\rtf1 Anleitung}"));
    // A document that exists only in French is absent while German is current.
    EXPECT_FALSE(app.GetDocument("nur-fr.rtf"));

    app.SetLangCode("en");
    const QMap<QString, QString> english{
        {"guide.rtf", "Guide"}, {"{02}intro.pdf", "intro"}, {"plan.pdf", "Der Plan"}, {"report.v2.html", "report.v2"},
    };
    EXPECT_EQ(app.Documents(), english) << "the default language gets no folder of originals";

    const QString extracted = fContentDir.File("out/sub/guide.rtf");
    // With English current, the neutral row's bytes are written.
    app.ExtractDocument("guide.rtf", extracted);
    EXPECT_EQ(FileBytes(extracted), QByteArray("{\\rtf1 guide}"));
}

// An alias dictionary of many lines costs a few times its size: only the
// names of the documents listed are kept.
TEST_F(DKalvorinAppMediaTest, AnAliasDictionaryOfManyLinesTakesAFewTimesItsSize)
{
    QByteArray dictionary;
    for (int i = 0; i < 20000; ++i)
        dictionary += "d" + QByteArray::number(i) + ".pdf=T\r\n";
    // This later line names d7.pdf again in other case. The expected titles show the earlier "T"
    // is kept.
    dictionary += "D7.PDF=Seven\r\n";
    fContent->Blob("documents", "aliases.dict", dictionary)
        .Blob("documents", "d7.pdf", "%PDF")
        .Blob("documents", "d19999.pdf", "%PDF")
        .Blob("documents", "other.pdf", "%PDF");
    DKalvorinApp& app = Open();
    const qint64 peak = HeapPeakOf([&] { app.UpdateDocumentDictionary(); });
    // Of 20001 alias lines, only the two that name stored documents give titles; other.pdf falls
    // back to its id.
    const QMap<QString, QString> titles{{"d7.pdf", "T"}, {"d19999.pdf", "T"}, {"other.pdf", "other"}};
    EXPECT_EQ(app.Documents(), titles);
    // A negative peak means it was not counted.
    if (peak < 0)
        GTEST_SKIP() << "the heap's peak is counted only under AddressSanitizer";
    EXPECT_LT(peak, 6 * dictionary.size()) << peak << " bytes at the peak for a dictionary of " << dictionary.size();
}

TEST_F(DKalvorinAppMediaTest, TheKnowledgeBaseIsReadOnceFromItsCompressedStream)
{
    TKbBuilder kb;
    kb.Goal("Goal", {{kb.Data("A"), 1}});
    TMemoryStream plain;
    kb.KB().SaveKbToStream(plain);
    // The script deflates at level 6 and prints hex, which fromHex turns back into bytes.
    const TOracleResult deflated = RunOracle("zlib_codec.py", {"deflate", "6"}, plain.Data());
    ASSERT_EQ(deflated.exitCode, 0) << deflated.errors.toStdString();
    DKalvorinApp& app = Open();
    // The missing row gives null without keeping that result: once the row is added, the next call
    // loads it.
    EXPECT_EQ(app.GetKnowledgeBase(), nullptr) << "no row, no knowledge base";

    fContent->KnowledgeBase(QByteArray::fromHex(deflated.output.trimmed().toLatin1()));
    DKnowledgeBase* loaded = app.GetKnowledgeBase();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetNamedObject("A"), nullptr);
    Sqlite3(ContentFile(), "DELETE FROM kbs;");
    // With every row deleted, the loaded base is still returned.
    EXPECT_EQ(app.GetKnowledgeBase(), loaded) << "read once, kept to the end";
}

TEST_F(DKalvorinAppMediaTest, ABadKnowledgeBaseLeavesTheProgramUsable)
{
    // The knowledge base row holds bytes that cannot be decompressed, next to an analysis and a
    // language.
    fContent->KnowledgeBase("not zlib at all").AppSetting("analysis.one", "").Translation("en-US").AppSetting(
        "dklang.default", "en");
    DKalvorinApp& app = Open();
    EXPECT_EQ(app.LangCode(), "en");
    // The language still becomes current, but with no knowledge base no analysis is built.
    EXPECT_TRUE(app.Analyses().empty());
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith("Unable to load the knowledge base: ")) << fMessages[0].toStdString();
    EXPECT_TRUE(LogRows().contains("eaten exception|" + fMessages[0]));
    // The failure is not kept, so a direct call tries again and throws.
    EXPECT_THROW(app.GetKnowledgeBase(), Exception) << "each request tries again";

    TKbBuilder kb;
    kb.Data("A");
    Sqlite3(ContentFile(), "DELETE FROM kbs;");
    fContent->KnowledgeBase(kb.Compressed());
    // Once a readable row replaces the bad one, the load succeeds in the same run.
    EXPECT_NE(app.GetKnowledgeBase(), nullptr);
}

TEST_F(DKalvorinAppMediaTest, WebFilesLandUnderTheWebFolderAndNowhereElse)
{
    // The length is given explicitly because the literal holds a NUL: 22 characters of text, then
    // the NUL and 0xff, make 24 bytes.
    const QByteArray css("body { color: #123; }\n\x00\xff", 24);
    fContent->AppSetting("meta.compiled_datetime", "2024-05-01 10:00:00")
        .WebFile("css/site.css", css)
        .WebFile("index.html", "<html/>");
    // Parent steps, an absolute path, the empty id, empty or '.' parts, and a trailing '/': each
    // gives one "refused" row and writes nothing.
    for (const char* refused : {"../escape.txt", "/tmp/absolute.txt", "a/../../escape.txt", "", "a//b.txt", "./here.txt",
                                "a/./b.txt", "css/"})
        fContent->WebFile(refused, "x");
    Open();
    const QString www = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/www";
    EXPECT_TRUE(www.startsWith(fFolders.Folder("HOME")));
    EXPECT_EQ(FileBytes(www + "/css/site.css"), css) << "byte for byte";
    EXPECT_TRUE(QFile::exists(www + "/index.html"));
    EXPECT_FALSE(QFile::exists(fFolders.Folder("HOME") + "/Documents/escape.txt"));
    EXPECT_FALSE(QFile::exists(fFolders.Folder("HOME") + "/escape.txt"));
    // The refused ids leave nothing beside the two web files.
    EXPECT_EQ(QDir(www).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"css", "index.html"}));

    const QStringList log = LogRows();
    EXPECT_EQ(log.filter("WWW extractions|refused").size(), 8);
    EXPECT_EQ(log.filter("WWW extractions|").first(), "WWW extractions|start");
    EXPECT_EQ(log.filter("WWW extractions|").last(), "WWW extractions|finish");
    const QString extracted = fApp->GetUserSetting("meta.www_files_extracted");
    // The extraction stamp starts with today's date in yyyy.MM.dd.
    EXPECT_TRUE(extracted.startsWith(QDate::currentDate().toString("yyyy.MM.dd"))) << extracted.toStdString();

    Close();
    QFile::remove(www + "/index.html");
    Open();
    // The content's compiled time is not later than the stamp, so the deleted file stays deleted.
    EXPECT_FALSE(QFile::exists(www + "/index.html")) << "the content is not newer than the extraction";
    Close();
    // A compiled time later than the stamp makes the next start extract again.
    Sqlite3(ContentFile(), "UPDATE appsettings SET appsetting = '9999-01-01 00:00:00' WHERE id = 'meta.compiled_datetime';");
    Open();
    EXPECT_TRUE(QFile::exists(www + "/index.html")) << "a newer content is extracted again";
}

// The folder web documents are read from is one of the program's own
// choosing: a setting naming any other is not taken, and web files whose
// folder is gone are extracted again.
TEST_F(DKalvorinAppMediaTest, TheWebFolderIsOneOfTheProgramsOwnChoices)
{
    fContent->AppSetting("meta.compiled_datetime", "2024-05-01 10:00:00").WebFile("index.html", "<html/>");
    const QStringList choices = DKalvorinApp::WebFolderChoices();
    // The second choice lies under the cache folder. A fresh start takes the first.
    ASSERT_EQ(choices.size(), 2);
    EXPECT_TRUE(choices[1].startsWith(fFolders.Folder("XDG_CACHE_HOME"))) << choices[1].toStdString();
    EXPECT_EQ(Open().WebFolder(), choices[0]);
    Close();
    // A stored folder outside the choices is ignored.
    UserDb("UPDATE settings SET setting = '/' WHERE id = 'meta.www_folder';");
    EXPECT_EQ(Open().WebFolder(), choices[0]);
    Close();
    // Removing the folder makes the next start extract again, although the stamp is unchanged.
    ASSERT_TRUE(QDir(choices[0]).removeRecursively());
    EXPECT_EQ(Open().WebFolder(), choices[0]);
    EXPECT_TRUE(QFile::exists(choices[0] + "/index.html")) << "extracted again";
}

// Links and files that stand where the content wants a folder or a file:
// nothing is written through a link, what can be written is, each conflict
// is logged once, and the program starts.
TEST_F(DKalvorinAppMediaTest, WebFilesNeverGoThroughALinkAndAConflictStopsNoStart)
{
    const QString www = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/www";
    TTempDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(www + "/sub"));
    ASSERT_TRUE(QFile::link(elsewhere.Path(), www + "/evil"));
    ASSERT_TRUE(QFile::link(elsewhere.Path(), www + "/sub/deeper"));
    ASSERT_TRUE(QFile::link(elsewhere.File("target.txt"), www + "/linked.txt"));
    // "x" is written before "x/y.txt", and "d/e.txt" before "d". The later entry of each pair
    // conflicts with what the earlier one made and is refused.
    fContent->AppSetting("meta.compiled_datetime", "2024-05-01 10:00:00")
        .WebFile("evil/x.txt", "through a link to a folder")
        .WebFile("sub/deeper/x.txt", "through a link further down")
        .WebFile("linked.txt", "through a link to a file")
        .WebFile("x", "a file")
        .WebFile("x/y.txt", "in a folder where that file is")
        .WebFile("d/e.txt", "in a folder")
        .WebFile("d", "a file where that folder is")
        .WebFile("ok.txt", "ok");

    ASSERT_NO_THROW(Open());
    // Nothing was written to the place the three links point to.
    EXPECT_EQ(QDir(elsewhere.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(FileBytes(www + "/x"), "a file");
    EXPECT_EQ(FileBytes(www + "/d/e.txt"), "in a folder");
    EXPECT_EQ(FileBytes(www + "/ok.txt"), "ok");
    EXPECT_TRUE(QFileInfo(www + "/linked.txt").isSymLink()) << "the link itself is left alone";

    const QStringList refused = LogRows().filter("WWW extractions|refused");
    // Three entries are refused for the links and two for the file/folder conflicts.
    ASSERT_EQ(refused.size(), 5) << refused.join('\n').toStdString();
    for (const char* id : {"evil/x.txt", "sub/deeper/x.txt", "linked.txt", "x/y.txt", "d"})
        EXPECT_EQ(refused.filter(QStringLiteral("\"%1\"").arg(id)).size(), 1) << id;
    // The stamp is written even though entries were refused.
    EXPECT_FALSE(fApp->GetUserSetting("meta.www_files_extracted").isEmpty());

    Close();
    Open();
    // Because of the stamp, the second start does not extract again.
    EXPECT_EQ(LogRows().filter("WWW extractions|start").size(), 1) << "extracted once, not at every start";
}

}  // namespace

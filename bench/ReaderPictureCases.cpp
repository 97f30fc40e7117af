// The pictures a module file, an image list and an icon blob decode. A PNG
// of one colour packs its rows about a thousand to one, and a zlib module
// file packs copies of one PNG to almost nothing more: a few bytes of input
// name many megapixels.
// - module-file-pictures: a runtime-module file (zlib) whose legacy image
//   list holds copies of a 5792 x 5792 PNG, 130 kB that decode to 128 MiB;
// - image-list-pictures, icon-blob-pictures: an image list and an icon blob
//   of copies of the largest picture one may hold, 4096 x 4096 pixels of 16
//   bits a channel (8 bytes a pixel once decoded), so that the bound of the
//   whole list is what stops them. One such picture takes seconds to
//   decode, so their smoke runs read lists of none;
// - jpeg-scans: a progressive JPEG of 4096 x 4096 grey pixels, of a few
//   bytes a scan, each of which the decoder passes over every block;
// - jpeg-side: a progressive JPEG of four inks at full resolution, the
//   most a picture of that many pixels takes to decode;
// - gif-screen: a GIF whose logical screen, which it decodes to, is far
//   larger than its one frame of 16 x 16 pixels;
// - choice-pictures: the pictures of 4096 x 4096 pixels that a choice
//   lists by its name pattern, for its item and for the picture viewer.

#include "app/KvBitmaps.h"
#include "app/uKVEng_App.h"
#include "bench/ContentTables.h"
#include "bench/ReaderBenchCase.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvImageList.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvSqlite.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/support/PictureBytes.h"

#include <QFile>

#include <QtEndian>
#include <zlib.h>

namespace {

void appendChunk(QByteArray& aPng, const char* aType, const QByteArray& aData)
{
    const QByteArray typed = QByteArray(aType, 4) + aData;
    aPng += QByteArray(4, '\0');
    qToBigEndian(quint32(aData.size()), aPng.data() + aPng.size() - 4);
    aPng += typed;
    aPng += QByteArray(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
                 aPng.data() + aPng.size() - 4);
}

// The rows of a transparent picture of aWidth x aHeight RGBA pixels,
// deflated a row at a time, so that making them takes no more memory than
// their packed bytes.
QByteArray deflatedRows(int aWidth, int aHeight, int aBitsPerChannel)
{
    const QByteArray row(1 + qsizetype(aWidth) * 4 * aBitsPerChannel / 8, '\0');
    z_stream zs{};
    deflateInit(&zs, 9);
    QByteArray packed;
    char chunk[65536];
    for (int y = 0; y <= aHeight; ++y) {
        const bool last = y == aHeight;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        zs.avail_in = last ? 0 : uInt(row.size());
        do {
            zs.next_out = reinterpret_cast<Bytef*>(chunk);
            zs.avail_out = sizeof chunk;
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return packed;
}

QByteArray uniformPng(int aWidth, int aHeight, int aBitsPerChannel)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(aWidth), header.data());
    qToBigEndian(quint32(aHeight), header.data() + 4);
    header[8] = char(aBitsPerChannel);
    header[9] = 6;  // RGBA
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflatedRows(aWidth, aHeight, aBitsPerChannel));
    appendChunk(png, "IEND", QByteArray());
    return png;
}

const QByteArray& largePng()
{
    static const QByteArray png = uniformPng(5792, 5792, 8);
    return png;
}

const QByteArray& largestPicture()
{
    static const QByteArray png = uniformPng(4096, 4096, 16);
    return png;
}

// The picture, made at its first use: a list of none makes none.
using TPicture = const QByteArray& (*)();

QByteArray imageList(qint64 aCopies, TPicture aPicture)
{
    TMemoryStream stream;
    stream.WriteInt(qint32(aCopies));
    for (qint64 i = 0; i < aCopies; ++i) {
        const QByteArray& png = aPicture();
        stream.WriteString(QStringLiteral("picture %1").arg(i));
        stream.WriteInt(qint32(png.size()));
        stream.WriteBuffer(png.constData(), png.size());
    }
    return stream.Data();
}

QByteArray iconBlob(qint64 aCopies, TPicture aPicture)
{
    TMemoryStream stream;
    stream.WriteInt(qint32(aCopies));
    for (qint64 i = 0; i < aCopies; ++i) {
        const QByteArray& png = aPicture();
        stream.WriteDouble(double(i + 1));
        stream.WriteInt(qint32(png.size()));
        stream.WriteBuffer(png.constData(), png.size());
    }
    return stream.Data();
}

QByteArray zlibPacked(const QByteArray& aBytes)
{
    uLongf size = compressBound(uLong(aBytes.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(aBytes.constData()),
              uLong(aBytes.size()), 9);
    packed.truncate(qsizetype(size));
    return packed;
}

// A module over an empty knowledge base whose image list holds aCopies of
// the large PNG.
QByteArray moduleFile(qint64 aCopies)
{
    StartReaderBenchSession();
    DKnowledgeBase kb;
    TKvRuntimeModule module(&kb);
    TMemoryStream stream;
    module.SaveToFile(stream);
    QByteArray content = stream.Data();
    // The content ends with the empty image list, the core tags (no
    // defaults, no languages) and two version words.
    content.replace(content.size() - 20, 4, imageList(aCopies, largePng));
    return zlibPacked(content);
}

QString readModuleFile(const QByteArray& aInput)
{
    try {
        const DSession::TKvRuntimeModulePtr module =
            DSession::OpenRuntimeModuleFromCompressedStream(std::make_unique<TMemoryStream>(aInput));
        return QStringLiteral("image tags %1").arg(module->imageTags().Status());
    } catch (const Exception& e) {
        return QStringLiteral("refused: ") + e.Message();
    }
}

QString readImageList(const QByteArray& aInput)
{
    TMemoryStream stream(aInput);
    TZorvImageList list;
    try {
        list.LoadFromStream(stream);
        return QStringLiteral("%1 pictures").arg(list.Count());
    } catch (const Exception& e) {
        return QStringLiteral("refused: ") + e.Message();
    }
}

QString readIconBlob(const QByteArray& aInput)
{
    try {
        return QStringLiteral("%1 pictures").arg(TMultiResBitmap::FromIconBlob(aInput).Count());
    } catch (const Exception& e) {
        return QStringLiteral("refused: ") + e.Message();
    }
}

QString decodeOne(const QByteArray& aInput)
{
    try {
        const QImage image = ZorvDecodeBitmap(aInput);
        return QStringLiteral("%1 x %2 pixels").arg(image.width()).arg(image.height());
    } catch (const Exception& e) {
        return QStringLiteral("refused: ") + e.Message();
    }
}

// A content file whose images p0, p1, ... are aCount copies of the picture
// of 4096 x 4096 pixels.
QByteArray choicePictures(qint64 aCount)
{
    StartReaderBenchSession();
    const QString file = ReaderBenchHome().filePath(QStringLiteral("pictures.dat"));
    {
        TSqliteDatabase db(file, TSqliteDatabase::TOpenMode::CreateUtf16);
        db.ExecuteScript(QLatin1String(cContentTablesSql) + QStringLiteral(
            "INSERT INTO appsettings VALUES ('schema.userdb', '', "
            "'CREATE TABLE IF NOT EXISTS settings (id, setting); CREATE TABLE IF NOT EXISTS eventlog (eventWhen, event, message);');"));
        TSqliteStatement insert = db.Prepare(QStringLiteral("INSERT INTO images VALUES (?1, '', ?2);"));
        const QByteArray png = uniformPng(4096, 4096, 8);
        for (qint64 i = 0; i < aCount; ++i) {
            insert.Reset();
            insert.Bind(1, QStringLiteral("p%1").arg(i));
            insert.BindBlob(2, png);
            insert.Step();
        }
    }
    QFile content(file);
    content.open(QIODevice::ReadOnly);
    return content.readAll();
}

QString listChoicePictures(const QByteArray& aInput)
{
    const QString file = ReaderBenchHome().filePath(QStringLiteral("pictures.dat"));
    QFile content(file);
    content.open(QIODevice::WriteOnly);
    content.write(aInput);
    content.close();
    DKalvorinApp app(file);
    // An item of the choice list, then the picture viewer on a full-HD screen.
    QStringList lists;
    for (const QSize& box : {QSize(96, 64), QSize(1920, 1080)}) {
        const TBitmapList pictures = app.GetImages(QStringLiteral("p*"), box);
        qint64 bytes = 0;
        for (const QImage& picture : pictures)
            bytes += picture.sizeInBytes();
        lists << QStringLiteral("%1 pictures of %2 kB to fit %3 x %4")
                     .arg(pictures.size())
                     .arg(bytes >> 10)
                     .arg(box.width())
                     .arg(box.height());
    }
    return lists.join(QStringLiteral(", "));
}

}  // namespace

QList<TReaderBenchCase> PictureReaderCases()
{
    const QString copies = QStringLiteral("copies of the picture");
    return {
        {QStringLiteral("module-file-pictures"), copies, {8, 16}, 1, moduleFile, readModuleFile},
        {QStringLiteral("image-list-pictures"), copies, {8, 16}, 0,
         [](qint64 aCopies) { return imageList(aCopies, largestPicture); }, readImageList},
        {QStringLiteral("icon-blob-pictures"), copies, {8, 16}, 0,
         [](qint64 aCopies) { return iconBlob(aCopies, largestPicture); }, readIconBlob},
        {QStringLiteral("jpeg-scans"), QStringLiteral("scans"), {8000, 16000}, 65,
         [](qint64 aScans) { return ProgressiveJpegBytes(QSize(4096, 4096), 1, int(aScans)); }, decodeOne},
        {QStringLiteral("jpeg-side"), QStringLiteral("pixels a side, four inks"), {2896, 4096}, 16,
         [](qint64 aSide) { return ProgressiveJpegBytes(QSize(int(aSide), int(aSide)), 4, 18); }, decodeOne},
        {QStringLiteral("gif-screen"), QStringLiteral("pixels a side of the screen"), {2896, 4096}, 16,
         [](qint64 aSide) { return GifBytes(QSize(int(aSide), int(aSide)), QRect(0, 0, 16, 16)); }, decodeOne},
        {QStringLiteral("choice-pictures"), QStringLiteral("pictures"), {8, 16}, 1, choicePictures,
         listChoicePictures},
    };
}

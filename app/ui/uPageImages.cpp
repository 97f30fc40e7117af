/*
 * Turns the image name a page asks for into PNG bytes. Goal-bar names are drawn by TGoalBar. Any
 * other name first goes to the content images and then, through the interface table, to the icons;
 * all of these are reached through the callbacks given at construction. Nothing is cached, so each
 * call draws and encodes the image again.
 */
#include "app/ui/uPageImages.h"

#include "app/ui/uGoalBars.h"

#include <QBuffer>
#include <exception>

TPageImages::TPageImages(TSources aSources) : fSources(std::move(aSources)) {}

const QHash<QString, QString>& TPageImages::GuiImageTable()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation thread-safe.
    static const QHash<QString, QString> table{
        {QStringLiteral("gui_imgDocument"), QStringLiteral("document")},
        {QStringLiteral("gui_imgHome"), QStringLiteral("home")},
        {QStringLiteral("gui_imgCloudDownload"), QStringLiteral("download")},
        {QStringLiteral("gui_imgCloudUpload"), QStringLiteral("upload")},
        {QStringLiteral("gui_imgGears"), QStringLiteral("gears")},
        {QStringLiteral("gui_imgDocuments"), QStringLiteral("documents")},
        {QStringLiteral("gui_imgHelp"), QStringLiteral("help")},
        {QStringLiteral("gui_imgMenu"), QStringLiteral("menu")},
        {QStringLiteral("gui_imgInfo"), QStringLiteral("info")},
        {QStringLiteral("gui_imgBulb"), QStringLiteral("bulb")},
        {QStringLiteral("gui_imgSave"), QStringLiteral("circle_down_arrow")},
        {QStringLiteral("gui_imgPdf"), QStringLiteral("pdf")},
        {QStringLiteral("gui_imgSkip"), QStringLiteral("skip")},
        {QStringLiteral("gui_imgIgnore"), QStringLiteral("ignore")},
        {QStringLiteral("gui_imgLeftArrow"), QStringLiteral("leftarrow")},
        {QStringLiteral("gui_imgRightArrow"), QStringLiteral("rightarrow")},
        {QStringLiteral("gui_imgX"), QStringLiteral("x")},
        {QStringLiteral("gui_imgTrash"), QStringLiteral("trash")},
        {QStringLiteral("gui_imgLang"), QStringLiteral("language")},
        {QStringLiteral("gui_imgLibrary"), QStringLiteral("library")},
        {QStringLiteral("gui_imgRevert"), QStringLiteral("revert")},
        {QStringLiteral("gui_imgPrint"), QStringLiteral("printer")},
        {QStringLiteral("gui_imgLoad"), QStringLiteral("circle_up_arrow")},
    };
    return table;
}

QByteArray TPageImages::EncodePng(const QImage& aImage)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    aImage.save(&buffer, "PNG");
    return bytes;
}

QByteArray TPageImages::htmlGetImage(const QString& aUrl) const
{
    QImage image;
    // A goal-bar name never reaches the content or icon lookup, even when it fails to draw.
    if (TGoalBar::IsKvImageName(aUrl)) {
        image = KvImage(aUrl);
    } else {
        // A content image wins over an interface image of the same name. The table is consulted
        // only when no content image exists.
        image = fSources.GetImage(aUrl);
        const auto icon = GuiImageTable().constFind(aUrl);
        if (image.isNull() && icon != GuiImageTable().constEnd())
            image = fSources.GetIcon(icon.value());
    }
    // An empty array is the answer for a name that nothing could draw.
    return image.isNull() ? QByteArray() : EncodePng(image);
}

// A goal bar that cannot be drawn shows no image; the log keeps the failure.
QImage TPageImages::KvImage(const QString& aUrl) const
{
    try {
        return TGoalBar::htGetKvImage(aUrl);
    } catch (const std::exception&) {
        // The event names the method, not the image that failed.
        fSources.LogEvent(QStringLiteral("eaten exception"), QStringLiteral("TformMain.htGetKvImage"));
        return {};
    }
}

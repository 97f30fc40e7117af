#pragma once
// TPageImages: the image handler that every HTML panel of the main window and
// the off-screen documents of printing share (htmlGetImage). An image name
// ending ".kv" is a goal bar drawn by TGoalBar; any other name is a content
// image of that id, else one of the interface images (gui_img...) drawn from
// its icon. The answer is PNG bytes, or nothing.
//
// The sources are the application's: content images, icons at scale 1, and
// the event log, which learns of a goal bar that could not be drawn.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>

class TPageImages {
public:
    struct TSources {
        // The content image of that id; a null image when there is none.
        std::function<QImage(const QString& aId)> GetImage;
        // The icon of that id at scale 1; a null image when there is none.
        std::function<QImage(const QString& aIconId)> GetIcon;
        std::function<void(const QString& aEvent, const QString& aMessage)> LogEvent;
    };

    explicit TPageImages(TSources aSources);

    QByteArray htmlGetImage(const QString& aUrl) const;

    // Interface image name to icon id (the 23 gui_img... names pages use).
    static const QHash<QString, QString>& GuiImageTable();
    static QByteArray EncodePng(const QImage& aImage);

private:
    QImage KvImage(const QString& aUrl) const;

    TSources fSources;
};

#pragma once
// The legacy store of a runtime module's pictures: named bitmaps in the order
// added, names matched without regard to case, duplicates allowed. The list
// owns its bitmaps; GetImage lends one out until the list changes.
//
// Stream form: Int count, then per entry String name, Int n and n bytes of
// PNG. Reading appends to the list; counts are checked against the bytes
// left, and a picture that does not decode, or that would take the pictures
// of the stream past the pixels of one list (ZorvImageUtils), raises
// EZorvImageError with the entries read before it kept.

#include <QImage>
#include <QString>
#include <vector>

class TStream;
class TZorvImageTagDatabase;

class TZorvImageList {
public:
    TZorvImageList() = default;

    int Count() const { return static_cast<int>(fImages.size()); }
    const QString& Name(int aIndex) const { return fImages[aIndex].Name; }
    const QImage& Image(int aIndex) const { return fImages[aIndex].Image; }

    // Loads the picture from fn, then drops the first entry named s and
    // appends the picture under s; a file that cannot be read raises and
    // leaves the list as it was.
    void AddImage(const QString& s, const QString& fn);
    // The first picture of that name; null when there is none.
    const QImage* GetImage(const QString& aName) const;

    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);

    // Every picture, in list order, becomes the default entry of its name.
    void CopyToImageTags(TZorvImageTagDatabase& aImageTags) const;

private:
    struct TNamedImage {
        QString Name;
        QImage Image;
    };

    std::vector<TNamedImage>::const_iterator FindFirst(const QString& aName) const;

    std::vector<TNamedImage> fImages;
};

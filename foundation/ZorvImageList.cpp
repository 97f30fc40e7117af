/*
 * Keeps named pictures in a vector searched front to back. AddImage loads the file before it
 * changes the list, and LoadFromStream decodes every entry through one TZorvImageListDecoder,
 * appending as it goes.
 */
#include "foundation/ZorvImageList.h"

#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextCompare.h"

#include <algorithm>

namespace {

// A name and a byte count at the least.
constexpr qint64 kMinEntryBytes = 8;

}  // namespace

std::vector<TZorvImageList::TNamedImage>::const_iterator TZorvImageList::FindFirst(const QString& aName) const
{
    // A linear scan in which the first name UnicodeSame matches wins, so later duplicates are
    // reachable only by index.
    return std::find_if(fImages.cbegin(), fImages.cend(),
                        [&aName](const TNamedImage& entry) { return TZorvTextCompare::UnicodeSame(entry.Name, aName); });
}

void TZorvImageList::AddImage(const QString& s, const QString& fn)
{
    // Loading before the erase is what leaves the list unchanged on failure; the replacement goes
    // to the end, not to the dropped entry's place.
    QImage image = ZorvGetBitmap(fn);
    const auto old = FindFirst(s);
    if (old != fImages.cend())
        fImages.erase(old);
    fImages.push_back({s, std::move(image)});
}

const QImage* TZorvImageList::GetImage(const QString& aName) const
{
    const auto found = FindFirst(aName);
    return found == fImages.cend() ? nullptr : &found->Image;
}

void TZorvImageList::SaveToStream(TStream& aStream) const
{
    aStream.WriteInt(Count());
    for (const TNamedImage& entry : fImages) {
        // A null image raises here, after the count and the earlier entries are already written.
        const QByteArray png = ZorvEncodePNG(entry.Image);
        aStream.WriteString(entry.Name);
        aStream.WriteInt(static_cast<qint32>(png.size()));
        aStream.WriteBuffer(png.constData(), png.size());
    }
}

void TZorvImageList::LoadFromStream(TStream& aStream)
{
    const qint32 count = aStream.ReadCount(kMinEntryBytes);
    // One decoder for the whole loop, so its pixel budget is shared by every entry of this stream
    // rather than reset per entry.
    TZorvImageListDecoder pictures;
    for (qint32 i = 0; i < count; ++i) {
        QString name = aStream.ReadString();
        QImage image = pictures.Decode(aStream.ReadTBytes(aStream.ReadInt()));
        // Entries are appended, so a name already in the list shadows the loaded one for GetImage.
        fImages.push_back({std::move(name), std::move(image)});
    }
}

void TZorvImageList::CopyToImageTags(TZorvImageTagDatabase& aImageTags) const
{
    for (const TNamedImage& entry : fImages)
        aImageTags.SetDefaultTag(entry.Name, entry.Image, QString());
}

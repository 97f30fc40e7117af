/*
 * Keeps named text and image entries in tag databases: one default list plus per-language override
 * lists, read and written as a single binary stream and exportable to files. TZorvTagList keeps
 * its items in a vector, sorted by key or in insertion order, and also in a hash from key to entry
 * for lookups. Both are keyed by TZorvTextCompare::UnicodeKey of the name. GetTag asks the
 * requested language's list, then the first override list, then the defaults, and finally gives
 * the database's empty tag, reporting which one answered. Image entries hold PNG bytes or
 * legacy-format data, and the legacy data is converted to PNG when written.
 */
#include "foundation/ZorvRuntimeDatabase.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <algorithm>

namespace {

// The version written after the -1 flag; ReadVersion checks it when loading.
constexpr qint32 kImageTagVersion = 0;
// The Int that marks the versioned image record where the legacy record has
// its byte count.
constexpr qint32 kVersionedImageFlag = -1;
// Every counted item of a tag database stream takes at least this many bytes.
constexpr qint64 kMinItemBytes = 4;

// A tag name or language code as one file or folder name: no separators, no
// "." or "..", never empty.
QString validName(const QString& aFolder, const QString& aName)
{
    // An empty result becomes "_" so the entry still gets a file of its own.
    const QString name = TZorvFileUtils::MakeValidFilename(aFolder, aName, QString(), false);
    return name.isEmpty() ? QStringLiteral("_") : name;
}

void makeFolder(const QString& aFolder)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(aFolder))
        throw EFOpenError(QStringLiteral("Cannot create folder \"%1\".").arg(aFolder));
}

QString readableLower(const QString& s)
{
    // Lowercases with the default QLocale's case rules, for both the search text and the searched
    // text.
    return QLocale().toLower(s);
}

}  // namespace

// ---- text entries ----------------------------------------------------------

void TZorvTextTagInfo::LoadFromStream(TStream& aStream)
{
    // Reads the hint, then the text, in the order SaveToStream writes them.
    fHint = aStream.ReadString();
    fText = aStream.ReadString();
}

void TZorvTextTagInfo::SaveToStream(TStream& aStream)
{
    aStream.WriteString(fHint);
    aStream.WriteString(fText);
}

// Writes fn.hint and fn.xhtml and skips empty parts, so an empty entry writes no file.
void TZorvTextTagInfo::SaveToFile(const QString& fn) const
{
    if (!fHint.isEmpty())
        TZorvStringUtils::SetTextFileContents(fn + QStringLiteral(".hint"), fHint);
    if (!fText.isEmpty())
        TZorvStringUtils::SetTextFileContents(fn + QStringLiteral(".xhtml"), fText);
}

std::unique_ptr<TZorvTagInfo> TZorvTextTagInfo::Copy() const
{
    auto copy = std::make_unique<TZorvTextTagInfo>();
    copy->fHint = fHint;
    copy->fText = fText;
    return copy;
}

// ---- image entries ---------------------------------------------------------

QImage TZorvImageTagInfo::AsBitmap() const
{
    if (fImageData.isEmpty())
        return QImage();
    // PNG data is decoded directly; other data is read through a TZorvFileLoadStream over the
    // stored bytes.
    if (fFormat == kFormatPng)
        return ZorvDecodeBitmap(fImageData);
    TZorvFileLoadStream inflated(std::make_unique<TMemoryStream>(fImageData));
    return ZorvGetBitmapFromStream(inflated);
}

void TZorvImageTagInfo::SetAsBitmap(const QImage& aBitmap)
{
    // Stores PNG bytes, then meta lines for width, height, compressed size and kPixelFormatName,
    // each ended by CRLF. A null image or an empty encoding leaves both data and meta empty.
    const QByteArray png = aBitmap.isNull() ? QByteArray() : ZorvEncodePNG(aBitmap);
    fImageData = png;
    fFormat = kFormatPng;
    fMeta.clear();
    if (png.isEmpty())
        return;
    fMeta = QStringLiteral("width=%1\r\nheight=%2\r\ncompressed_size=%3\r\n%4\r\n")
                .arg(aBitmap.width())
                .arg(aBitmap.height())
                .arg(png.size())
                .arg(QLatin1StringView(kPixelFormatName));
}

std::unique_ptr<TStream> TZorvImageTagInfo::AsStream() const
{
    if (fImageData.isEmpty())
        return std::make_unique<TMemoryStream>();
    // For PNG data, the stream holds a new encoding of the decoded image rather than the stored
    // bytes.
    if (fFormat == kFormatPng)
        return std::make_unique<TMemoryStream>(ZorvEncodePNG(AsBitmap()));
    return std::make_unique<TZorvFileLoadStream>(std::make_unique<TMemoryStream>(fImageData));
}

QString TZorvImageTagInfo::AsBase64String() const
{
    // Non-PNG data is converted through a bitmap so the data URL always holds PNG.
    const QByteArray png = fFormat == kFormatPng || fImageData.isEmpty() ? fImageData : ZorvEncodePNG(AsBitmap());
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Reads one of two layouts. The legacy layout is hint, meta, byte count and bytes. The versioned
// layout puts -1 where the count was, then the version, the format and the count. A negative count
// therefore always means the versioned layout.
void TZorvImageTagInfo::LoadFromStream(TStream& aStream)
{
    fHint = aStream.ReadString();
    fMeta = aStream.ReadString();
    qint32 count = aStream.ReadInt();
    fFormat = kFormatLegacyZlib;
    if (count < 0) {
        aStream.ReadVersion(kImageTagVersion, QStringLiteral("TZorvImageTagInfo.LoadFromStream"));
        fFormat = aStream.ReadInt();
        // Any format value other than the two known ones throws EReadError.
        if (fFormat != kFormatLegacyZlib && fFormat != kFormatPng)
            throw EReadError();
        count = aStream.ReadInt();
    }
    fImageData = aStream.ReadTBytes(count);
}

void TZorvImageTagInfo::SaveToStream(TStream& aStream)
{
    // Legacy data is converted to PNG before writing, so every saved record is versioned PNG. This
    // changes the entry itself, even though the call only writes.
    if (fFormat == kFormatLegacyZlib && !fImageData.isEmpty())
        ConvertToPng();
    aStream.WriteString(fHint);
    aStream.WriteString(fMeta);
    // The -1 flag sits where the legacy layout has its byte count.
    aStream.WriteInt(kVersionedImageFlag);
    aStream.WriteInt(kImageTagVersion);
    aStream.WriteInt(fFormat);
    aStream.WriteInt(static_cast<qint32>(fImageData.size()));
    aStream.WriteBuffer(fImageData.constData(), fImageData.size());
}

void TZorvImageTagInfo::SaveToFile(const QString& fn) const
{
    if (fImageData.isEmpty())
        return;
    // The file suffix chooses the image format when QImageWriter supports it; otherwise PNG is
    // written under the given name.
    QByteArray format = QFileInfo(fn).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded in memory first, so the file is only replaced once the whole image has
    // been encoded.
    if (!AsBitmap().save(&buffer, format.constData()))
        throw EZorvImageError(QStringLiteral("The image cannot be saved as \"%1\".").arg(fn));
    TZorvFileUtils::SaveFileAtomically(fn, bytes);
}

std::unique_ptr<TZorvTagInfo> TZorvImageTagInfo::Copy() const
{
    auto copy = std::make_unique<TZorvImageTagInfo>();
    copy->fHint = fHint;
    // Copying through a bitmap gives the copy PNG data and new meta, also for legacy entries.
    copy->SetAsBitmap(AsBitmap());
    return copy;
}

void TZorvImageTagInfo::ConvertToPng()
{
    // Decoding and encoding again replaces the format, the data and the meta together.
    SetAsBitmap(AsBitmap());
}

// ---- tag lists -------------------------------------------------------------

std::vector<TZorvTagList::TItem>::iterator TZorvTagList::Locate(const QString& aKey)
{
    // An unsorted list is searched linearly and gives end() when the key is missing. A sorted list
    // gives the lower bound, which is also where a new key belongs. Callers must check at->Key ==
    // key in both cases.
    if (!fSorted)
        return std::find_if(fItems.begin(), fItems.end(), [&aKey](const TItem& item) { return item.Key == aKey; });
    return std::lower_bound(fItems.begin(), fItems.end(), aKey,
                            [](const TItem& item, const QString& key) { return item.Key < key; });
}

TZorvTagInfo* TZorvTagList::Find(const QString& aName) const
{
    // The lookup goes through the hash, so it works the same for sorted and unsorted lists; it
    // gives nullptr when the name is absent.
    return fByKey.value(TZorvTextCompare::UnicodeKey(aName));
}

TZorvTagInfo& TZorvTagList::Put(const QString& aName, std::unique_ptr<TZorvTagInfo> aTag)
{
    QString key = TZorvTextCompare::UnicodeKey(aName);
    // The reference is taken before aTag moves into the vector; the entry keeps its address
    // because a unique_ptr owns it.
    TZorvTagInfo& tag = *aTag;
    const auto at = Locate(key);
    // An existing key keeps its position and takes the new spelling of the name and the new entry.
    // The old entry is destroyed here, and the hash is pointed at the new one below.
    if (at != fItems.end() && at->Key == key) {
        at->Name = aName;
        at->Tag = std::move(aTag);
    } else {
        // In an unsorted list Locate gave end(), so the new key is appended; in a sorted list the
        // insert keeps key order.
        fItems.insert(at, {key, aName, std::move(aTag)});
    }
    fByKey.insert(std::move(key), &tag);
    return tag;
}

// Adds many entries with a single sort at the end instead of one ordered insert for each.
void TZorvTagList::PutAll(std::vector<TNamedTag> aTags)
{
    // Where each name already is, so that a later entry of a name replaces
    // the earlier one in place, as Put does.
    QHash<QString, std::size_t> at;
    for (std::size_t i = 0; i < fItems.size(); ++i)
        at.insert(fItems[i].Key, i);
    for (TNamedTag& named : aTags) {
        QString key = TZorvTextCompare::UnicodeKey(named.Name);
        // Inserted before named.Tag is moved from. A later duplicate overwrites the hash value
        // just as it overwrites the vector slot.
        fByKey.insert(key, named.Tag.get());
        const auto found = at.constFind(key);
        if (found != at.constEnd()) {
            fItems[*found].Name = std::move(named.Name);
            fItems[*found].Tag = std::move(named.Tag);
        } else {
            at.insert(key, fItems.size());
            fItems.push_back({std::move(key), std::move(named.Name), std::move(named.Tag)});
        }
    }
    // Keys are unique by now, so one sort restores key order.
    if (fSorted)
        std::sort(fItems.begin(), fItems.end(), [](const TItem& a, const TItem& b) { return a.Key < b.Key; });
}

// Returns false when the name is absent. Erasing destroys the entry, so any pointer from Find to
// it becomes invalid.
bool TZorvTagList::Remove(const QString& aName)
{
    const QString key = TZorvTextCompare::UnicodeKey(aName);
    const auto at = Locate(key);
    if (at == fItems.end() || at->Key != key)
        return false;
    fItems.erase(at);
    fByKey.remove(key);
    return true;
}

// Returns the names in key order without reordering the list: a sorted list already has that
// order, and an unsorted one is sorted through pointers.
QStringList TZorvTagList::SortedNames() const
{
    std::vector<const TItem*> items;
    for (const TItem& item : fItems)
        items.push_back(&item);
    if (!fSorted)
        std::sort(items.begin(), items.end(), [](const TItem* a, const TItem* b) { return a->Key < b->Key; });
    QStringList names;
    for (const TItem* item : items)
        names.append(item->Name);
    return names;
}

// ---- databases -------------------------------------------------------------

TZorvTagDatabase::TZorvTagDatabase(std::unique_ptr<TZorvTagInfo> aEmptyTag) : fDefaultTag(std::move(aEmptyTag)) {}

TZorvTagDatabase::~TZorvTagDatabase() = default;

// The aLang list is skipped for an empty aLang. aSource tells which list answered, and the
// returned reference lives as long as that entry stays in its list.
const TZorvTagInfo& TZorvTagDatabase::GetTag(const QString& aTag, const QString& aLang,
                                             TZorvTagSourceType& aSource) const
{
    // With no override lists, only the defaults are asked.
    if (!fOverrides.empty()) {
        const TZorvTagList* list = aLang.isEmpty() ? nullptr : FindList(aLang);
        if (const TZorvTagInfo* tag = list ? list->Find(aTag) : nullptr) {
            aSource = stOverride;
            return *tag;
        }
        if (const TZorvTagInfo* tag = fOverrides.front().Tags->Find(aTag)) {
            aSource = stDefaultLangOverride;
            return *tag;
        }
    }
    return GetDefaultTag(aTag, aSource);
}

const TZorvTagInfo& TZorvTagDatabase::GetDefaultTag(const QString& aTag, TZorvTagSourceType& aSource) const
{
    if (const TZorvTagInfo* tag = fDefaults.Find(aTag)) {
        aSource = stDefault;
        return *tag;
    }
    aSource = stNotFound;
    // The shared empty tag given at construction; it does not carry the name that was asked for.
    return *fDefaultTag;
}

QString TZorvTagDatabase::TagHint(const QString& aTag, const QString& aLang) const
{
    TZorvTagSourceType source;
    return GetTag(aTag, aLang, source).Hint();
}

TZorvTagList* TZorvTagDatabase::FindList(const QString& aLang) const
{
    return fListByKey.value(TZorvTextCompare::UnicodeKey(aLang));
}

// Returns an existing list for the code even when aSorted differs from how it was made. A new list
// goes to the end of fOverrides, and the caller re-sorts if order matters.
TZorvTagList& TZorvTagDatabase::FindOrAppendList(const QString& aLang, bool aSorted)
{
    QString key = TZorvTextCompare::UnicodeKey(aLang);
    if (TZorvTagList* list = fListByKey.value(key))
        return *list;
    auto tags = std::make_unique<TZorvTagList>(aSorted);
    TZorvTagList& list = *tags;
    // The hash holds the list's own address. Because the vector holds unique_ptrs, that address
    // stays valid when fOverrides grows or is sorted.
    fListByKey.insert(key, &list);
    fOverrides.push_back({std::move(key), aLang, std::move(tags)});
    return list;
}

void TZorvTagDatabase::SortLists()
{
    // Afterwards, front() is the list whose key sorts first.
    std::sort(fOverrides.begin(), fOverrides.end(),
              [](const TLanguageList& a, const TLanguageList& b) { return a.Key < b.Key; });
}

TZorvTagInfo& TZorvTagDatabase::FindOrAddTag(const QString& aTag, const QString& aLang)
{
    // An empty database gets an "EN" list as its first override list.
    if (fOverrides.empty())
        FindOrAppendList(QStringLiteral("EN"), false);
    TZorvTagList* list = fOverrides.front().Tags.get();
    if (!aLang.isEmpty()) {
        const std::size_t lists = fOverrides.size();
        list = &FindOrAppendList(aLang, false);
        // The lists are sorted again only when one was added, keeping fOverrides in key order.
        if (fOverrides.size() != lists)
            SortLists();
    }
    if (TZorvTagInfo* tag = list->Find(aTag))
        return *tag;
    // The new entry is the empty one NewTag makes, for the caller to fill.
    return list->Put(aTag, NewTag());
}

TZorvTagInfo& TZorvTagDatabase::FindOrAddDefaultTag(const QString& aTag)
{
    if (TZorvTagInfo* tag = fDefaults.Find(aTag))
        return *tag;
    return fDefaults.Put(aTag, NewTag());
}

// Reads a count and that many name and entry pairs. Pairs read before a failure are still added to
// aList before the exception passes on, so a damaged stream keeps everything before the damage.
void TZorvTagDatabase::ReadEntries(TStream& aStream, TZorvTagList& aList)
{
    const qint32 count = aStream.ReadCount(kMinItemBytes);
    std::vector<TZorvTagList::TNamedTag> read;
    try {
        for (qint32 i = 0; i < count; ++i) {
            QString name = aStream.ReadString();
            std::unique_ptr<TZorvTagInfo> tag = NewTag();
            tag->LoadFromStream(aStream);
            read.push_back({std::move(name), std::move(tag)});
        }
    } catch (...) {
        aList.PutAll(std::move(read));
        throw;
    }
    aList.PutAll(std::move(read));
}

void TZorvTagDatabase::WriteEntries(TStream& aStream, const TZorvTagList& aList)
{
    // Entries are written in list order: key order for sorted lists, insertion order otherwise.
    aStream.WriteInt(aList.Count());
    for (int i = 0; i < aList.Count(); ++i) {
        aStream.WriteString(aList.Name(i));
        aList.Tag(i).SaveToStream(aStream);
    }
}

// Merges into what is already there: the defaults first, then for each language code its entries
// into that code's list, made sorted if new. The lists are re-sorted even when reading fails, so
// the key order holds for whatever was read.
void TZorvTagDatabase::LoadFromStream(TStream& aStream)
{
    ReadEntries(aStream, fDefaults);
    const qint32 languages = aStream.ReadCount(kMinItemBytes);
    try {
        for (qint32 i = 0; i < languages; ++i) {
            const QString code = aStream.ReadString();
            ReadEntries(aStream, FindOrAppendList(code, true));
        }
    } catch (...) {
        SortLists();
        throw;
    }
    SortLists();
}

// Layout: the default entries, the number of override lists, then each list's code and entries in
// fOverrides order.
void TZorvTagDatabase::SaveToStream(TStream& aStream)
{
    WriteEntries(aStream, fDefaults);
    aStream.WriteInt(static_cast<qint32>(fOverrides.size()));
    for (const TLanguageList& list : fOverrides) {
        aStream.WriteString(list.Code);
        WriteEntries(aStream, *list.Tags);
    }
}

void TZorvTagDatabase::SaveToFile(const QString& fn)
{
    // Built in memory and written in one step, so an exception in SaveToStream leaves the file as
    // it was.
    TMemoryStream record;
    SaveToStream(record);
    TZorvFileUtils::SaveFileAtomically(fn, record.Data());
}

void TZorvTagDatabase::LoadFromFile(const QString& fn)
{
    TFileStream file(fn, TFileStream::TFileMode::fmOpenRead);
    // Set before loading, so a load that fails partway still counts as a change.
    fDirty = true;
    LoadFromStream(file);
}

void TZorvTagDatabase::ReplaceFromFile(const QString& fn)
{
    // The file is opened before Clear, so a file that cannot be opened leaves the database as it
    // was.
    TFileStream file(fn, TFileStream::TFileMode::fmOpenRead);
    Clear();
    fDirty = true;
    LoadFromStream(file);
}

void TZorvTagDatabase::Export(const QString& fn)
{
    TMemoryStream record;
    // Writes a byte-order mark, then only the default entries; Import reads the mark back without
    // checking it.
    record.WriteWideChar(u'\xFEFF');
    WriteEntries(record, fDefaults);
    TZorvFileUtils::SaveFileAtomically(fn, record.Data());
}

void TZorvTagDatabase::Import(const QString& fn)
{
    TFileStream file(fn, TFileStream::TFileMode::fmOpenRead);
    file.ReadWideChar();
    // Entries from the file replace defaults of the same name and add all the others.
    ReadEntries(file, fDefaults);
}

void TZorvTagDatabase::Clear()
{
    // A new sorted default list; the empty tag given at construction stays.
    fDefaults = TZorvTagList(true);
    fOverrides.clear();
    fListByKey.clear();
}

void TZorvTagDatabase::DeleteDefaultTag(const QString& aTag)
{
    if (fDefaults.Remove(aTag))
        fDirty = true;
}

void TZorvTagDatabase::DeleteTag(const QString& aTag, const QString& aLang)
{
    if (fOverrides.empty())
        return;
    // An empty aLang means the first override list, as in GetTag.
    TZorvTagList* list = aLang.isEmpty() ? fOverrides.front().Tags.get() : FindList(aLang);
    if (list && list->Remove(aTag))
        fDirty = true;
}

void TZorvTagDatabase::FillLanguageList(QStringList& aList) const
{
    aList.clear();
    for (const TLanguageList& list : fOverrides)
        aList.append(list.Code);
}

void TZorvTagDatabase::FillTagNameList(QStringList& aList) const
{
    aList = fDefaults.SortedNames();
}

void TZorvTagDatabase::FillTagNameList(QStringList& aList, const QString& aLang) const
{
    aList.clear();
    if (fOverrides.empty())
        return;
    if (const TZorvTagList* list = aLang.isEmpty() ? fOverrides.front().Tags.get() : FindList(aLang))
        aList = list->SortedNames();
}

// Appends without clearing aTagNames; a name found in several lists is appended once per list.
void TZorvTagDatabase::CollectTagNames(QStringList& aTagNames) const
{
    for (int i = 0; i < fDefaults.Count(); ++i)
        aTagNames.append(fDefaults.Name(i));
    for (const TLanguageList& list : fOverrides) {
        for (int i = 0; i < list.Tags->Count(); ++i)
            aTagNames.append(list.Tags->Name(i));
    }
}

// Adds copies of the entry from aLang's list, from the first override list and from the defaults.
// Each copy is labeled aOwnerName, ':' and then the code, "EN" or "--". When aLang names the first
// list, that entry is added twice under two labels.
void TZorvTagDatabase::CollectTagVersions(const QString& aOwnerName, const QString& aTagName, const QString& aLang,
                                          std::vector<TZorvTagVersion>& aTagVersions) const
{
    const auto collect = [&](const TZorvTagList* aList, const QString& aLabel) {
        if (const TZorvTagInfo* tag = aList ? aList->Find(aTagName) : nullptr)
            aTagVersions.push_back({aOwnerName + u':' + aLabel, tag->Copy()});
    };
    if (!aLang.isEmpty())
        collect(FindList(aLang), aLang);
    if (!fOverrides.empty())
        collect(fOverrides.front().Tags.get(), QStringLiteral("EN"));
    collect(&fDefaults, QStringLiteral("--"));
}

// Reports entry counts as "{defaults:list1:list2...}", for example "{12:3:0}" for 12 defaults and
// two override lists, or "{}" when everything is empty.
QString TZorvTagDatabase::Status() const
{
    if (fDefaults.Count() == 0 && fOverrides.empty())
        return QStringLiteral("{}");
    QString status = u'{' + QString::number(fDefaults.Count());
    for (const TLanguageList& list : fOverrides)
        status += u':' + QString::number(list.Tags->Count());
    return status + u'}';
}

// Names are appended to dir directly, so dir is expected to end with '/'. The defaults go to a
// "defaults" folder, each override list to a folder named after its code, and each entry writes
// its own files there.
void TZorvTagDatabase::ExportToFiles(const QString& dir) const
{
    const auto exportList = [](const TZorvTagList& aList, const QString& aFolder) {
        makeFolder(aFolder);
        const QString prefix = aFolder + u'/';
        for (int i = 0; i < aList.Count(); ++i)
            aList.Tag(i).SaveToFile(prefix + validName(prefix, aList.Name(i)));
    };
    if (fDefaults.Count() > 0)
        exportList(fDefaults, dir + QStringLiteral("defaults"));
    for (const TLanguageList& list : fOverrides)
        exportList(*list.Tags, dir + validName(dir, list.Code));
}

// A search that can be resumed. iList -1 is the defaults and 0 onwards are the override lists;
// iTag and aPos give where the last match was. aPos -1 means the name is still to be checked;
// otherwise the search goes on in the entry's searched texts from aPos, counted across those texts
// joined end to end. A match leaves the position on it, and after a name match aPos stays -1, so
// the caller must advance aPos before calling again. On failure, all three are set past the end.
bool TZorvTagDatabase::FindNext(const QString& s, int& iList, int& iTag, int& aPos) const
{
    const QString needle = readableLower(s);
    const int lists = static_cast<int>(fOverrides.size());
    // An empty search text finds nothing. Each new list starts at its first entry with the name
    // not yet checked.
    for (; !needle.isEmpty() && iList < lists; ++iList, iTag = 0, aPos = -1) {
        const TZorvTagList& list = iList < 0 ? fDefaults : *fOverrides[iList].Tags;
        for (; iTag < list.Count(); ++iTag, aPos = -1) {
            if (aPos < 0 && readableLower(list.Name(iTag)).contains(needle))
                return true;
            qsizetype offset = 0;
            for (const QString& text : SearchedTexts(list.Tag(iTag), iList < 0)) {
                const QString lowered = readableLower(text);
                // Offsets run across the texts: with hint "abc" and text "xyz", position 4 is the
                // 'y' in the text.
                const qsizetype at = lowered.indexOf(needle, std::max<qsizetype>(aPos - offset, 0));
                if (at >= 0) {
                    aPos = static_cast<int>(offset + at);
                    return true;
                }
                offset += lowered.size();
            }
        }
    }
    iList = lists;
    iTag = 0;
    aPos = -1;
    return false;
}

// ---- text tag database -----------------------------------------------------

QString TZorvTextTagDatabase::TagText(const QString& aTag, const QString& aLang) const
{
    TZorvTagSourceType source;
    return GetTag(aTag, aLang, source).Text();
}

// Adds one row for each entry with non-empty text: "tag", the list id, name, hint, raw text, and
// the text stripped of HTML with &nbsp; as a space. The list id is "default" for the defaults,
// empty for the first override list and the code otherwise. Names starting with CSS_ are skipped.
void TZorvTextTagDatabase::CollectText(TZorvStringListList& aText, const QStringList& aLangs) const
{
    const auto processTagList = [&aText](const QString& aId, const TZorvTagList& aList) {
        for (int i = 0; i < aList.Count(); ++i) {
            const QString& name = aList.Name(i);
            if (name.startsWith(QStringLiteral("CSS_")))
                continue;
            const TZorvTextTagInfo& tag = EntryOf(aList, i);
            const QString clean = TZorvStringUtils::Trim(
                TZorvStringUtils::StripHtmlTags(tag.Text()).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")));
            if (!clean.isEmpty())
                aText.Add(new QStringList{QStringLiteral("tag"), aId, name, tag.Hint(), tag.Text(), clean});
        }
    };
    processTagList(QStringLiteral("default"), Defaults());
    if (!Overrides().empty())
        processTagList(QString(), *Overrides().front().Tags);
    for (const QString& lang : aLangs) {
        if (const TZorvTagList* list = FindList(lang))
            processTagList(lang, *list);
    }
}

QStringList TZorvTextTagDatabase::SearchedTexts(const TZorvTagInfo& aTag, bool aInDefaults) const
{
    // The cast relies on every entry of this database being a TZorvTextTagInfo.
    const auto& tag = static_cast<const TZorvTextTagInfo&>(aTag);
    // Hints are searched only in the defaults, and there FindNext offsets count the hint before
    // the text.
    return aInDefaults ? QStringList{tag.Hint(), tag.Text()} : QStringList{tag.Text()};
}

// ---- image tag database ----------------------------------------------------

QString TZorvImageTagDatabase::TagMeta(const QString& aTag, const QString& aLang) const
{
    TZorvTagSourceType source;
    return GetTag(aTag, aLang, source).Meta();
}

QImage TZorvImageTagDatabase::TagBitmap(const QString& aTag, const QString& aLang) const
{
    TZorvTagSourceType source;
    return GetTag(aTag, aLang, source).AsBitmap();
}

QStringList TZorvImageTagDatabase::SearchedTexts(const TZorvTagInfo& aTag, bool aInDefaults) const
{
    // Image entries are searched by hint, and only in the defaults; in override lists only their
    // names can match.
    return aInDefaults ? QStringList{aTag.Hint()} : QStringList();
}

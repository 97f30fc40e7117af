#pragma once
// Tag databases: named snippets for pages, each with one language-neutral
// default entry and optionally one entry per language code. A text tag holds
// a hint and an HTML fragment; an image tag a hint, a meta text and a picture
// stored as PNG (or, read from older streams, as zlib-compressed image bytes).
//
// Ownership: a database owns its entries and its tag lists; a lookup hands out
// a reference that lives until the entry is replaced or deleted; Copy and
// CollectTagVersions hand over new entries. Names and language codes compare
// with Unicode case folding, without locale, so their order does not change
// with the user. The defaults and lists read from a stream are sorted by name;
// lists made by setting a tag keep the order in which tags were added.
//
// Outside bytes: stream counts are checked against the bytes left, image
// bytes are decoded (and inflated, under a cap) only when asked for, and a
// read that fails raises and keeps the entries read before it. Tag names and
// language codes become file names only through MakeValidFilename.

#include "foundation/ZorvGenericLists.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TStream;

enum TZorvTagSourceType { stNotFound = 0, stDefault = 1, stDefaultLangOverride = 2, stOverride = 3 };

class TZorvTagInfo {
public:
    virtual ~TZorvTagInfo() = default;
    TZorvTagInfo(const TZorvTagInfo&) = delete;
    TZorvTagInfo& operator=(const TZorvTagInfo&) = delete;

    const QString& Hint() const { return fHint; }
    void SetHint(const QString& aHint) { fHint = aHint; }

    virtual void LoadFromStream(TStream& aStream) = 0;
    // Not const: an image entry in the legacy form is converted to PNG first.
    virtual void SaveToStream(TStream& aStream) = 0;
    // Writes the entry's file or files named after fn.
    virtual void SaveToFile(const QString& fn) const = 0;
    virtual std::unique_ptr<TZorvTagInfo> Copy() const = 0;

protected:
    TZorvTagInfo() = default;

    QString fHint;
};

class TZorvTextTagInfo : public TZorvTagInfo {
public:
    TZorvTextTagInfo() = default;

    const QString& Text() const { return fText; }
    void SetText(const QString& aText) { fText = aText; }

    void LoadFromStream(TStream& aStream) override;
    void SaveToStream(TStream& aStream) override;
    // fn + ".hint" when the hint is not empty and fn + ".xhtml" when the text
    // is not empty: UTF-8 text files with CR LF line ends.
    void SaveToFile(const QString& fn) const override;
    std::unique_ptr<TZorvTagInfo> Copy() const override;

private:
    QString fText;
};

class TZorvImageTagInfo : public TZorvTagInfo {
public:
    // fFormat values: the stored bytes are PNG, or zlib-compressed image bytes.
    static constexpr qint32 kFormatLegacyZlib = 0;
    static constexpr qint32 kFormatPng = 1;
    // The pixel format named in the meta text of every picture.
    static constexpr const char* kPixelFormatName = "RGBA";

    TZorvImageTagInfo() = default;

    const QString& Meta() const { return fMeta; }
    qint32 Format() const { return fFormat; }
    const QByteArray& StoredBytes() const { return fImageData; }
    bool HasImage() const { return !fImageData.isEmpty(); }

    // A new bitmap; the empty bitmap when there are no stored bytes. Raises
    // EZorvImageError (or EZDecompressionError) when the bytes do not decode.
    QImage AsBitmap() const;
    // Stores the bitmap as PNG and rebuilds the meta text; the empty bitmap
    // leaves no stored bytes and an empty meta. The old picture is dropped
    // only once the new one is encoded.
    void SetAsBitmap(const QImage& aBitmap);
    // A new stream at position 0: the picture as PNG, or for the legacy form
    // an inflating stream over the stored bytes; empty without stored bytes.
    std::unique_ptr<TStream> AsStream() const;
    // "data:image/png;base64," and the Base64 text of the picture as PNG (a
    // legacy picture is converted for it).
    QString AsBase64String() const;

    void LoadFromStream(TStream& aStream) override;
    void SaveToStream(TStream& aStream) override;
    // The picture in the encoding the file name's extension names, PNG when
    // it names none that can be written.
    void SaveToFile(const QString& fn) const override;
    std::unique_ptr<TZorvTagInfo> Copy() const override;

private:
    void ConvertToPng();

    QString fMeta;
    qint32 fFormat = kFormatLegacyZlib;
    QByteArray fImageData;
};

// Named entries with names unique without regard to case (their simple
// Unicode case folding), in folded-name order or in the order added.
class TZorvTagList {
public:
    explicit TZorvTagList(bool aSorted) : fSorted(aSorted) {}

    int Count() const { return static_cast<int>(fItems.size()); }
    const QString& Name(int aIndex) const { return fItems[aIndex].Name; }
    // The list owns its entries, not their state: a const list lends them out.
    TZorvTagInfo& Tag(int aIndex) const { return *fItems[aIndex].Tag; }
    // Null when absent.
    TZorvTagInfo* Find(const QString& aName) const;
    // Replaces (and frees) an entry of the same name, or adds one.
    TZorvTagInfo& Put(const QString& aName, std::unique_ptr<TZorvTagInfo> aTag);
    // Puts each entry in turn, as Put would, in time n log n whatever the
    // order of the names.
    struct TNamedTag {
        QString Name;
        std::unique_ptr<TZorvTagInfo> Tag;
    };
    void PutAll(std::vector<TNamedTag> aTags);
    bool Remove(const QString& aName);
    QStringList SortedNames() const;

private:
    struct TItem {
        QString Key;
        QString Name;
        std::unique_ptr<TZorvTagInfo> Tag;
    };

    std::vector<TItem>::iterator Locate(const QString& aKey);

    bool fSorted;
    std::vector<TItem> fItems;
    QHash<QString, TZorvTagInfo*> fByKey;
};

// A copy of one version of a tag under a label such as "owner:EN".
struct TZorvTagVersion {
    QString Label;
    std::unique_ptr<TZorvTagInfo> Tag;
};

class TZorvTagDatabase {
public:
    virtual ~TZorvTagDatabase();
    TZorvTagDatabase(const TZorvTagDatabase&) = delete;
    TZorvTagDatabase& operator=(const TZorvTagDatabase&) = delete;

    // An empty entry of the database's kind.
    virtual std::unique_ptr<TZorvTagInfo> NewTag() const = 0;

    // The entry to show for aLang: the language's own, else the first tag
    // list's (in code order), else the default, else an empty entry.
    const TZorvTagInfo& GetTag(const QString& aTag, const QString& aLang, TZorvTagSourceType& aSource) const;
    const TZorvTagInfo& GetDefaultTag(const QString& aTag, TZorvTagSourceType& aSource) const;
    QString TagHint(const QString& aTag, const QString& aLang) const;

    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream);
    void SaveToFile(const QString& fn);
    // Merges the file's entries into the database and sets Dirty.
    void LoadFromFile(const QString& fn);
    // Empties the database once the file is open, then reads it; sets Dirty.
    void ReplaceFromFile(const QString& fn);
    // The export file: a byte-order mark and the default entries only.
    void Export(const QString& fn);
    // Merges an export file's entries into the defaults; Dirty stays.
    void Import(const QString& fn);
    void Clear();

    void DeleteDefaultTag(const QString& aTag);
    // From the language's list, the first list when aLang is empty.
    void DeleteTag(const QString& aTag, const QString& aLang);

    void FillLanguageList(QStringList& aList) const;
    void FillTagNameList(QStringList& aList) const;
    void FillTagNameList(QStringList& aList, const QString& aLang) const;
    void CollectTagNames(QStringList& aTagNames) const;
    void CollectTagVersions(const QString& aOwnerName, const QString& aTagName, const QString& aLang,
                            std::vector<TZorvTagVersion>& aTagVersions) const;
    // "{" defaults ":" each list's count "}", or "{}" when empty.
    QString Status() const;
    // dir ends with a delimiter: dir + "defaults" holds the default entries,
    // dir + code each language's entries, all under valid file names.
    void ExportToFiles(const QString& dir) const;

    // A search cursor over the entries: iList -1 for the defaults, then the
    // tag lists in code order; iTag the entry; aPos -1 before the entry's
    // name is tested, else the position within its searched texts (hint and
    // text run on as one). Start at (-1, 0, -1) and, after a match, advance
    // aPos by one. True at a match (aPos -1 for a match in the name); false
    // once past the end, with iList at the number of lists.
    bool FindNext(const QString& s, int& iList, int& iTag, int& aPos) const;

    bool Dirty() const { return fDirty; }
    void SetDirty(bool aDirty) { fDirty = aDirty; }
    // A back-reference for the owner's use; the database never reads it.
    void* Node() const { return fNode; }
    void SetNode(void* aNode) { fNode = aNode; }

protected:
    explicit TZorvTagDatabase(std::unique_ptr<TZorvTagInfo> aEmptyTag);

    // The entry to set for the language (the first list when aLang is
    // empty), made when absent; a database without lists first gets "EN".
    TZorvTagInfo& FindOrAddTag(const QString& aTag, const QString& aLang);
    TZorvTagInfo& FindOrAddDefaultTag(const QString& aTag);
    // The texts FindNext searches after an entry's name.
    virtual QStringList SearchedTexts(const TZorvTagInfo& aTag, bool aInDefaults) const = 0;

    struct TLanguageList {
        QString Key;
        QString Code;
        std::unique_ptr<TZorvTagList> Tags;
    };

    const TZorvTagList& Defaults() const { return fDefaults; }
    const std::vector<TLanguageList>& Overrides() const { return fOverrides; }
    // Null when the database has no list for aLang.
    TZorvTagList* FindList(const QString& aLang) const;

private:
    // A list made when absent goes at the end: SortLists puts the lists back
    // in code order.
    TZorvTagList& FindOrAppendList(const QString& aLang, bool aSorted);
    void SortLists();
    void ReadEntries(TStream& aStream, TZorvTagList& aList);
    void WriteEntries(TStream& aStream, const TZorvTagList& aList);

    std::unique_ptr<TZorvTagInfo> fDefaultTag;
    TZorvTagList fDefaults{true};
    std::vector<TLanguageList> fOverrides;
    QHash<QString, TZorvTagList*> fListByKey;
    void* fNode = nullptr;
    bool fDirty = false;
};

// What the two kinds of database share: entries of one kind, whose content
// (a text, a picture) SetContent stores.
template <typename TInfo, typename TContent, void (TInfo::*SetContent)(const TContent&)>
class TZorvTagDatabaseOf : public TZorvTagDatabase {
public:
    std::unique_ptr<TZorvTagInfo> NewTag() const override { return std::make_unique<TInfo>(); }
    const TInfo& GetTag(const QString& aTag, const QString& aLang, TZorvTagSourceType& aSource) const
    {
        return static_cast<const TInfo&>(TZorvTagDatabase::GetTag(aTag, aLang, aSource));
    }
    // Find or make the entry, set its hint and content, and mark the change.
    void SetDefaultTag(const QString& aTag, const TContent& aContent, const QString& aHint)
    {
        Set(static_cast<TInfo&>(FindOrAddDefaultTag(aTag)), aContent, aHint);
    }
    void SetTag(const QString& aTag, const QString& aLang, const TContent& aContent, const QString& aHint)
    {
        Set(static_cast<TInfo&>(FindOrAddTag(aTag, aLang)), aContent, aHint);
    }

protected:
    TZorvTagDatabaseOf() : TZorvTagDatabase(std::make_unique<TInfo>()) {}

    static const TInfo& EntryOf(const TZorvTagList& aList, int aIndex)
    {
        return static_cast<const TInfo&>(aList.Tag(aIndex));
    }

private:
    void Set(TInfo& aTag, const TContent& aContent, const QString& aHint)
    {
        SetDirty(true);
        aTag.SetHint(aHint);
        (aTag.*SetContent)(aContent);
    }
};

class TZorvTextTagDatabase : public TZorvTagDatabaseOf<TZorvTextTagInfo, QString, &TZorvTextTagInfo::SetText> {
public:
    TZorvTextTagDatabase() = default;

    QString TagText(const QString& aTag, const QString& aLang) const;
    // Rows of six texts for translators: "tag", the list's id ("default",
    // "" for the first list, else the code), the name, the hint, the text and
    // the text without HTML; from the defaults, the first list and each
    // listed language's list. Names starting "CSS_" and empty texts are left
    // out. The rows are new string lists: an owning aText frees them.
    void CollectText(TZorvStringListList& aText, const QStringList& aLangs) const;

protected:
    QStringList SearchedTexts(const TZorvTagInfo& aTag, bool aInDefaults) const override;
};

class TZorvImageTagDatabase
    : public TZorvTagDatabaseOf<TZorvImageTagInfo, QImage, &TZorvImageTagInfo::SetAsBitmap> {
public:
    TZorvImageTagDatabase() = default;

    QString TagMeta(const QString& aTag, const QString& aLang) const;
    // The empty bitmap for an absent tag; raises as AsBitmap does.
    QImage TagBitmap(const QString& aTag, const QString& aLang) const;

protected:
    QStringList SearchedTexts(const TZorvTagInfo& aTag, bool aInDefaults) const override;
};

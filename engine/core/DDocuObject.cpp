/*
 * Gives nodes their documentation: a link and an owned list of keyed, translated RTF documents.
 * Both are held in one TDocumentation, created on first write through Documentation() and freed by
 * Tidy once the link and the list are both empty. Methods that only read test fDocumentation or
 * DocCount before touching it, so an object without documentation allocates nothing. WriteBin and
 * ReadBin share one layout: link, document count, each document, then a version int of 0.
 */
#include "engine/core/DDocuObject.h"

#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextCompare.h"
#include "foundation/ZorvTranslatedText.h"

#include <algorithm>

DDocuObject::DDocuObject() = default;

DDocuObject::~DDocuObject() = default;

qint32 DDocuObject::ClassID() const
{
    return kvDOCOBJ;
}

// The object has no name of its own, so a new one is dropped.
void DDocuObject::SetName(const QString&) {}

DDocuObject::TDocumentation& DDocuObject::Documentation()
{
    if (!fDocumentation)
        fDocumentation = std::make_unique<TDocumentation>();
    return *fDocumentation;
}

void DDocuObject::Tidy()
{
    if (fDocumentation && fDocumentation->link.isEmpty() && fDocumentation->docs.Count() == 0)
        fDocumentation.reset();
}

const QString& DDocuObject::GetHyperLink() const
{
    // A static empty string keeps the returned reference valid when there is no documentation.
    static const QString none;
    return fDocumentation ? fDocumentation->link : none;
}

void DDocuObject::SetHyperlink(const QString& aLink)
{
    Documentation().link = aLink;
    // Calling Tidy right after the set means that an empty link on an object without documents
    // frees the storage Documentation() just made.
    Tidy();
    Changed(KV_ChangeType::changed_docs);
}

TZorvTranslatedRtfDocItem* DDocuObject::SetDoc(const QString& aKey, const QString& aTitle, const QString& aText,
                                               const QString& aLang, TStream* aRtfStream, qint32)
{
    Changed(KV_ChangeType::changed_docs);
    TZorvTranslatedRtfDocItem* doc = GetDoc(aKey);
    // Keys match without ASCII case, so SetDoc with Intro updates a document stored as intro
    // instead of adding a second one.
    if (!doc) {
        doc = new TZorvTranslatedRtfDocItem();
        doc->SetKey(aKey);
        Documentation().docs.Add(doc);
    }
    TZorvRtfDocItem& version = doc->GetTranslationDocItem(aLang);
    version.SetTitle(aTitle.isEmpty() ? aKey : aTitle);
    version.SetText(aText);
    if (aRtfStream)
        version.LoadRtfFromStream(*aRtfStream, -1);
    return doc;
}

TZorvTranslatedRtfDocItem* DDocuObject::GetDoc(int anIndex) const
{
    return DocCount() > 0 ? fDocumentation->docs[anIndex] : nullptr;
}

TZorvTranslatedRtfDocItem* DDocuObject::GetDoc(const QString& aName) const
{
    if (DocCount() == 0)
        return nullptr;
    for (TZorvTranslatedRtfDocItem* doc : fDocumentation->docs) {
        if (TZorvTextCompare::AsciiSame(doc->Key(), aName))
            return doc;
    }
    return nullptr;
}

QString DDocuObject::GetDocName(int anIndex) const
{
    return DocCount() > 0 ? fDocumentation->docs[anIndex]->Key() : QString();
}

QString DDocuObject::GetTextOnlyDoc(const QString& aName) const
{
    const TZorvTranslatedRtfDocItem* doc = GetDoc(aName);
    return doc ? doc->Translated().Text() : QString();
}

void DDocuObject::DeleteDoc(const QString& aName)
{
    if (DocCount() == 0)
        return;
    if (TZorvTranslatedRtfDocItem* doc = GetDoc(aName))
        fDocumentation->docs.Remove(doc);
    Tidy();
    Changed(KV_ChangeType::changed_docs);
}

void DDocuObject::DeleteDocs()
{
    if (!fDocumentation)
        return;
    // The link survives, so Tidy keeps the storage while a link is set.
    fDocumentation->docs.Clear();
    Tidy();
}

void DDocuObject::CollectDocNames(QStringList& aList) const
{
    if (DocCount() == 0)
        return;
    // Keys already listed are passed over by the list's rule for names:
    // the user's locale, case ignored.
    for (const TZorvTranslatedRtfDocItem* doc : fDocumentation->docs) {
        const QString key = doc->Key();
        const bool listed = std::any_of(aList.begin(), aList.end(),
                                        [&key](const QString& s) { return TZorvTextCompare::LocaleSame(s, key); });
        if (!listed)
            aList.append(key);
    }
}

void DDocuObject::ReadBin(TStream& aStream)
{
    const QString link = aStream.ReadString();
    DeleteDocs();
    // Setting only a non-empty link avoids allocating storage for an object that reads back empty.
    if (!link.isEmpty())
        Documentation().link = link;
    else if (fDocumentation)
        fDocumentation->link.clear();
    const qint32 count = aStream.ReadInt();
    // Documents are added as they are read, never reserved from the count.
    for (qint32 i = 0; i < count; ++i) {
        // The document is held by a unique_ptr until it is loaded, so a throw from LoadFromStream
        // frees it rather than leaving it in the list.
        auto doc = std::make_unique<TZorvTranslatedRtfDocItem>();
        doc->LoadFromStream(aStream);
        Documentation().docs.Add(doc.release());
    }
    Tidy();
    aStream.ReadVersion(0, QStringLiteral("DDocuObject.ReadBin"));
}

void DDocuObject::WriteBin(TStream& aStream) const
{
    aStream.WriteString(GetHyperLink());
    aStream.WriteInt(DocCount());
    if (fDocumentation) {
        for (const TZorvTranslatedRtfDocItem* doc : fDocumentation->docs)
            doc->SaveToStream(aStream);
    }
    // The trailing 0 is the version that ReadBin checks last.
    aStream.WriteInt(0);
}

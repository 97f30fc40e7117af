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

void DDocuObject::SetName(const QString&) {}

void DDocuObject::SetHyperlink(const QString& aLink)
{
    fLink = aLink;
    Changed(KV_ChangeType::changed_docs);
}

TZorvTranslatedRtfDocItem* DDocuObject::SetDoc(const QString& aKey, const QString& aTitle, const QString& aText,
                                               const QString& aLang, TStream* aRtfStream, qint32)
{
    Changed(KV_ChangeType::changed_docs);
    if (!fDocs)
        fDocs = std::make_unique<TZorvObjectList<TZorvTranslatedRtfDocItem>>(true);
    TZorvTranslatedRtfDocItem* doc = GetDoc(aKey);
    if (!doc) {
        doc = new TZorvTranslatedRtfDocItem();
        doc->SetKey(aKey);
        fDocs->Add(doc);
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
    return fDocs ? (*fDocs)[anIndex] : nullptr;
}

TZorvTranslatedRtfDocItem* DDocuObject::GetDoc(const QString& aName) const
{
    if (!fDocs)
        return nullptr;
    for (TZorvTranslatedRtfDocItem* doc : *fDocs) {
        if (TZorvTextCompare::AsciiSame(doc->Key(), aName))
            return doc;
    }
    return nullptr;
}

QString DDocuObject::GetDocName(int anIndex) const
{
    return fDocs ? (*fDocs)[anIndex]->Key() : QString();
}

QString DDocuObject::GetTextOnlyDoc(const QString& aName) const
{
    const TZorvTranslatedRtfDocItem* doc = GetDoc(aName);
    return doc ? doc->Translated().Text() : QString();
}

void DDocuObject::DeleteDoc(const QString& aName)
{
    if (!fDocs)
        return;
    if (TZorvTranslatedRtfDocItem* doc = GetDoc(aName))
        fDocs->Remove(doc);
    if (fDocs->Count() == 0)
        fDocs.reset();
    Changed(KV_ChangeType::changed_docs);
}

void DDocuObject::DeleteDocs()
{
    fDocs.reset();
}

void DDocuObject::CollectDocNames(QStringList& aList) const
{
    if (!fDocs)
        return;
    // Keys already listed are passed over by the list's rule for names:
    // the user's locale, case ignored.
    for (const TZorvTranslatedRtfDocItem* doc : *fDocs) {
        const QString key = doc->Key();
        const bool listed = std::any_of(aList.begin(), aList.end(),
                                        [&key](const QString& s) { return TZorvTextCompare::LocaleSame(s, key); });
        if (!listed)
            aList.append(key);
    }
}

void DDocuObject::ReadBin(TStream& aStream)
{
    fLink = aStream.ReadString();
    DeleteDocs();
    const qint32 count = aStream.ReadInt();
    if (count > 0) {
        // Documents are added as they are read, never reserved from the count.
        fDocs = std::make_unique<TZorvObjectList<TZorvTranslatedRtfDocItem>>(true);
        for (qint32 i = 0; i < count; ++i) {
            auto doc = std::make_unique<TZorvTranslatedRtfDocItem>();
            doc->LoadFromStream(aStream);
            fDocs->Add(doc.release());
        }
    }
    aStream.ReadVersion(0, QStringLiteral("DDocuObject.ReadBin"));
}

void DDocuObject::WriteBin(TStream& aStream) const
{
    aStream.WriteString(fLink);
    aStream.WriteInt(DocCount());
    if (fDocs) {
        for (const TZorvTranslatedRtfDocItem* doc : *fDocs)
            doc->SaveToStream(aStream);
    }
    aStream.WriteInt(0);
}

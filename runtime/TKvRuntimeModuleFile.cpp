// The module file: one zlib stream holding the file version, the knowledge
// base, its database configuration and the module record.

#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_FileStream.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvImageList.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "runtime/TKvRuntimeModule.h"

namespace {

// The smallest record a data item or a section can have: an empty tag
// database, twelve empty properties and a version word.
constexpr qint64 kMinRecordBytes = 8 + 12 * 16 + 4;

// Sets a flag for as long as it lives.
class TFlagScope {
public:
    // The referenced flag must outlive this object; LoadFromStream uses it so that fLoading is
    // cleared even when reading throws partway.
    explicit TFlagScope(bool& aFlag) : fFlag(aFlag) { fFlag = true; }
    ~TFlagScope() { fFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& fFlag;
};

// Maps the type word stored before each section record to a section class; an unknown type throws,
// which sends LoadFromStream into its cleanup path.
std::unique_ptr<TKvRuntimeSection> newSection(qint32 aType, TKvRuntimeModule* aModule)
{
    switch (aType) {
    case rstMessage:
        return std::make_unique<TKvRuntimeMsgSection>(aModule);
    case rstData:
        return std::make_unique<TKvRuntimeDataSection>(aModule);
    case rstSummary:
        return std::make_unique<TKvRuntimeSummarySection>(aModule);
    case rstReportBuilder:
        return std::make_unique<TKvRuntimeReportBuilderSection>(aModule);
    default:
        throw KalvorinStreamReadException(
            QStringLiteral("TKvRuntimeModule.LoadFromStream: unknown section type %1").arg(aType));
    }
}

}  // namespace

// The order of these sixteen properties is the order SaveToStream writes them and LoadFromStream
// reads them, so reordering or inserting one changes the file layout.
std::array<TKvRuntimeProperty*, 16> TKvRuntimeModule::StoredSettings()
{
    return {&fPropAuthor,
            &fPropOrganization,
            &fPropCaption,
            &fPropPassword,
            &fPropShowDevelopmentDocs,
            &fPropShowPrivateDocs,
            &fPropIntermediatesDisplayLevel,
            &fPropOnOpenScript,
            &fPropOnCloseScript,
            &fPropDataSortMethod,
            &fPropProjectGuid,
            &fPropSessionDataRestore,
            &fPropPhoneHomeUrl,
            &fPropPhoneHomeEmail,
            &fPropPhoneHomeAction,
            &fPropPhoneHomeDestination};
}

void TKvRuntimeModule::SaveToFile(const QString& fn)
{
    TZorvFileSaveStream stream(fn, true);
    SaveToFile(stream);
    // fDirty is cleared only after Finish returns, so a save that throws leaves the module marked
    // as changed.
    stream.Finish();
    fDirty = false;
}

// The layout is file version 0, version word, knowledge base, version word, database
// configuration, module record and a final version word; LoadFromFile reads the same sequence.
void TKvRuntimeModule::SaveToFile(TStream& aStream)
{
    aStream.WriteInt(0);
    aStream.WriteInt(0);
    fKB->SaveKbToStream(aStream);
    aStream.WriteInt(0);
    fKB->SaveDbCfgToStream(aStream, nullptr);
    SaveToStream(aStream);
    aStream.WriteInt(0);
}

void TKvRuntimeModule::LoadFromFile(const QString& fn)
{
    TKvFileLoadStream stream(fn);
    LoadFromFile(stream, fn);
}

void TKvRuntimeModule::LoadFromFile(TStream& aStream, const QString& fn)
{
    // Only a negative file version is rejected; any other value is accepted and the first version
    // word is checked next.
    if (aStream.ReadInt() < 0)
        throw KalvorinStreamReadException(QStringLiteral("bogus file version"));
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeModule.LoadFromFile (1)"));
    bool identical = true;
    if (!fKB) {
        fOwnedKB = std::make_unique<DKnowledgeBase>();
        fKB = fOwnedKB.get();
        fKB->LoadKbFromStream(aStream, fn);
        aStream.ReadVersion(0, QStringLiteral("TKvRuntimeModule.LoadFromFile (2)"));
        fKB->LoadDbCfgFromStream(&aStream, true, nullptr);
    } else {
        // Development mode keeps its own knowledge base; the file's only
        // tells whether the two are the same revision.
        DKnowledgeBase fileKB;
        fileKB.LoadKbFromStream(aStream, fn);
        aStream.ReadVersion(0, QStringLiteral("TKvRuntimeModule.LoadFromFile (3)"));
        (fKB->DbCount() == 0 ? fKB : &fileKB)->LoadDbCfgFromStream(&aStream, true, nullptr);
        qint32 diff1 = 0;
        qint32 diff2 = 0;
        TDateTime when = 0;
        // Only the return value is used; the two difference counts and the date filled in by
        // Compare are ignored.
        identical = DGuid::Compare(fileKB.Guid(), fKB->Guid(), diff1, diff2, when) == 0;
    }
    LoadFromStream(aStream);
    try {
        aStream.ReadVersion(0, QStringLiteral("TKvRuntimeModule.LoadFromFile (4)"));
    } catch (const Exception&) {
        // The last version word may be missing from older files.
    }
    // A development knowledge base whose guid differs from the file's leaves the module dirty, so
    // the next save writes the current revision.
    fDirty = !identical;
}

void TKvRuntimeModule::SaveToStream(TStream& aStream)
{
    TKvRuntimeBossObject::SaveToStream(aStream);
    for (TKvRuntimeProperty* property : StoredSettings())
        property->SaveToStream(aStream);
    fModSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
    aStream.WriteInt(fDataItems.Count());
    for (TKvRuntimeDataItem* item : fDataItems)
        item->SaveToStream(aStream);
    aStream.WriteInt(fSections.Count());
    for (TKvRuntimeSection* section : fSections)
        section->SaveToStream(aStream);
    // The legacy image list, always written empty: its pictures live in the
    // module's image tags.
    aStream.WriteInt(0);
    fCoreTags->SaveToStream(aStream);
    aStream.WriteInt(0);
}

void TKvRuntimeModule::LoadFromStream(TStream& aStream)
{
    // The old session is written back to its file and dropped before any settings are replaced;
    // CreateSession makes a new one at the end.
    if (fSession) {
        fSession->UpdateFile();
        fSession.reset();
    }
    try {
        TFlagScope loading(fLoading);
        TKvRuntimeBossObject::LoadFromStream(aStream);
        // If the file stores an empty project guid, the one held before loading is restored.
        const QString projectGuid = fPropProjectGuid.Value();
        for (TKvRuntimeProperty* property : StoredSettings())
            property->LoadFromStream(aStream);
        if (fPropProjectGuid.Value().isEmpty())
            fPropProjectGuid.SetValue(projectGuid);
        fPropPassword.ProtectPlainValue();
        fModSpares.LoadFromStream(aStream);
        aStream.ReadVersion(0, QStringLiteral("TKvRuntimeModule.LoadFromStream (1)"));

        DropSectionsAndDataItems();
        // The minimum record size is passed along with the count; it is 8 + 192 + 4 = 204 bytes
        // for an empty data item or section.
        const qint32 items = aStream.ReadCount(kMinRecordBytes);
        for (qint32 i = 0; i < items; ++i) {
            auto item = std::make_unique<TKvRuntimeDataItem>(this, nullptr);
            item->LoadFromStream(aStream);
            // An item without a topic is still read, so the stream stays aligned, but the
            // unique_ptr frees it instead of adding it.
            if (item->Topic())
                fDataItems.Add(item.release());
        }
        const qint32 sections = aStream.ReadCount(kMinRecordBytes);
        for (qint32 i = 0; i < sections; ++i) {
            // Each section record is preceded by its type word, and the section is created and
            // stored in slot i before its body is read.
            SetSection(i, newSection(aStream.ReadInt(), this).release());
            fSections[i]->LoadFromStream(aStream);
        }

        // SaveToStream always writes an empty list here, but older files may carry pictures, which
        // are copied into the module's image tags.
        TZorvImageList legacyImages;
        legacyImages.LoadFromStream(aStream);
        legacyImages.CopyToImageTags(imageTags());
        fCoreTags->LoadFromStream(aStream);
        aStream.ReadVersion(0, QStringLiteral("TKvRuntimeModule.LoadFromStream (2)"));
        // A failed session leaves the module loaded but without a session; the exception is not
        // passed on.
        try {
            CreateSession();
        } catch (const Exception&) {
            // A session file that cannot be made or read leaves the module
            // without one.
            fSession.reset();
        }
    } catch (...) {
        // No half-read module: what was read of sections and items goes.
        DropSectionsAndDataItems();
        // Runs on both the failure and success paths so data sections match whatever items and
        // sections remain.
        UpdateDataSections();
        throw;
    }
    UpdateDataSections();
}

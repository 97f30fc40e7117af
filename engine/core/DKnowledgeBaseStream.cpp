// The knowledge-base binary stream: a fixed text header, the format version,
// identity, lock, date, name and documents, then the id records of all
// topics, the next topic id, their body records in the same order, and the
// constants. Topics are written in two passes so that, when the bodies are
// read, every topic a body refers to by id already exists.

#include "engine/core/DBossNode.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DNodeArena.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Callbacks.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kHeader[] = "(header 6 0 \"binary\" \"Kalvorin2 - Tessavane, inc\" 0 0 0 0 0)";
constexpr qint64 kHeaderBytes = sizeof kHeader - 1;
constexpr quint16 kFormatVersion = 3;
constexpr qint32 kMostReservedTopics = 1 << 16;

// While a stream is read no change is recorded or propagated; whatever way
// the reading ends, the flag goes down, the stream leaves the session and the
// knowledge base counts as clean.
class TReadingScope {
public:
    TReadingScope(DKnowledgeBase& aKB, const TStream& aStream) : fKB(aKB), fStream(aStream)
    {
        DSession::gReading = true;
    }
    ~TReadingScope()
    {
        DSession::gReading = false;
        if (fRegistered)
            DSession::RemoveStream(&fStream);
        fKB.SetDirty(false);
    }
    TReadingScope(const TReadingScope&) = delete;
    TReadingScope& operator=(const TReadingScope&) = delete;

    void Register(qint32 aVersion)
    {
        DSession::AddStream(&fStream, aVersion);
        fRegistered = true;
    }

private:
    DKnowledgeBase& fKB;
    const TStream& fStream;
    bool fRegistered = false;
};

// A topic read so far but not yet handed to the knowledge base.
struct TFreeTopic {
    void operator()(DBossNode* aTopic) const { aTopic->Free(); }
};
using TTopicHold = std::unique_ptr<DBossNode, TFreeTopic>;

void checkHeader(TStream& aStream)
{
    char bytes[kHeaderBytes];
    qint64 got = 0;
    while (got < kHeaderBytes) {
        const qint64 step = aStream.Read(bytes + got, kHeaderBytes - got);
        if (step <= 0)
            break;
        got += step;
    }
    if (got < kHeaderBytes || std::memcmp(bytes, kHeader, kHeaderBytes) != 0)
        throw KalvorinStreamReadException(QStringLiteral("Not a recognizable Kalvorin binary format"));
}

// Older writers counted years from 1900 and months from 0, and wrote the
// zero date as 1899-12-30; a missing or impossible date is the load time.
TDateTime readLastModification(TStream& aStream)
{
    int year = aStream.ReadWord();
    int month = aStream.ReadWord();
    const int day = aStream.ReadWord();
    const int hour = aStream.ReadWord();
    int minute = aStream.ReadWord();
    if (year == 1899)
        year = 0;
    if (year == 0)
        return TZorvTime::ZorvNowUTC();
    if (year < 200) {
        year += 1900;
        month += 1;
        if (minute > 59)
            minute = 0;
    }
    const auto when = TZorvTime::EncodeDateTime(year, month, day, hour, minute);
    return when ? *when : TZorvTime::ZorvNowUTC();
}

void writeLastModification(TStream& aStream, TDateTime aWhen)
{
    const QDateTime when = TZorvTime::ToQDateTime(aWhen);
    aStream.WriteWord(static_cast<quint16>(when.date().year()));
    aStream.WriteWord(static_cast<quint16>(when.date().month()));
    aStream.WriteWord(static_cast<quint16>(when.date().day()));
    aStream.WriteWord(static_cast<quint16>(when.time().hour()));
    aStream.WriteWord(static_cast<quint16>(when.time().minute()));
}

DBossNode* newTopic(qint32 aClassID, DKnowledgeBase* aKB, const QString& aName)
{
    switch (aClassID) {
    case kvGROUP: return new DGoalGroupNode(aKB, aName);
    case kvGOAL: return new DGoalNode(aKB, aName);
    case kvCVAR: return new DCalcedVarNode(aKB, aName);
    case kvSVAR: return new DSimpleVarNode(aKB, aName);
    default: throw KalvorinStreamReadException(QStringLiteral("Invalid ClassID: %1").arg(aClassID));
    }
}

}  // namespace

void DKnowledgeBase::LoadKbFromStream(TStream& aStream, const QString& containerFilename)
{
    fContainerFilename = containerFilename;
    ReadBin(aStream);
}

void DKnowledgeBase::ReadBin(TStream& aStream)
{
    if (!fArena)
        fArena = TNodeArena::Make();
    const TNodeArena::TFilling filling(fArena);
    TReadingScope scope(*this, aStream);
    checkHeader(aStream);
    const quint16 version = aStream.ReadWord();
    if (version > kFormatVersion) {
        throw KalvorinStreamReadException(
            QStringLiteral("File version (%1) too new for this Kalvorin engine! Please upgrade your software.")
                .arg(version));
    }
    scope.Register(version);
    ReadHeaderBin(aStream);
    ReadTopicsBin(aStream);
    if (aStream.ReadVersion(1, QStringLiteral("DKnowledgeBase.ReadBin (3)")) != 1)
        return;
    aStream.ReadVersion(0, QStringLiteral("DKnowledgeBase.ReadBin (4)"));
    fConstants.ReadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("DKnowledgeBase.ReadBin (5)"));
}

// Identity, lock, date, name, documents and display name.
void DKnowledgeBase::ReadHeaderBin(TStream& aStream)
{
    fGuid.ReadFromStream(aStream);
    aStream.ReadAnsiString();
    aStream.ReadAnsiString();
    fSecurityFlags = aStream.ReadUInt();
    fSecurityLock = aStream.ReadString();
    fSecured = !fSecurityLock.isEmpty() && fSecurityFlags != 0;
    fLastMod = readLastModification(aStream);
    fName = aStream.ReadString();
    DDocuObject::ReadBin(aStream);
    fMeta.ReadBin(aStream);
    if (aStream.ReadVersion(1, QStringLiteral("DKnowledgeBase.ReadBin (1)")) == 1)
        fDisplayName.LoadFromStream(aStream);
}

void DKnowledgeBase::ReadTopicsBin(TStream& aStream)
{
    // The counts by kind only sized the lists in older readers; a count read
    // from outside bytes never sizes anything here.
    for (int kind = 0; kind < 4; ++kind)
        aStream.ReadInt();
    const qint32 count = aStream.ReadInt();
    // Room for the topics the stream announces, up to a bound that a forged
    // count cannot push further.
    const qsizetype room = std::clamp<qint32>(count, 0, kMostReservedTopics);
    fTopicsByName.reserve(room);
    std::vector<DBossNode*> readOrder;
    readOrder.reserve(room);
    for (qint32 i = 0; i < count; ++i) {
        const qint32 classID = aStream.ReadInt();
        const QString name = aStream.ReadString();
        TTopicHold topic(newTopic(classID, this, name));
        topic->ReadIdBin(aStream);
        RegisterReadTopic(topic.get());
        readOrder.push_back(topic.release());
    }
    // Our writer stores each kind in name order; only other streams need a sort.
    const auto byName = [](const DBossNode* a, const DBossNode* b) {
        return TZorvTextCompare::AsciiCompare(a->GetName(), b->GetName()) < 0;
    };
    for (DBossNodeList* list : {&fGroups, &fGoals, &fCalcs, &fVars}) {
        if (!std::is_sorted(list->begin(), list->end(), byName))
            list->SortOnNameAscending();
    }
    fNextNodeID = aStream.ReadInt();
    aStream.ReadVersion(0, QStringLiteral("DKnowledgeBase.ReadBin (2)"));
    for (size_t i = 0; i < readOrder.size(); ++i) {
        if (i % 5 == 0)
            TKV_Callbacks::Busy();
        aStream.ReadInt();
        readOrder[i]->ReadBin(aStream);
        TKV_Callbacks::UpdateStatus(static_cast<double>(i) / count);
    }
}

// Refused before anything changes, so that a refused topic is in no list.
void DKnowledgeBase::RegisterReadTopic(DBossNode* aTopic)
{
    const qint32 id = aTopic->GetID();
    const QString key = NameKey(aTopic->GetName());
    if (fTopicsByID.Contains(id) || fTopicsByName.contains(key))
        throw Exception(QStringLiteral("Duplicates not allowed"));
    KindList(aTopic)->Add(aTopic);
    fTopicsByID.Insert(id, aTopic);
    fTopicsByName.insert(key, aTopic);
}

void DKnowledgeBase::WriteBin(TStream& aStream) const
{
    // A save gives the knowledge base its identity or a new branch of it and
    // leaves it clean: writing changes the object it writes.
    const_cast<DKnowledgeBase*>(this)->WriteKnowledgeBase(aStream);
}

void DKnowledgeBase::WriteKnowledgeBase(TStream& aStream)
{
    aStream.WriteBuffer(kHeader, kHeaderBytes);
    aStream.WriteWord(kFormatVersion);
    if (fGuid.IsNull())
        fGuid.MakeNew();
    else if (fIsDirty)
        fGuid.AddBranch();
    fGuid.SaveToStream(aStream);
    aStream.WriteAnsiString(QString());
    aStream.WriteAnsiString(QString());
    aStream.WriteUInt(fSecurityFlags);
    aStream.WriteString(fSecurityLock);
    writeLastModification(aStream, fLastMod);
    aStream.WriteString(fName);
    DDocuObject::WriteBin(aStream);
    fMeta.WriteBin(aStream);
    aStream.WriteInt(1);
    fDisplayName.SaveToStream(aStream);

    std::vector<DBossNode*> topics;
    for (const DBossNodeList* list : {&fGroups, &fGoals, &fCalcs, &fVars}) {
        aStream.WriteInt(list->Count());
        topics.insert(topics.end(), list->begin(), list->end());
    }
    const auto count = static_cast<qint32>(topics.size());
    aStream.WriteInt(count);
    for (const DBossNode* topic : topics)
        topic->WriteIdBin(aStream);
    aStream.WriteInt(fNextNodeID);
    aStream.WriteInt(0);
    for (qint32 i = 0; i < count; ++i) {
        if (i % 5 == 0)
            TKV_Callbacks::Busy();
        topics[i]->WriteBin(aStream);
        TKV_Callbacks::UpdateStatus(static_cast<double>(i) / count);
    }
    aStream.WriteInt(1);
    aStream.WriteInt(0);
    fConstants.SaveToStream(aStream);
    aStream.WriteInt(0);
    fIsDirty = false;
    TKV_Callbacks::Busy();
}

void DKnowledgeBase::SaveKbGuidToStream(TStream& aStream) const
{
    fGuid.SaveToStream(aStream);
    aStream.WriteString(fName);
    aStream.WriteString(fFilename);
}

KV_KbGuidMatchType DKnowledgeBase::LoadKbGuidFromStream(TStream& aStream)
{
    DGuid stored;
    stored.ReadFromStream(aStream);
    aStream.ReadString();
    aStream.ReadString();
    qint32 diff1;
    qint32 diff2;
    TDateTime when;
    const qint32 match = DGuid::Compare(fGuid, stored, diff1, diff2, when);
    if (match == 0)
        return KV_KbGuidMatchType::kbgm_Match;
    return match < 0 ? KV_KbGuidMatchType::kbgm_None : KV_KbGuidMatchType::kbgm_Partial;
}

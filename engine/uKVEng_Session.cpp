/*
 * Keeps the engine's process-wide state as statics, with the operations on it: open knowledge
 * bases, one change list per change type, stream file versions, update batches and the true and
 * false words. Change tracking keys each object by a serial handed out at construction, and a null
 * pointer maps to zero. Update batches keep a depth counter and a pair of walk numbers that
 * UpdateWalk reserves lazily. Removing or clearing a change, and leaving the outermost batch, drop
 * that pair through SplitUpdate, so the next notice reserves fresh walks. Init must run before
 * use, because it fills the word lists and colour classes.
 */
#include "engine/uKVEng_Session.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_ActionController.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_FileStream.h"
#include "foundation/ZorvTextCompare.h"
#include "foundation/ZorvTranslatedText.h"

#include <algorithm>

namespace {

// The counter is incremented before use, so the first object gets serial 1 and zero stays free for
// the null pointer in SerialOf.
quint64 gLastChangeSerial = 0;

// Word lists end at their first empty entry; letters compare ASCII-only
// case-insensitively.
bool isListedWord(const std::array<QString, 5>& aWords, const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QString& word : aWords) {
        // The lists Init sets have an empty fifth entry, so matching ends after their four stock
        // words.
        if (word.isEmpty())
            return false;
        if (TZorvTextCompare::AsciiSame(word, s))
            return true;
    }
    return false;
}

}  // namespace

DTrackable::DTrackable() : fChangeSerial(++gLastChangeSerial) {}

quint64 TChangeList::SerialOf(const DTrackable* anObject)
{
    return anObject ? anObject->ChangeSerial() : 0;
}

void TChangeList::Add(const DTrackable* anObject) { fSerials.insert(SerialOf(anObject)); }

void TChangeList::AddGone(const DTrackable* anObject)
{
    // An object whose serial is already in the list is not counted a second time as gone.
    if (!Includes(anObject))
        ++fGone;
}

void TChangeList::Clear()
{
    fSerials.clear();
    fGone = 0;
}
bool TChangeList::Includes(const DTrackable* anObject) const { return fSerials.count(SerialOf(anObject)) > 0; }
void TChangeList::Remove(const DTrackable* anObject) { fSerials.erase(SerialOf(anObject)); }

DKnowledgeBaseList DSession::fKnowledgeBases(false);
DKnowledgeBaseList DSession::fFreedKnowledgeBases(false);
std::vector<DStreamFileVersion> DSession::fStreams;
std::array<TChangeList, KV_ChangeTypeCount> DSession::fChangeLists;
bool DSession::fFullEvaluate = true;
qint32 DSession::fAndNodeCalcMethod = 0;
bool DSession::fIsPackaged = false;
QString DSession::fUserName;
QString DSession::fUserOrganization;
QString DSession::fUserEmailAddress;
bool DSession::gReading = false;
quint32 DSession::gLastDirt = 0;
std::array<QString, 5> DSession::gTrueStrings;
std::array<QString, 5> DSession::gFalseStrings;
QString DSession::gTrueString;
QString DSession::gFalseString;
QString DSession::gUndeterminedString;
QString DSession::gErrorString;
bool DSession::gProxyUse = false;
QString DSession::gProxyHost;
qint32 DSession::gProxyPort = 80;
QString DSession::gProxyUser;
QString DSession::gProxyPwd;
ZorvDoubleArray DSession::gClassBreaks;
ZorvColorArray DSession::gClassColors;
qint32 DSession::gBooleanColorScheme = 2;
qint32 DSession::gBooleanMiddleClassPercent = 50;
quint64 DSession::gLastWalk = 0;
DSession::TRuntimeModuleOpener DSession::gRuntimeModuleOpener = nullptr;
int DSession::gUpdateDepth = 0;
bool DSession::gUpdateWalksValid = false;
quint64 DSession::gUpdateValueWalk = 0;
quint64 DSession::gUpdateFullWalk = 0;
quint64 DSession::gNoticeCount = 0;

void DSession::Init()
{
    fKnowledgeBases.Clear();
    fFreedKnowledgeBases.Clear();
    fStreams.clear();
    ClearPendingChangeNotices();
    fFullEvaluate = true;
    fAndNodeCalcMethod = 0;
    fIsPackaged = false;
    fUserName.clear();
    fUserOrganization.clear();
    fUserEmailAddress.clear();
    gReading = false;
    gLastDirt = 0;
    gUpdateDepth = 0;
    // Matching is ASCII case-insensitive, so "YES" and "Yes" both count as true.
    gTrueStrings = {QStringLiteral("t"), QStringLiteral("true"), QStringLiteral("y"), QStringLiteral("yes"), QString()};
    gFalseStrings = {QStringLiteral("f"), QStringLiteral("false"), QStringLiteral("n"), QStringLiteral("no"), QString()};
    gTrueString = QStringLiteral("true");
    gFalseString = QStringLiteral("false");
    gUndeterminedString = QStringLiteral("undetermined");
    gErrorString = QStringLiteral("ERROR");
    gProxyUse = false;
    gProxyHost.clear();
    gProxyPort = 80;
    gProxyUser.clear();
    gProxyPwd.clear();
    gClassBreaks = {-0.6, -0.2, 0.2, 0.6};
    gClassColors = {TZorvColors::EncodeColor(211, 13, 18), TZorvColors::EncodeColor(253, 129, 127),
                    TZorvColors::EncodeColor(251, 189, 122), TZorvColors::EncodeColor(126, 167, 253),
                    TZorvColors::EncodeColor(24, 61, 151)};
    gBooleanColorScheme = 2;
    gBooleanMiddleClassPercent = 50;
    TZorvTranslatedText::fCurrentLangCode.clear();
}

void DSession::Finish()
{
    fKnowledgeBases.Clear();
    fFreedKnowledgeBases.Clear();
    fStreams.clear();
    ClearPendingChangeNotices();
}

int DSession::KbCount()
{
    return fKnowledgeBases.Count();
}

void DSession::AddKB(DKnowledgeBase* aKB)
{
    fKnowledgeBases.Add(aKB);
}

void DSession::RemoveKB(DKnowledgeBase* aKB)
{
    // A negative result means aKB was not open; then its windows are not closed and it is not
    // freed.
    if (fKnowledgeBases.Remove(aKB) < 0)
        return;
    if (KVEng_ActionController::fActiveController)
        KVEng_ActionController::fActiveController->CloseKbWindows(aKB);
    // When aKB's own destruction led here, aKB is listed among the freed knowledge bases, and
    // deleting it again would free it twice.
    if (!IsBeingFreed(aKB))
        delete aKB;
}

void DSession::TrackChange(KV_ChangeType aType, const DTrackable* anObject)
{
    fChangeLists[static_cast<int>(aType)].Add(anObject);
}

void DSession::TrackDeletion(const DTrackable* anObject)
{
    fChangeLists[static_cast<int>(KV_ChangeType::changed_delete)].AddGone(anObject);
}

bool DSession::HasChange(KV_ChangeType aType, const DTrackable* anObject)
{
    return fChangeLists[static_cast<int>(aType)].Includes(anObject);
}

bool DSession::HasChanges(KV_ChangeType aType)
{
    return fChangeLists[static_cast<int>(aType)].Count() > 0;
}

// A notice in a batch that passes over a topic noticed before adds it to
// the lists no more: an emptied list must see it again.
void DSession::RemoveChange(KV_ChangeType aType, const DTrackable* anObject)
{
    fChangeLists[static_cast<int>(aType)].Remove(anObject);
    SplitUpdate();
}

void DSession::ClearChanges(KV_ChangeType aType)
{
    fChangeLists[static_cast<int>(aType)].Clear();
    SplitUpdate();
}

void DSession::ClearPendingChangeNotices()
{
    for (TChangeList& list : fChangeLists)
        list.Clear();
    SplitUpdate();
}

void DSession::EndUpdate()
{
    // The depth never drops below zero: an EndUpdate with no open batch does nothing, and only
    // leaving the outermost batch splits it.
    if (gUpdateDepth > 0 && --gUpdateDepth == 0)
        SplitUpdate();
}

quint64 DSession::UpdateWalk(bool aValuesOnly)
{
    // Reserves two consecutive walks at once and reuses them until the next SplitUpdate; with the
    // last walk at 10, the value walk is 11 and the full walk is 12.
    if (!gUpdateWalksValid) {
        gUpdateValueWalk = NextWalk();
        gUpdateFullWalk = NextWalk();
        gUpdateWalksValid = true;
    }
    return aValuesOnly ? gUpdateValueWalk : gUpdateFullWalk;
}

bool DSession::ChangeNoticesPending()
{
    return std::any_of(fChangeLists.begin(), fChangeLists.end(),
                       [](const TChangeList& list) { return list.Count() > 0; });
}

QString DSession::GetCurrentLangCode()
{
    return TZorvTranslatedText::fCurrentLangCode;
}

void DSession::SetCurrentLangCode(const QString& aLangCode)
{
    TZorvTranslatedText::fCurrentLangCode = aLangCode;
    // Topics are first gathered from all open knowledge bases, and only then told of the change.
    DBossNodeList topics(false);
    for (const DKnowledgeBase* knowledgeBase : fKnowledgeBases)
        knowledgeBase->CollectTopics(topics);
    for (DBossNode* topic : topics) {
        topic->Changed(KV_ChangeType::changed_name);
        topic->Changed(KV_ChangeType::changed_docs);
    }
}

void DSession::AddStream(const TStream* aStream, qint32 aVersion)
{
    // A stream added twice gets two entries; RemoveStream takes out only the first, and
    // StreamFileVersion reads only the first.
    fStreams.push_back({aStream, aVersion});
}

void DSession::RemoveStream(const TStream* aStream)
{
    auto it = std::find_if(fStreams.begin(), fStreams.end(),
                           [aStream](const DStreamFileVersion& v) { return v.stream == aStream; });
    if (it != fStreams.end())
        fStreams.erase(it);
}

qint32 DSession::StreamFileVersion(const TStream* aStream)
{
    for (const DStreamFileVersion& v : fStreams) {
        if (v.stream == aStream)
            return v.version;
    }
    // A stream that was never registered is taken to be of the current file version, 3.
    return CurrentStreamFileVersion;
}

std::unique_ptr<DKnowledgeBase> DSession::OpenKnowledgeBase(const QString& fn)
{
    // A file extension: ASCII letters compared without case.
    if (TZorvTextCompare::AsciiSame(QStringView(fn).right(3), u".kv"))
        return std::make_unique<DKnowledgeBase>();
    // Reached only for names that do not end in ".kv" in any letter case; a name such as "base.KV"
    // never gets here. The stream opens the file, and a failure to open raises before any
    // knowledge base is made.
    TKvFileLoadStream stream(fn);
    return OpenKnowledgeBaseFromStream(stream);
}

std::unique_ptr<DKnowledgeBase> DSession::OpenKnowledgeBaseFromStream(TStream& aStream)
{
    auto knowledgeBase = std::make_unique<DKnowledgeBase>();
    // If ReadBin throws, the unique_ptr frees the partly read knowledge base as the exception
    // leaves.
    knowledgeBase->ReadBin(aStream);
    return knowledgeBase;
}

std::unique_ptr<DKnowledgeBase> DSession::OpenKnowledgeBaseFromCompressedStream(std::unique_ptr<TStream> aStream)
{
    TKvFileLoadStream stream(std::move(aStream));
    return OpenKnowledgeBaseFromStream(stream);
}

DSession::TKvRuntimeModulePtr DSession::OpenRuntimeModuleFromCompressedStream(std::unique_ptr<TStream> aStream)
{
    // The decompression stream takes aStream over before the opener is checked, so aStream is
    // freed even when no opener is registered and the call throws.
    TKvFileLoadStream stream(std::move(aStream));
    if (!gRuntimeModuleOpener)
        throw KalvorinRuntimeException(QStringLiteral("No runtime module reader is registered."));
    return gRuntimeModuleOpener(stream);
}

bool DSession::IsTrueString(const QString& s)
{
    return isListedWord(gTrueStrings, s);
}

bool DSession::IsFalseString(const QString& s)
{
    return isListedWord(gFalseStrings, s);
}

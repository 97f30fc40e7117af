#pragma once
// The process-wide state of the Kalvorin engine: the open knowledge bases,
// the pending change notices by change type, the file versions of streams
// being read, the reading flag and the change counter, the words for true and
// false, the truth-value colour classes, proxy settings, evaluation switches
// and the user's identity. Set up by Init at start-up, torn down by Finish.
//
// Change lists keep the change serial of each object (never its address), so
// an entry that outlives its object can never be mistaken for a new object.

#include "engine/core/DLists.h"
#include "engine/uKVEng_Types.h"
#include "foundation/ZorvColors.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

class TStream;
class TKvRuntimeModule;

// An object that can stand in the session's change lists: it carries a serial
// number that no other object of the process ever gets.
class DTrackable {
public:
    DTrackable();
    virtual ~DTrackable() = default;
    DTrackable(const DTrackable&) = delete;
    DTrackable& operator=(const DTrackable&) = delete;

    quint64 ChangeSerial() const { return fChangeSerial; }

private:
    quint64 fChangeSerial;
};

// Objects with a pending notice of one change type, by identity.
class TChangeList {
public:
    void Add(const DTrackable* anObject);
    // An object that is being freed: no live object can ever be taken for it,
    // so its entry only counts.
    void AddGone(const DTrackable* anObject);
    bool Includes(const DTrackable* anObject) const;
    void Remove(const DTrackable* anObject);
    void Clear();
    int Count() const { return static_cast<int>(fSerials.size()) + fGone; }

private:
    static quint64 SerialOf(const DTrackable* anObject);
    std::unordered_set<quint64> fSerials;
    int fGone = 0;
};

struct DStreamFileVersion {
    const TStream* stream;
    qint32 version;
};

class DSession {
public:
    static constexpr qint32 CurrentStreamFileVersion = 3;

    static DKnowledgeBaseList fKnowledgeBases;
    static DKnowledgeBaseList fFreedKnowledgeBases;
    static std::vector<DStreamFileVersion> fStreams;
    static std::array<TChangeList, KV_ChangeTypeCount> fChangeLists;

    static bool fFullEvaluate;
    static qint32 fAndNodeCalcMethod;
    static bool fIsPackaged;
    static QString fUserName;
    static QString fUserOrganization;
    static QString fUserEmailAddress;

    static bool gReading;
    static quint32 gLastDirt;
    static std::array<QString, 5> gTrueStrings;
    static std::array<QString, 5> gFalseStrings;
    static QString gTrueString;
    static QString gFalseString;
    static QString gUndeterminedString;
    static QString gErrorString;

    static bool gProxyUse;
    static QString gProxyHost;
    static qint32 gProxyPort;
    static QString gProxyUser;
    static QString gProxyPwd;

    static ZorvDoubleArray gClassBreaks;
    static ZorvColorArray gClassColors;
    static qint32 gBooleanColorScheme;
    static qint32 gBooleanMiddleClassPercent;

    static void Init();
    static void Finish();

    static int KbCount();
    // Raises EArgumentOutOfRangeException for an index outside the open list.
    static DKnowledgeBase* GetKB(int anIndex) { return fKnowledgeBases[anIndex]; }
    static void AddKB(DKnowledgeBase* aKB);
    // Takes aKB out of the open list and frees it, unless its own destruction
    // is what called.
    static void RemoveKB(DKnowledgeBase* aKB);
    static bool IsBeingFreed(const DKnowledgeBase* aKB) { return fFreedKnowledgeBases.Includes(aKB); }

    static void TrackChange(KV_ChangeType aType, const DTrackable* anObject);
    // Records the deletion of an object that is being freed.
    static void TrackDeletion(const DTrackable* anObject);
    static bool HasChange(KV_ChangeType aType, const DTrackable* anObject);
    static bool HasChanges(KV_ChangeType aType);
    static void RemoveChange(KV_ChangeType aType, const DTrackable* anObject);
    static void ClearChanges(KV_ChangeType aType);
    static void ClearPendingChangeNotices();
    static bool ChangeNoticesPending();
    static void BroadcastChanges() {}

    static QString GetCurrentLangCode();
    // Stores the language and tells every topic of every open knowledge base
    // that its names and documents changed.
    static void SetCurrentLangCode(const QString& aLangCode);

    static void AddStream(const TStream* aStream, qint32 aVersion);
    static void RemoveStream(const TStream* aStream);
    static qint32 StreamFileVersion(const TStream* aStream);

    // A knowledge base read from a compressed file; a name ending in ".kv"
    // gives a new, empty one without touching the file. Raises EFOpenError
    // before anything is made when the file cannot be opened, and
    // KalvorinStreamReadException past a bound on what a compressed file
    // inflates to (TKvFileLoadStream).
    static std::unique_ptr<DKnowledgeBase> OpenKnowledgeBase(const QString& fn);
    // A knowledge base read from an uncompressed knowledge-base stream. When
    // the reading fails, the partly read knowledge base is freed at once and
    // the exception passes on.
    static std::unique_ptr<DKnowledgeBase> OpenKnowledgeBaseFromStream(TStream& aStream);
    // The same through a decompression stream, which takes aStream over and
    // frees it whatever happens.
    static std::unique_ptr<DKnowledgeBase> OpenKnowledgeBaseFromCompressedStream(std::unique_ptr<TStream> aStream);

    // A runtime module, which the engine knows only by name: its deleter
    // comes with it from the runtime library.
    using TKvRuntimeModulePtr = std::unique_ptr<TKvRuntimeModule, void (*)(TKvRuntimeModule*)>;
    // Makes a runtime module from a decompressed module stream.
    using TRuntimeModuleOpener = TKvRuntimeModulePtr (*)(TStream& aStream);
    // The runtime library registers its opener here at start-up
    // (TKvRuntimeModule::RegisterWithSession), so that the engine never
    // includes a runtime header.
    static void SetRuntimeModuleOpener(TRuntimeModuleOpener anOpener) { gRuntimeModuleOpener = anOpener; }
    // A new runtime module read, with no file name, through a decompression
    // stream that takes aStream over and frees it whatever happens. Raises
    // KalvorinRuntimeException when no runtime library registered an opener.
    static TKvRuntimeModulePtr OpenRuntimeModuleFromCompressedStream(std::unique_ptr<TStream> aStream);

    static void ProgressStart(const QString&) {}
    static void ProgressEnd() {}
    static void Progress(double) {}

    static bool IsTrueString(const QString& s);
    static bool IsFalseString(const QString& s);

    // A new walk of change propagation; see DHierarchicalObject.
    static quint64 NextWalk() { return ++gLastWalk; }

    // A batch of changes: between BeginUpdate and the matching EndUpdate
    // (batches nest; TUpdateBatch holds one for its lifetime) the data
    // notices share their walks, so that every object above any changed one
    // is stamped, and every kept ignore state forgotten, once for the whole
    // batch. Anything that could leave an object passed earlier in the batch
    // less than freshly noticed (a value computed or an ignore state kept
    // again, a link added above an object, a listener reset) makes the next
    // notice start a walk of its own (SplitUpdate): a value read inside a
    // batch sees every change before it, as without a batch.
    static void BeginUpdate() { ++gUpdateDepth; }
    static void EndUpdate();
    static bool InUpdate() { return gUpdateDepth > 0; }
    static void SplitUpdate() { gUpdateWalksValid = false; }
    // The walk that a data notice in the batch joins: aValuesOnly for a
    // change of values alone, whose walk passes over what either walk has
    // passed; the other walk passes over only what it has passed itself.
    static quint64 UpdateWalk(bool aValuesOnly);
    static quint64 UpdateFullWalk() { return gUpdateFullWalk; }

    // Counts the change notices started (of every type, outside reading); it
    // never goes back, so a count names one notice for the whole run.
    static quint64 gNoticeCount;

private:
    static quint64 gLastWalk;
    static TRuntimeModuleOpener gRuntimeModuleOpener;
    static int gUpdateDepth;
    static bool gUpdateWalksValid;
    static quint64 gUpdateValueWalk;
    static quint64 gUpdateFullWalk;
};

// A batch of changes for the lifetime of the object (DSession::BeginUpdate).
class TUpdateBatch {
public:
    TUpdateBatch() { DSession::BeginUpdate(); }
    ~TUpdateBatch() { DSession::EndUpdate(); }
    TUpdateBatch(const TUpdateBatch&) = delete;
    TUpdateBatch& operator=(const TUpdateBatch&) = delete;
};

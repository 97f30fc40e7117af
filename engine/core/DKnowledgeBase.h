#pragma once
// The knowledge base: owns every topic, keeps them in lists by kind (sorted
// by name) and finds them by id and by name; owns its named constants, a
// display name and a second documented object for meta documentation. Every
// change notice of its topics ends here, in two dirty flags (structure and
// data), and is reported to the session when tracking is on.
//
// A knowledge base registers itself with the session when it is made and
// leaves it when it is freed; freeing it cuts its topics loose from each
// other first (parents, proxies), then frees them.
//
// It also holds its identity (DGuid) and the author's lock: a lock read from
// a stream makes the knowledge base locked until the key is given; while
// locked, a policy is granted only when the stored flags allow it.
//
// The binary stream (DKnowledgeBaseStream.cpp): WriteBin gives an identity
// to a knowledge base without one and a new branch to a dirty one, and clears
// the dirty flag. ReadBin expects a new, empty knowledge base; a failed read
// leaves it partly filled, and the caller frees it.

#include "engine/core/DConstantList.h"
#include "engine/core/DDocuObject.h"
#include "engine/core/DKnowledgeBaseExports.h"
#include "engine/core/DLists.h"
#include "engine/core/DTopicTable.h"
#include "engine/uKVEng_GUID.h"
#include "foundation/ZorvTime.h"
#include "foundation/ZorvTranslatedText.h"

#include <QHash>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class DBossNode;
class TDbInfo;
class TDbTableInfo;
class TDbTableJoinInfo;
class TNodeArena;
class TZorvMemIniFile;
class TZorvTranslatedRtfDocItem;
struct TDbConfiguration;

// A document listed by its key; the document stays with its object.
struct TDocListEntry {
    QString key;
    TZorvTranslatedRtfDocItem* doc;
};
using TDocList = std::vector<TDocListEntry>;

class DKnowledgeBase : public DDocuObject {
public:
    DKnowledgeBase();
    ~DKnowledgeBase() override;

    // DHierarchicalObject, DDocuObject
    DKnowledgeBase* GetItsKnowledgeBase() const override { return const_cast<DKnowledgeBase*>(this); }
    qint32 ClassID() const override;
    QString GetName() const override { return fName; }
    QString GetDisplayName() const override;
    void Changed(KV_ChangeType aChangeType) override;
    void SetName(const QString& aName) override;
    void CollectDocNames(QStringList& aList) const override;
    void ReadBin(TStream& aStream) override;
    // Stamps the identity and clears the dirty flag, as a save does.
    void WriteBin(TStream& aStream) const override;

    // Stream
    void SaveKbToStream(TStream& aStream) { WriteBin(aStream); }
    void LoadKbFromStream(TStream& aStream, const QString& containerFilename);

    // Identity
    DGuid& Guid() { return fGuid; }
    const DGuid& Guid() const { return fGuid; }
    // The identity, the name and the explicit file name.
    void SaveKbGuidToStream(TStream& aStream) const;
    KV_KbGuidMatchType LoadKbGuidFromStream(TStream& aStream);

    // Author's lock
    static constexpr quint32 kbPolicyDevelopmentDocs = 256;
    static constexpr quint32 kbPolicyPrivateDocs = 512;
    // Sets (or, with an empty key, removes) the lock that the next read of
    // the saved knowledge base enforces; false when a locked knowledge base
    // is not opened by theKey.
    bool SetSecurity(const QString& theKey, quint32 securityFlags);
    // True when the knowledge base is unlocked afterwards.
    bool Unlock(const QString& aKey);
    bool IsLocked() const { return fSecured; }
    quint32 GetSecurityFlags() const { return fSecurityFlags; }
    quint32 GetSecurityEnforced() const { return fSecured ? fSecurityFlags : 0; }
    bool GetPolicy(quint32 kbPolicyNeeded) const { return (kbPolicyNeeded & fSecurityFlags) != 0; }
    bool TestPolicy(quint32 kbPolicyNeeded) const
    {
        return kbPolicyNeeded == 0 || !fSecured || GetPolicy(kbPolicyNeeded);
    }

    // Topics
    virtual bool RemoveTopic(DBossNode* aNode);
    virtual bool Includes(const DBossNode* aNode) const;
    // False, and nothing changed, for an empty or used name or a used id.
    virtual bool AddTopic(DBossNode* aNode);
    DBossNode* GetNamedObject(const QString& aName) const;
    bool IsUsedName(const QString& aName) const;
    DBossNode* GetNodeFromID(qint32 anID) const;
    int CalcCount() const { return fCalcs.Count(); }
    int VarCount() const { return fVars.Count(); }
    int GoalCount() const { return fGoals.Count(); }
    int GroupCount() const { return fGroups.Count(); }
    int TempGroupCount() const { return fTempGroups.Count(); }
    // The i-th topic of a kind in name order; raises for an index outside.
    DCalcedVarNode* GetCalc(int anIndex) const;
    DSimpleVarNode* GetVar(int anIndex) const;
    DGoalNode* GetGoal(int anIndex) const;
    DGoalGroupNode* GetGroup(int anIndex) const;
    DGoalGroupNode* GetTempGroup(int anIndex) const;
    // A new goal group over someGoals. A temporary group is never stored and
    // is in no dictionary. When AddTopic refuses a stored group's name, the
    // group is returned all the same and belongs to the caller.
    DGoalGroupNode* CreateGroup(const QString& aName, const DBossNodeList& someGoals, bool aDiscreteness, bool temp);
    // Every topic, in ascending order of id.
    void CollectTopics(DBossNodeList& aTopics) const;
    qint32 GetNextNodeID() { return fNextNodeID++; }
    qint32 NextNodeID() const { return fNextNodeID; }
    void SetNextNodeID(qint32 anID) { fNextNodeID = anID; }
    void NameChanged(DBossNode* aNode);

    // Whole-base operations
    void Reset();
    void UnskipAll();
    void ClearAll();
    void EvaluateAll();
    void Evaluate(const DBossNodeList& aResultNodes);
    void Evaluate(const DBossNodeList& aResultNodes, ZorvDoubleArray& aValues);

    // Constants
    DConstantList& Constants() { return fConstants; }
    const DConstantList& Constants() const { return fConstants; }
    QString GetConstantByIndex(int anIndex, double& x) const { return fConstants.GetConstantByIndex(anIndex, x); }
    bool GetConstant(const QString& key, double& x) const { return fConstants.GetConstant(key, x); }
    int ConstantCount() const { return fConstants.ConstantCount(); }
    void AddConstant(const QString& key) { fConstants.AddConstant(key); }
    bool SetConstant(const QString& key, double x);

    // Exports and imports of the current state (DKnowledgeBaseExports.cpp).
    // Tables visit the simple variables, calculated variables and goals,
    // each list in name order. Numbers carry the user's decimal separator,
    // JSON the en-US point. Files are replaced atomically; a file that
    // cannot be read or written raises EFOpenError or EWriteError.
    void ExportConstants(const QString& fn) const;
    // Sets the registered constants the file's name=value lines name; the
    // file is read whole first, so a failed read changes nothing.
    void ImportConstants(const QString& fn);
    // The titles are not used.
    QString CurrentDataAsTSV(const QString& aTitle);
    QString CurrentDataAsCSV(const QString& aTitle);
    // Declared UTF-16: save it with TZorvXmlNode::SaveDocumentToFile.
    QString CurrentDataAsXml(const QString& aTitle);
    void ExportValuesToTabText(const QString& fn);
    QString ExportValuesToJSON(KV_JsonOutputOptionsSet someOptions);
    // Data, nulls and constants, compact.
    QString GetDataAsJSON();
    // A text the JSON reader refuses changes nothing. A string where a
    // number is needed raises EConvertError, and what was applied before it
    // stays applied.
    void SetDataAsJSON(const QString& aJson);

    // Texts and documents
    TZorvTranslatedString& DisplayName() { return fDisplayName; }
    DDocuObject& Meta() { return fMeta; }
    QString Filename() const { return fFilename.isEmpty() ? fContainerFilename : fFilename; }
    const QString& ContainerFilename() const { return fContainerFilename; }
    void SetContainerFilename(const QString& aFilename) { fContainerFilename = aFilename; }
    // The documents of anObj that may be shown: public ones, developer and
    // private ones when their switch is on and the lock allows them.
    void FillDocList(const DDocuObject& anObj, TDocList& sl, bool sorted) const;

    // Dirt and data
    void SetDirty(bool aDirty) { fIsDirty = aDirty; }
    bool IsDirty() const { return fIsDirty; }
    // A notice of a batch that passes over a topic noticed before sets the
    // flag no more: clearing it, or starting to track, splits the batch.
    void DirtyData(bool aDirty)
    {
        fDirtyData = aDirty;
        DSession::SplitUpdate();
    }
    bool HasDirtyData() const { return fDirtyData; }
    TDateTime LastModification() const { return fLastMod; }
    void SetLastModification(TDateTime aWhen) { fLastMod = aWhen; }
    void BuildLastModification();
    void SetTrackChanges(bool aTrack)
    {
        fTrackChanges = aTrack;
        DSession::SplitUpdate();
    }
    bool Hushed() const { return fHush; }
    void SetUpdateLists(DBossNodeList*, DBossNodeList*, DBossNodeList*, DBossNodeList*) {}
    // Whether any topic has data of its own.
    bool HasData() const;
    // Whether any simple variable has no value item.
    bool HasMissingData() const;

    // Called by every topic at the end of a change notice.
    void ObjectChanged(DBossNode* aNode, KV_ChangeType aChangeType);
    // Called by a topic whose skipped flag changed, which sends no notice.
    void SkipChanged();
    // The session's notice count when a notice last reached the knowledge
    // base. It moves with every change of its data or structure (and may move
    // without one, when the impact operations stamp its topics), so anything
    // formed from the knowledge base's data is current while it stays.
    // A mark read inside a batch must move with the next change.
    quint64 NoticeMark() const
    {
        DSession::SplitUpdate();
        return fNoticeMark;
    }

    // Database configuration (DKnowledgeBaseDbCfg.cpp): the databases,
    // tables and joins the topics' data links draw on, which the knowledge
    // base owns. An index outside a list raises the list's index error.
    int DbCount() const;
    TDbInfo* GetDb(int anIndex) const;
    // The database that would open aFileName, else a new one; null, and
    // nothing kept, when it cannot be opened.
    TDbInfo* AddDb(const QString& aFileName, bool suppressLogin);
    void RemoveDb(TDbInfo* aDB);
    int DbTableCount() const;
    TDbTableInfo* GetDbTable(int anIndex) const;
    // The first table with that name, without regard to case.
    TDbTableInfo* GetDbTable(const QString& aName) const;
    TDbTableInfo* AddDbTable(TDbInfo* aDb, const QString& aTableName);
    void RemoveDbTable(TDbTableInfo* aTable);
    void ReleaseDbTable(TDbTableInfo* aTable);
    int DbTableJoinCount() const;
    TDbTableJoinInfo* GetDbTableJoin(int anIndex) const;
    // Takes the join over when it is accepted; a refused join stays the caller's.
    bool AddDbTableJoin(TDbTableJoinInfo* aJoin);
    void RemoveDbTableJoin(TDbTableJoinInfo* aJoin);
    void MakeAliases();
    void ResetDbs();
    void CloseDbCfg();
    void LoadDbData();
    bool DbCfgIsDirty() const;
    void SaveDbCfgToStream(TStream& aStream, TZorvMemIniFile* anIni);
    // From aStream when given, else from anIni; adds to what is there.
    void LoadDbCfgFromStream(TStream* aStream, bool useNodeID, TZorvMemIniFile* anIni);

    bool showDevDocs = false;
    bool showPrivateDocs = false;

private:
    static QString NameKey(const QString& aName);
    DBossNodeList* KindList(const DBossNode* aNode);
    void ForEveryTopic(const std::function<void(DBossNode*)>& anAction, bool withTempGroups) const;
    void DetachTopics();
    void FreeTopics();
    // The steps of the stream (DKnowledgeBaseStream.cpp).
    void ReadHeaderBin(TStream& aStream);
    void ReadTopicsBin(TStream& aStream);
    void RegisterReadTopic(DBossNode* aTopic);
    void WriteKnowledgeBase(TStream& aStream);
    // The configuration's lists, made on first use; CloseDbSources frees
    // every database, table and join.
    TDbConfiguration& DbCfg() const;
    void CloseDbSources();
    void LoadDbSources(TStream* aStream, TZorvMemIniFile* anIni);
    int LoadDbLinks(TStream* aStream, bool useNodeID, TZorvMemIniFile* anIni, int& aMatched);
    void LoadDbJoins(TStream* aStream, TZorvMemIniFile* anIni);

    bool fHush = false;
    bool fTrackChanges = false;
    quint64 fNoticeMark = 0;
    DConstantList fConstants;
    TZorvTranslatedString fDisplayName;
    bool fDirtyData = false;
    bool fIsDirty = false;
    // Kept sorted by name; the knowledge base frees the topics itself.
    DBossNodeList fVars;
    DBossNodeList fCalcs;
    DBossNodeList fGoals;
    DBossNodeList fGroups;
    DBossNodeList fTempGroups;
    TTopicTable fTopicsByID;
    QHash<QString, DBossNode*> fTopicsByName;
    QString fName;
    DDocuObject fMeta;
    QString fContainerFilename;
    qint32 fNextNodeID = 1;
    TDateTime fLastMod;
    QString fFilename;
    DGuid fGuid;
    bool fSecured = false;
    quint32 fSecurityFlags = 0xFFFFFFFF;
    QString fSecurityLock;
    // Where the nodes read with the knowledge base lie; null until a read.
    TNodeArena* fArena = nullptr;
    mutable std::unique_ptr<TDbConfiguration> fDbCfg;
};

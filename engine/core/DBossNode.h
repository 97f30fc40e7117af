#pragma once
// A topic: a named node that belongs to a knowledge base and that users,
// scripts and pages address by name or id. Goal groups, goals, calculated and
// simple variables are its kinds; a plain DBossNode is never stored.
//
// Unlike other nodes a topic may have several parents, passes every change
// notice on to its proxies and to its knowledge base, and is stored as an id
// record (written for all topics first) and a body record. The knowledge base
// owns its topics; parents and proxies only borrow them. A topic owns its
// translated texts.

#include "engine/core/DNode.h"
#include "foundation/ZorvTranslatedText.h"

#include <atomic>
#include <vector>

class DArgNode;
class DKnowledgeBase;
class DProxyNode;
class TDbLinkInfo;

class DBossNode : public DNode {
public:
    DBossNode(DKnowledgeBase* aKB, const QString& aName);
    ~DBossNode() override;

    // DHierarchicalObject, DDocuObject
    DKnowledgeBase* GetItsKnowledgeBase() const override { return fKnowledgeBase; }
    qint32 ClassID() const override;
    QString GetName() const override { return fName; }
    QString GetDisplayName() const override;
    void Changed(KV_ChangeType aChangeType) override;
    DHierarchicalObject* GetParent(int anIndex) const override;
    bool IsParent(const DNode* aParent) const override;
    int ParentCount() const override;
    void AddParent(DNode* aParent) override;
    void RemoveParent(DNode* aParent) override;
    void SetName(const QString& aName) override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;

    // DNode
    bool GetIgnore() const override;
    void SetIgnore(bool anIgnorance) override;
    TDbLinkInfo* NearestDbLink() const override;
    QString GetHint() const override;
    bool HasHint() const override;
    bool HasBooleanOutput() const override { return false; }
    void Reset() override;
    void ForceValue(double aValue) override;
    void ForceValue(const QString& s) override;
    DBossNode* FindFirstDependent() const override { return const_cast<DBossNode*>(this); }
    void ReadChildrenBin(TStream& aStream) override;
    void WriteChildrenBin(TStream& aStream) const override;
    bool IsTopic() const override { return true; }
    void WalkAntecedents(DBossNodeList& aList, DWalk& aWalk) override;
    void WalkAntecedents(DBossNodeList& aList, int anOrder, bool includeIgnored, DWalk& aWalk) override;
    void WalkDependents(DBossNodeList& aList, DWalk& aWalk) override;
    void WalkDependents(DBossNodeList& aList, int anOrder, bool includeIgnored, DWalk& aWalk) override;
    void WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk) override;

    // Starts fetching, in stages from 0 up, the memory an evaluation of this
    // topic reads, for a reader that asks many topics in turn; changes no
    // answer (a goal takes it as the sign that compiling its network pays).
    virtual void FetchAhead(int) const {}
    virtual bool ChangedSince(quint32 aDate) const;
    virtual void ClearValue();
    virtual bool Findable() const;
    virtual bool HasData();
    virtual bool HasRawData() const;
    virtual void GetFindList(DProxyNodeList& aFindList) const;
    virtual bool Forced(double& aValue) const;
    virtual bool Removable() const;
    virtual DArgNode* CloneArg(const DArgNode* anArg);
    virtual void WriteIdBin(TStream& aStream) const;
    virtual void ReadIdBin(TStream& aStream);

    // Impact, data needs and question order (DBossNodeImpact.cpp). Impact is
    // read from the dirt stamps that the last evaluation of the result left,
    // so the collecting operations stamp the antecedents and evaluate the
    // result first. Each call visits every node once.
    double GetImpact(const DNode* aTopNode) override;
    // -1 (not counted) when forced, else the mean over the children.
    double DataDissatisfaction() override;
    // The variable antecedent with the largest impact (the first of equals),
    // leaving out passOnThese; only simple variables when simpleOnly; null
    // when none has an impact.
    virtual DBossNode* NextQuestion(const DBossNodeList* passOnThese, bool simpleOnly);
    // The antecedents without data that have an impact on this topic,
    // smallest impact first. When the session's list of data changes was
    // empty before, it is empty afterwards. While no topic is required
    // (AnyRequired), it and NextQuestion stamp only the part below this topic.
    virtual void CollectAntecedentImpact(DBossNodeList& theSorted);
    // Prepares the network as CollectAntecedentImpact does (every antecedent
    // stamped, this topic evaluated, every antecedent asked whether it has
    // data) without ranking; theAntecedents receives the antecedents, this
    // topic left out. The impacts read afterwards are those after the ranking.
    // With onlyBelow, only the nodes below this topic are stamped, and the
    // rest of the knowledge base keeps its stamps: the impacts on this topic
    // stay the same as long as no required topic lies outside that part.
    void PrepareImpacts(DBossNodeList& theAntecedents, bool onlyBelow = false);
    // The impact of each of theTopics on this topic, each as its
    // GetImpact(this) gives it, in one pass over the paths they share.
    void CollectImpacts(const DBossNodeList& theTopics, std::vector<double>& theImpacts);
    // For each of theResults in turn, the impacts that PrepareImpacts(list,
    // true) on it followed by CollectImpacts give, of those of theTopics that
    // are the result itself or lie below it: theImpacts[r * theTopics.Count()
    // + t] is the impact of topic t on result r, and theBelow says for which
    // pairs there is one. While no topic is required, the parts of up to
    // eight results with steady networks below them (SteadyBelow) are
    // stamped and evaluated together, and one walk up from each topic works
    // out its impacts on all of them; results of a part with a cycle, or
    // with a topic that a node above may have left unasked, take the walks
    // of their own.
    static void CollectImpactsBelow(const DBossNodeList& theResults, const DBossNodeList& theTopics,
                                    std::vector<double>& theImpacts, std::vector<char>& theBelow);
    // The required ones among CollectAntecedentImpact's; sortByImpact has no effect.
    virtual void CollectRequiredMissingData(DBossNodeList& aList, bool sortByImpact);
    // The impact of this topic's proxies on aNode (its parents do not count).
    virtual double RateMissingData(DBossNode* aNode);
    virtual double RateMissingData(const DBossNodeList* aList);

    // Identity and texts
    qint32 GetID();
    void SetID(qint32 anID) { fID = anID; }
    quint32 CreationDate() const { return fCreationDate; }
    quint32 ModifiedDate() const { return fModifiedDate; }
    const QString& RepositoryID() const;
    void SetRepositoryID(const QString& anID) { Texts().repositoryID = anID; }
    TZorvTranslatedString& DisplayName() { return Texts().displayName; }
    TZorvTranslatedString& Hint() { return Texts().hint; }
    TZorvTranslatedString& Units() { return Texts().units; }
    void SetHint(const QString& aHint);
    QString GetUnits() const;
    void SetUnits(const QString& aUnits);

    // Flags
    bool Skipped() const { return fSkipped; }
    // No notice passes the network; the knowledge base counts it as a
    // change of its data (HasDirtyData), as the user's answer it is.
    void SetSkipped(bool aSkipped);
    bool ConditionalIgnore() const;
    void SetConditionalIgnore(bool anIgnore);
    bool PersistentIgnore() const;
    void SetPersistentIgnore(bool anIgnore);
    bool Required() const { return fRequire; }
    void SetRequired(bool aRequired);
    // Whether any topic alive is required. Only through a required topic can
    // a topic have an impact on a result it does not lie below, so without
    // one the impact operations stamp only the part below the result.
    static bool AnyRequired() { return gRequiredCount.load(std::memory_order_relaxed) > 0; }
    // The user's own ignore, without the other flags.
    bool UserIgnore() const { return fIgnore; }

    // Proxies
    void AddProxy(DProxyNode* aProxy);
    DProxyNode* GetProxy(int anIndex) const { return fProxies[anIndex]; }
    void RemoveProxy(DProxyNode* aProxy);
    int ProxyCount() const { return fProxies.Count(); }

    // Walks and shape of the network
    int GetHierarchyLevel();
    void FlattenNetwork(DNodeList& aChildrenList) const;

    // The topic's data link (DBossNodeDbLink.cpp), made on first use; a link
    // never asked for behaves exactly as a new one.
    TDbLinkInfo* DbLink() const;
    bool HasDbLinkObject() const { return fDbLink != nullptr; }
    // Clears the link; a link left as new is freed again.
    void ClearDbLink();

    // Knowledge-base ties
    void SetKnowledgeBase(DKnowledgeBase* aKB);
    void SeverKnowledgeBaseTies(DKnowledgeBase* aKB);

protected:
    void PropagateStep(KV_ChangeType aChangeType, quint64 aWalk) override;
    void ForgetStep(quint64 aWalk) override;
    void BeforeDestruction() override;
    // The where-text of a record read by this topic: aPlace, then the quoted name.
    QString WhereText(const QString& aPlace) const;
    // Stamps the antecedents (added to theAntecedents, this topic left out)
    // and everything above them (onlyBelow: up to this topic), then
    // evaluates this topic.
    void RestampAntecedents(DBossNodeList& theAntecedents, bool onlyBelow = false);
    // The gates of the ordered walks: false when the topic is skipped.
    bool EntersWalk(int anOrder, bool includeIgnored, const DWalk& aWalk);
    bool EntersWalk(const DWalk& aWalk);
    // Takes aStep to every proxy, then every parent, on a fresh stack when needed.
    template <typename Step>
    void WalkUpward(Step aStep);
    // The data link's part of the topic's teardown.
    void ReleaseDbLink();
    // The steps of CollectImpactsBelow: several results' impacts on topics,
    // each result on its own or several together.
    struct TImpactRows;
    static void CollectImpactsOnOwn(DBossNode* aResult, TImpactRows& theRows, int aRow);
    template <std::size_t Tops>
    static bool CollectImpactsTogether(TImpactRows& theRows);

    bool fForced = false;

private:
    // Texts most topics leave empty, kept apart while any is set.
    struct TTopicTexts {
        static void* operator new(std::size_t aBytes) { return TNodeArena::Allocate(aBytes); }
        static void operator delete(void* aMemory, std::size_t aBytes) noexcept { TNodeArena::Release(aMemory, aBytes); }
        bool IsEmpty() const;
        void Clear();
        void Swap(TTopicTexts& anOther) noexcept;
        TZorvTranslatedString hint;
        TZorvTranslatedString units;
        TZorvTranslatedString displayName;
        QString repositoryID;
    };
    TTopicTexts& Texts();
    // Sets the required flag and keeps the count of required topics.
    void SetRequireFlag(bool aRequired);
    // The texts of the stream, read apart and kept only when any is set.
    void ReadTexts(TStream& aStream, qint32 aVersion, const QString& aFormerHint, const QString& aRepositoryID);

    // The flags that ignore states and evaluation read come first, beside
    // the cached value.
    bool pIgnore = false;
    bool cIgnore = false;
    bool fIgnore = false;
    bool fRequire = false;
    bool fSkipped = false;
    qint32 fID = 0;
    QString fName;
    std::unique_ptr<TTopicTexts> fTexts;
    std::unique_ptr<DChildList> fParents;
    quint32 fCreationDate;
    quint32 fModifiedDate;
    TNodeLinks<DProxyNode> fProxies;
    DKnowledgeBase* fKnowledgeBase;
    mutable std::unique_ptr<TDbLinkInfo> fDbLink;
    static inline std::atomic<qint64> gRequiredCount = 0;
};

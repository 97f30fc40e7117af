#pragma once
// The node through which a topic (its "boss") takes part in another topic's
// network: it passes the topic's value on directly, or looks at selected
// arguments of a variable topic and passes on the best of them.
//
// The proxy borrows its topic and its selected arguments (they belong to the
// variable); the topic keeps the list of its proxies so that its changes
// reach every network that shows it. A proxy without a topic (an orphan) is
// ignored by its parents and holds no arguments.

#include "engine/core/DNode.h"

class DArgNode;

class DProxyNode : public DNode {
public:
    DProxyNode(DBossNode* aBoss, DNode* aParent);
    ~DProxyNode() override;

    // DHierarchicalObject, DDocuObject
    qint32 ClassID() const override;
    QString GetName() const override;
    QString GetDisplayName() const override;
    void SetName(const QString& aName) override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;

    // DNode
    bool GetIgnore() const override;
    void SetIgnore(bool anIgnorance) override;
    TDbLinkInfo* NearestDbLink() const override;
    QString GetHint() const override;
    bool HasHint() const override;
    bool HasBooleanOutput() const override;
    double Evaluate() override;
    bool WantsBooleanChildren() const override { return false; }
    DBossNode* ShownTopic() const override { return fBoss; }
    // A proxy asks its topic whenever it is evaluated.
    bool MayPassOver(const DBossNode*) const override { return false; }
    KV_ShapeTypes ShapeCode() const override;
    double DataDissatisfaction() override;
    double Influencability() override;
    void WalkAntecedents(DBossNodeList& aList, DWalk& aWalk) override;
    void WalkAntecedents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk) override;
    void WalkDependents(DBossNodeList& aList, DWalk& aWalk) override;
    void WalkDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk) override;
    void WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk) override;

    virtual void SetCompareDirectly(bool aCompareMode);
    virtual void SetZeroIfBogusBoss(bool value);
    virtual bool GetRequired() const;
    virtual void SetRequired(bool aRequirement);
    virtual int GetBestArg(double& argValue);
    virtual int GetBestArg();

    void SetItsBoss(DBossNode* aBossNode);
    DBossNode* ItsBoss() const { return fBoss; }
    bool CompareDirectly() const { return fCompareDirectly; }
    bool ZeroIfBogusBoss() const { return fZeroIfBogusBoss; }

    int ArgCount() const { return fArgs.Count(); }
    DArgNode* GetArg(int anIndex) const;
    bool IsArg(const DArgNode* anArg) const;
    void AddArg(DArgNode* anArg);
    void RemoveArg(DArgNode* anArg);
    void RemoveArg(int anIndex);
    void ReleaseArgs();

protected:
    void ReleaseEmptyArgs();
    const QString& OwnName() const;
    // A proxy cycle can lead a question (ignored? how much data is missing?)
    // back to the proxy that asked it. There the question is still open, and
    // the proxy stands aside, so that the question ends.
    class TOpenQuestion {
    public:
        explicit TOpenQuestion(bool& anAsking) : fAsking(anAsking), fReentered(anAsking) { fAsking = true; }
        ~TOpenQuestion()
        {
            if (!fReentered)
                fAsking = false;
        }
        TOpenQuestion(const TOpenQuestion&) = delete;
        TOpenQuestion& operator=(const TOpenQuestion&) = delete;
        bool Reentered() const { return fReentered; }

    private:
        bool& fAsking;
        bool fReentered;
    };

    // The topic's value and data quality; an orphan has no value.
    double BossValue() const;
    double BossDataQuality() const;
    // Whether the topic's arguments were last computed against a missing
    // value: a variable without a value item whose value is ERROR_FLAG.
    bool ArgsSeeMissingValue() const;
    // Selected argument i's value as this proxy reads it: a proxy that treats
    // a missing topic as zero reads what the argument says for 0.
    double SelectedArgValue(int anIndex) const;
    // The data dissatisfaction of a proxy that is not ignored: the topic's,
    // raised to the mean over the proxy's own children while below 1.
    double TopicAndChildrenDissatisfaction();

    // The proxy's own name, used only while it has no topic; most never have one.
    std::unique_ptr<QString> fName;
    TNodeLinks<DArgNode> fArgs;
    DBossNode* fBoss = nullptr;
    bool fRequire = false;
    bool fCompareDirectly = true;
    bool fZeroIfBogusBoss = false;
    mutable bool fAskingIgnore = false;
    bool fAskingDissatisfaction = false;
};

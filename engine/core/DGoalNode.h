#pragma once
// Goals and goal groups, the result topics of a knowledge base.
//
// A goal's value is the truth value of its own OR network, its one child,
// which the goal makes and owns. A goal group is a topic over member topics
// (goals or calculated variables): in discrete mode it names the best member,
// in fuzzy mode it computes a centroid over them.
//
// Both belong to their knowledge base. A group only borrows its members,
// which stay owned by the knowledge base: freeing a group releases them and
// never frees them.

#include "engine/core/DBossNode.h"
#include "engine/core/DCompiledNetwork.h"
#include "engine/core/DGroupMembers.h"

#include <memory>
#include <optional>

class DGoalNode : public DBossNode {
public:
    // Makes the OR network as the goal's one child.
    DGoalNode(DKnowledgeBase* aKB, const QString& aName);

    qint32 ClassID() const override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    bool GetIgnore() const override;
    bool HasBooleanOutput() const override { return true; }
    // A conditionally ignored goal asks how much data its network lacks.
    bool ReadsLastValues() const override { return ConditionalIgnore(); }
    double Evaluate() override;
    double DataDissatisfaction() override;
    void ReadChildrenBin(TStream& aStream) override;
    void WriteChildrenBin(TStream& aStream) const override;
    bool HasData() override;

    // Stage 0 fetches the goal's own line that names its compiled network,
    // and marks the goal as one read among tens of thousands, whose network is
    // worth compiling; the later stages fetch the network's.
    void FetchAhead(int aStage) const override
    {
        if (aStage == 0) {
            __builtin_prefetch(&fCompiled);
            fFetchedAhead = true;
        } else if (fCompiled) {
            fCompiled->FetchAhead(aStage - 1);
        }
    }

    DNode* itsNetwork() const { return GetChild(0); }

    // When goals evaluate their networks through compiled ones
    // (DCompiledNetwork.h), from the second evaluation on: never; only goals
    // a wide group fetches ahead, whose networks lie out of the caches (while
    // they sit in the caches the nodes' own calls are cheaper than the
    // records); or always. The answers are the same, and tests compare the
    // paths.
    enum class TCompiling { never, whenFetchedAhead, always };
    static void SetCompiling(TCompiling aCompiling) { gCompiling = aCompiling; }

protected:
    // Any notice but one of values may change the structure below: the
    // compiled network is dropped, and so it is on a walk that forgets.
    void PropagateStep(KV_ChangeType aChangeType, quint64 aWalk) override;
    void ForgetStep(quint64 aWalk) override;

private:
    double EvaluateNetwork(DNode* aNetwork);
    void DropCompiled();

    static inline TCompiling gCompiling = TCompiling::whenFetchedAhead;
    std::unique_ptr<TCompiledNetwork> fCompiled;
    // Whether the network was evaluated since its structure last changed;
    // one evaluation alone does not repay compiling.
    bool fEvaluatedBefore = false;
    // Whether a wide group has fetched this goal ahead.
    mutable bool fFetchedAhead = false;
};

class DGoalGroupNode : public DBossNode {
public:
    // The number of members from which a group fetches their networks ahead
    // in stages, and so has them compiled (DGoalNode::TCompiling). Below it
    // (10^4 rules of two conditions and fewer) the networks sit in the
    // caches, and the stages and the records cost more than they win.
    static constexpr int kStagedFrom = 32768;

    // An empty group in discrete mode.
    DGoalGroupNode(DKnowledgeBase* aKB, const QString& aName);
    // A group over those of someGoals that are goals or calculated variables
    // and do not depend on the group themselves.
    DGoalGroupNode(DKnowledgeBase* aKB, const QString& aName, const DBossNodeList& someGoals, bool aDiscreteness);

    qint32 ClassID() const override;
    void ReadBin(TStream& aStream) override;
    void WriteBin(TStream& aStream) const override;
    double Evaluate() override;
    void ReadChildrenBin(TStream& aStream) override;
    void WriteChildrenBin(TStream& aStream) const override;

    bool DiscreteGoals() const { return fDiscreteGoals; }
    void SetDiscreteGoals(bool aDiscreteness);
    // The member with the highest value; null when no member has one.
    DBossNode* BestGoal();
    // The member whose weight lies closest to the centroid; null when no
    // member counts.
    DBossNode* CentroidGoal();

protected:
    void BeforeDestruction() override;
    // A notice that changes more than values may change what any member
    // counts for; so may a change that sends no notice.
    void PropagateStep(KV_ChangeType aChangeType, quint64 aWalk) override;
    void ForgetStep(quint64 aWalk) override;
    void ChildNoticed(const DNode* aChild) override;

private:
    struct TPick {
        int position = -1;
        double dataQuality = 1;
    };
    struct TCentroid {
        double value = 0;
        double dataQuality = 1;
    };

    // Members are always topics: only topics are admitted or read back.
    DBossNode* Member(int anIndex) const { return static_cast<DBossNode*>(GetChild(anIndex)); }
    bool Admits(DBossNode* aTopic);
    bool DependsOnGroup(DBossNode* aTopic);
    // Whether a member takes part in the group's choice: not ignored, and
    // with a value.
    static bool Counts(DBossNode* aMember);
    // The members as the group last read them, asked again where needed.
    const TGroupMembers& ReadMembers(std::optional<TGroupMembers>& aNested) const;
    TPick PickBest() const;
    TCentroid ComputeCentroid() const;
    int DiscreteEvaluate();
    void FuzzyEvaluate();

    bool fDiscreteGoals = true;
    mutable std::unique_ptr<TGroupMembers> fMembers;
    mutable bool fReading = false;
};

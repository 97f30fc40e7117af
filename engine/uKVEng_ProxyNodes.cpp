#include "engine/uKVEng_ProxyNodes.h"

#include "engine/core/DArgNode.h"
#include "engine/core/DBossNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_NodeCodes.h"

#include <algorithm>

// Goal and group holders

qint32 DGoalHolderNode::ClassID() const
{
    return kvGOALH;
}

KV_ShapeTypes DGoalHolderNode::ShapeCode() const
{
    return KV_ShapeTypes::KV_GOAL_OVAL;
}

qint32 DGroupHolderNode::ClassID() const
{
    return kvGROUPH;
}

// Switch

DSwitchNode::DSwitchNode(DBossNode* aBoss, DNode* aParent) : DProxyNode(aBoss, aParent)
{
    fCompareDirectly = false;
}

qint32 DSwitchNode::ClassID() const
{
    return kvSWITCH;
}

KV_ShapeTypes DSwitchNode::ShapeCode() const
{
    return KV_ShapeTypes::KV_SWITCH_RECT;
}

// Only an argument that is fully true takes its branch. Arguments computed
// against a missing value take none: a missing value must not pick a branch,
// unless the switch reads a missing topic as zero.
int DSwitchNode::PickedBranch()
{
    double score;
    const int best = GetBestArg(score);
    if (score < 1 || (!fZeroIfBogusBoss && ArgsSeeMissingValue()))
        return -1;
    return best;
}

// Branches that were not taken are still evaluated, so that they are clean.
void DSwitchNode::EvaluateUnchosenBranches()
{
    const int count = std::min(ChildrenCount(), ArgCount() + 1);
    for (int i = 0; i < count; ++i)
        GetChild(i)->Evaluate();
}

double DSwitchNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    fChosenChild = nullptr;
    if (GetRequired() && !(fBoss && fBoss->HasData())) {
        fValue = ERROR_FLAG;
        return fValue;
    }
    fValue = 0;
    const int branches = ChildrenCount();
    if (branches == 0)
        return fValue;
    const int defaultBranch = ArgCount();
    const int picked = PickedBranch();
    if (picked >= 0 && picked < branches) {
        fChosenChild = GetChild(picked);
        fValue = fChosenChild->Evaluate();
    } else if (picked < 0 && defaultBranch < branches) {
        fValue = GetChild(defaultBranch)->Evaluate();
    }
    if (fChosenChild) {
        fDataQuality = std::min(fChosenChild->GetDataQuality(), BossDataQuality());
    } else {
        EvaluateUnchosenBranches();
        fDataQuality = BossDataQuality();
    }
    return fValue;
}

// The branch chosen by the last evaluation may change when the switch is dirty.
double DSwitchNode::DataDissatisfaction()
{
    if (GetIgnore())
        return -1;
    const TOpenQuestion question(fAskingDissatisfaction);
    if (question.Reentered()) {
        NoteUnsteady();
        return -1;
    }
    const double d = fBoss ? fBoss->DataDissatisfaction() : -1;
    if (d >= 1)
        return d;
    if (Dirty())
        NoteUnsteady();
    const bool branchChosen = fChosenChild && ChildIndex(fChosenChild) != ArgCount();
    const double e = TDeepCall::Run([&] {
        return branchChosen ? fChosenChild->DataDissatisfaction() : TopicAndChildrenDissatisfaction();
    });
    return std::max(d, e);
}

void DSwitchNode::WalkDependents(DBossNodeList& aList, DWalk& aWalk)
{
    DNode::WalkDependents(aList, aWalk);
}

void DSwitchNode::WalkDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk)
{
    DNode::WalkDependents(aList, anOrder, IncludeIngored, aWalk);
}

// Variable holder

DVarHolderNode::DVarHolderNode(DBossNode* aBoss, DNode* aParent) : DProxyNode(aBoss, aParent)
{
    fCompareDirectly = !aParent || !aParent->WantsBooleanChildren();
}

qint32 DVarHolderNode::ClassID() const
{
    return kvVARH;
}

// The highest value among the selected arguments; without full evaluation
// the scan ends at the first argument that is fully true.
double DVarHolderNode::BestArgumentValue()
{
    double best = -1;
    for (int i = 0; i < ArgCount(); ++i) {
        const double value = SelectedArgValue(i);
        best = std::max(best, value);
        if (value == 1 && !DSession::fFullEvaluate)
            break;
    }
    return best;
}

double DVarHolderNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    double v = BossValue();
    fDataQuality = BossDataQuality();
    if (fZeroIfBogusBoss && v == ERROR_FLAG)
        v = 0;
    if (fCompareDirectly) {
        fValue = v;
        return fValue;
    }
    const auto* variable = AsVariable(fBoss);
    const bool hasItem = variable && variable->GetValue();
    if (!hasItem && GetRequired() && v == ERROR_FLAG) {
        fValue = ERROR_FLAG;
        return fValue;
    }
    // Arguments computed against a missing value say nothing, unless the
    // holder reads a missing topic as zero.
    if (ArgCount() > 0 && (fZeroIfBogusBoss || hasItem || v != ERROR_FLAG)) {
        fValue = BestArgumentValue();
        return fValue;
    }
    fValue = 0;
    return fValue;
}

#include "engine/uKVEng_FuzzyCurveNode.h"

#include "engine/uKVEng_NodeCodes.h"

#include <algorithm>
#include <cmath>

// Fuzzy curve

qint32 DFuzzyCurveNode::ClassID() const
{
    return kvFCURVE;
}

KV_ShapeTypes DFuzzyCurveNode::ShapeCode() const
{
    return KV_ShapeTypes::KV_FUZZY_CURVE;
}

void DFuzzyCurveNode::WalkDependents(DBossNodeList& aList, DWalk& aWalk)
{
    DNode::WalkDependents(aList, aWalk);
}

void DFuzzyCurveNode::WalkDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk)
{
    DNode::WalkDependents(aList, anOrder, IncludeIngored, aWalk);
}

// The curve's quality never exceeds its topic's; that cap applies on clean
// calls too, but not right after an early stop.
double DFuzzyCurveNode::Evaluate()
{
    if (BeginEvaluation() && !MapTopicValue())
        return fValue;
    fDataQuality = std::min(fDataQuality, BossDataQuality());
    return fValue;
}

bool DFuzzyCurveNode::MapTopicValue()
{
    // Without a point or a topic value the curve says nothing: undetermined
    // in a logic network, no value in a calculation.
    fValue = fParent && fParent->WantsBooleanChildren() ? 0 : ERROR_FLAG;
    fDataQuality = 1;
    if (ChildrenCount() == 0)
        return false;
    const double t = BossValue();
    if (t == ERROR_FLAG)
        return false;
    CollectPoints();
    if (!fPoints.empty())
        Interpolate(t);
    fPoints.clear();
    return true;
}

// Pairs without exactly two children, and points with a coordinate that has
// no value, are passed over.
void DFuzzyCurveNode::CollectPoints()
{
    fPoints.clear();
    for (int i = 0; i < ChildrenCount(); ++i) {
        DNode* pair = GetChild(i);
        if (pair->ChildrenCount() != 2)
            continue;
        pair->Evaluate();
        DNode* xNode = pair->GetChild(0);
        const double x = xNode->Evaluate();
        const double y = pair->GetChild(1)->Evaluate();
        if (x != ERROR_FLAG && y != ERROR_FLAG)
            fPoints.emplace_back(xNode, x, y);
    }
}

// Clamped at both ends; between two points the value and the quality of the
// x coordinates are interpolated alike.
void DFuzzyCurveNode::Interpolate(double t)
{
    std::stable_sort(fPoints.begin(), fPoints.end(),
                     [](const TPoint& a, const TPoint& b) { return ZorvSmallerValueFirst(a.X, b.X); });
    const TPoint& first = fPoints.front();
    const TPoint& last = fPoints.back();
    if (t <= first.X) {
        fValue = first.Y;
        fDataQuality = first.Key->GetDataQuality();
        return;
    }
    if (t >= last.X) {
        fValue = last.Y;
        fDataQuality = last.Key->GetDataQuality();
        return;
    }
    const auto upper = std::find_if(fPoints.begin(), fPoints.end(), [t](const TPoint& p) { return t < p.X; });
    const TPoint& low = *(upper - 1);
    const TPoint& high = *upper;
    const double f = (t - low.X) / (high.X - low.X);
    const double lowQuality = low.Key->GetDataQuality();
    fValue = low.Y + (high.Y - low.Y) * f;
    fDataQuality = lowQuality + (high.Key->GetDataQuality() - lowQuality) * f;
    // Points far apart can overflow; an impossible calculation has no value.
    if (!std::isfinite(fValue) || !std::isfinite(fDataQuality)) {
        fValue = ERROR_FLAG;
        fDataQuality = 0;
    }
}

// Coordinate pair

qint32 DCoordinatePairNode::ClassID() const
{
    return kvCOORPAIR;
}

double DCoordinatePairNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    fValue = 0;
    switch (ChildrenCount()) {
    case 1:
        fDataQuality = GetChild(0)->GetDataQuality();
        break;
    case 2:
        fValue = GetChild(1)->Evaluate();
        fDataQuality = std::min(GetChild(0)->GetDataQuality(), GetChild(1)->GetDataQuality());
        break;
    default:
        fDataQuality = 1;
        break;
    }
    return fValue;
}

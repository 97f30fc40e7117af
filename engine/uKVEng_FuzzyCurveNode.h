#pragma once
// A fuzzy curve maps the value of its topic through a piecewise-linear
// function, for example to turn a measured quantity into a truth value. The
// points are the curve's children, coordinate pairs whose two children give
// the x and the y of one point; they may be calculations, so points move
// with the data.
//
// The curve is a proxy: it borrows its topic. It owns its coordinate pairs,
// and each pair owns its two coordinate nodes.

#include "engine/core/DProxyNode.h"
#include "foundation/ZorvGenericLists.h"

#include <vector>

class DFuzzyCurveNode : public DProxyNode {
public:
    using DProxyNode::DProxyNode;

    qint32 ClassID() const override;
    double Evaluate() override;
    KV_ShapeTypes ShapeCode() const override;
    // Without points the curve does not ask its topic.
    bool MayPassOver(const DBossNode*) const override { return ChildrenCount() == 0; }
    // Dependents are reached through the curve's own parent only.
    void WalkDependents(DBossNodeList& aList, DWalk& aWalk) override;
    void WalkDependents(DBossNodeList& aList, int anOrder, bool IncludeIngored, DWalk& aWalk) override;

private:
    using TPoint = TTriplet<DNode, double, double>;

    // Recomputes value and data quality; false when it stopped early (no
    // points to consult, or the topic has no value).
    bool MapTopicValue();
    void CollectPoints();
    void Interpolate(double t);

    // The points of the last evaluation, their x nodes as keys; kept between
    // evaluations so that evaluating allocates nothing once it has grown.
    std::vector<TPoint> fPoints;
};

// One point of a fuzzy curve: child 0 gives x, child 1 gives y. Alone it
// evaluates to its y coordinate.
class DCoordinatePairNode : public DNode {
public:
    using DNode::DNode;

    qint32 ClassID() const override;
    double Evaluate() override;
    bool WantsBooleanChildren() const override { return false; }
    int ChildLimit() const override { return 2; }
    int ChildMinimum() const override { return 2; }
};

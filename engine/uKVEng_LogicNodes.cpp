/*
 * Evaluates the logic and combining nodes AND, NOT, NULL, OR, SOR, XOR and UNION, where -1 is
 * false, 1 is true, 0 is undetermined and ERROR_FLAG marks a missing value. Each Evaluate asks
 * BeginEvaluation first and returns the cached fValue when told not to recompute, else sets fValue
 * and fDataQuality together. AND and OR run one template over a children accessor, instantiated
 * for node children and for compiled-network children, so both paths compute alike. The session
 * flags fFullEvaluate and fAndNodeCalcMethod choose whether evaluation stops at a deciding child
 * and how AND combines its children.
 */
#include "engine/uKVEng_LogicNodes.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DCompiledNetwork.h"
#include "engine/uKVEng_Finite.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"

#include <algorithm>
#include <cmath>

namespace {

// An infinite or NaN quality becomes 0.
double FiniteQuality(double q)
{
    return std::isfinite(q) ? q : 0;
}

// A node's own children, each asked through its virtual operations.
class TObjectChildren {
public:
    // A null list yields zero children.
    explicit TObjectChildren(const DChildList* aList)
        : fItems(aList ? aList->begin() : nullptr), fCount(aList ? aList->Count() : 0)
    {
    }
    int Count() const { return fCount; }
    DNode* Node(int anIndex) const { return fItems[anIndex]; }
    bool Ignore(int anIndex) const { return Node(anIndex)->GetIgnore(); }
    double Value(int anIndex) const { return Node(anIndex)->Evaluate(); }
    double Weight(int anIndex) const { return Node(anIndex)->Weight(); }
    double Quality(int anIndex) const { return Node(anIndex)->GetDataQuality(); }

private:
    DNode* const* fItems;
    int fCount;
};

}  // namespace

// AND

qint32 DAndNode::ClassID() const
{
    return kvAND;
}

double DAndNode::Evaluate()
{
    return EvaluateWith(TObjectChildren(fChildren.get()));
}

template <typename Children>
double DAndNode::EvaluateWith(const Children& someChildren)
{
    if (!BeginEvaluation())
        return fValue;
    // -1 marks a quality not yet set.
    double quality = -1;
    if (someChildren.Count() == 0) {
        // Without children the value stands and the quality stays unknown.
        fDataQuality = quality;
        return fValue;
    }
    double minimum = ERROR_FLAG;
    int minimumChild = -1;
    bool anyFalse = false;
    bool anyError = false;
    double weights = 0;
    double weighted = 0;
    double qualities = 0;
    for (int i = 0; i < someChildren.Count(); ++i) {
        if (someChildren.Ignore(i))
            continue;
        const double v = Finite(someChildren.Value(i));
        const double w = someChildren.Weight(i);
        if (v < minimum) {
            minimum = v;
            minimumChild = i;
        }
        // A false child fixes the result; the quality kept is the highest among the false
        // children.
        if (v == -1) {
            anyFalse = true;
            quality = std::max(quality, someChildren.Quality(i));
        }
        // The weight is added before the short-circuit check, but a false child's value and
        // quality are never added to the sums.
        weights += w;
        // Without full evaluation, the children after the first false one are not evaluated at
        // all.
        if (anyFalse && !DSession::fFullEvaluate)
            break;
        if (v == ERROR_FLAG) {
            anyError = true;
        } else {
            weighted += v * w;
            qualities += someChildren.Quality(i) * w;
        }
    }
    if (anyFalse) {
        fValue = -1;
    } else if (anyError) {
        fValue = ERROR_FLAG;
        quality = 0;
    } else if (weights == 0) {
        fValue = 0;
    } else if (DSession::fAndNodeCalcMethod == 1) {
        fValue = minimum;
        quality = someChildren.Quality(minimumChild);
    } else {
        // Lies between the minimum and the weighted mean, moving toward the mean as the minimum
        // rises: minimum 0 and mean 0.6 give 0 + 0.5 * 0.6 = 0.3; minimum -1 gives -1; minimum 1
        // gives the mean.
        fValue = Finite(minimum + (minimum + 1) / 2 * (weighted / weights - minimum));
        quality = qualities / weights;
    }
    // A quality no branch set, as when all weights are 0, becomes 1.
    fDataQuality = quality == -1 ? 1 : FiniteQuality(quality);
    return fValue;
}

// Lets compiled networks evaluate AND with this same code.
template double DAndNode::EvaluateWith(const TCompiledNetwork::TChildren&);

// A false AND needs no more data. The last value may change while the node
// is dirty.
double DAndNode::DataDissatisfaction()
{
    if (GetIgnore())
        return -1;
    // A dirty node's fValue may be stale, so the node notes itself unsteady before reading it.
    if (Dirty())
        NoteUnsteady();
    if (fValue <= -1)
        return -1;
    return DNode::DataDissatisfaction();
}

double DAndNode::Influencability()
{
    // A missing value can still go either way.
    if (fValue == ERROR_FLAG)
        return 1;
    // Maps -1..1 onto 0..1: a false AND gives 0, a true one 1.
    return (fValue + 1) / 2;
}

// NOT

qint32 DNotNode::ClassID() const
{
    return kvNOT;
}

double DNotNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    fValue = 0;
    fDataQuality = 1;
    if (!fChildren)
        return fValue;
    // Only the first child is read.
    DNode* child = GetChild(0);
    if (child->GetIgnore())
        return fValue;
    const double v = ValueOf(child);
    // A missing child value gives a missing result, with quality left at 1.
    if (v == ERROR_FLAG) {
        fValue = ERROR_FLAG;
        return fValue;
    }
    fValue = -v;
    fDataQuality = child->GetDataQuality();
    return fValue;
}

// NULL

qint32 DNullNode::ClassID() const
{
    return kvNULL;
}

double DNullNode::Weight() const
{
    // A NULL weighs what its child weighs, and 1 without a child.
    return fChildren ? TDeepCall::Run([this] { return GetChild(0)->Weight(); }) : 1;
}

double DNullNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    fValue = 0;
    fDataQuality = 1;
    if (!fChildren)
        return fValue;
    DNode* child = GetChild(0);
    if (child->GetIgnore())
        return fValue;
    // The child's value and quality pass through unchanged.
    fValue = ValueOf(child);
    fDataQuality = child->GetDataQuality();
    return fValue;
}

// OR

qint32 DOrNode::ClassID() const
{
    return kvOR;
}

double DOrNode::Evaluate()
{
    return EvaluateWith(TObjectChildren(fChildren.get()));
}

template <typename Children>
double DOrNode::EvaluateWith(const Children& someChildren)
{
    if (!BeginEvaluation())
        return fValue;
    // Reset on each evaluation; it ends as the child that gave the highest value.
    fChosenChild = nullptr;
    double quality = -1;
    if (someChildren.Count() > 0) {
        // Starting at false means only values above -1 pick a child; if all are false, the value
        // is -1, no child is chosen and the quality becomes 1.
        double maximum = -1;
        bool anyTrue = false;
        bool anyError = false;
        int count = 0;
        for (int i = 0; i < someChildren.Count(); ++i) {
            if (someChildren.Ignore(i))
                continue;
            ++count;
            const double v = Finite(someChildren.Value(i));
            // One missing child makes the OR missing and stops the loop, whereas AND keeps
            // searching for a false child.
            if (v == ERROR_FLAG) {
                anyError = true;
                break;
            }
            if (v > maximum) {
                fChosenChild = someChildren.Node(i);
                maximum = v;
                quality = std::max(quality, someChildren.Quality(i));
            }
            if (v == 1) {
                anyTrue = true;
                if (!DSession::fFullEvaluate)
                    break;
            }
        }
        // When every child is ignored the result is 0, undetermined.
        if (count == 0)
            fValue = 0;
        else if (anyError)
            fValue = ERROR_FLAG;
        else if (anyTrue)
            fValue = 1;
        else
            fValue = maximum;
    }
    fDataQuality = quality == -1 ? 1 : quality;
    return fValue;
}

// Lets compiled networks evaluate OR with this same code.
template double DOrNode::EvaluateWith(const TCompiledNetwork::TChildren&);

bool DOrNode::IsTopNode() const
{
    const DBossNode* topic = FindFirstDependent();
    // A top node is the first child of a goal that is its first dependent.
    return topic && topic->ClassID() == kvGOAL && topic->GetChild(0) == this;
}

double DOrNode::DataDissatisfaction()
{
    return ChosenChildDissatisfaction();
}

double DOrNode::Influencability()
{
    // A missing value can still go either way.
    if (fValue == ERROR_FLAG)
        return 1;
    // A true OR gives 0 and a false one gives 1.
    return (1 - fValue) / 2;
}

// SOR

DSorNode::DSorNode(DNode* aParent) : DNode(aParent) {}

qint32 DSorNode::ClassID() const
{
    return kvSOR;
}

bool DSorNode::WantsBooleanChildren() const
{
    return fParent && fParent->WantsBooleanChildren();
}

double DSorNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    fChosenChild = nullptr;
    fDataQuality = 1;
    // Undetermined under a logic parent, otherwise missing.
    fValue = WantsBooleanChildren() ? 0 : ERROR_FLAG;
    if (!fChildren)
        return fValue;
    double best = 0;
    DNode* bestChild = nullptr;
    for (DNode* child : *fChildren) {
        if (child->GetIgnore())
            continue;
        child->Evaluate();
        // A negative dissatisfaction counts as 0.
        const double dissatisfaction = std::max(child->DataDissatisfaction(), 0.0);
        const double w = child->Weight();
        if (w == 0)
            continue;
        // Weight 0.5 with dissatisfaction 0.4 scores 0.6 / 0.5 = 1.2 and is chosen at once;
        // weight-0 children were skipped before this division.
        const double satisfaction = (1 - dissatisfaction) / w;
        if (satisfaction >= 1) {
            fChosenChild = child;
            break;
        }
        // A child that never reaches 1 only supplies the value; fChosenChild stays null for it.
        if (satisfaction > best) {
            best = satisfaction;
            bestChild = child;
        }
    }
    if (fChosenChild) {
        fValue = ValueOf(fChosenChild);
        fDataQuality = fChosenChild->GetDataQuality();
        return fValue;
    }
    if (bestChild) {
        fValue = ValueOf(bestChild);
        fDataQuality = bestChild->GetDataQuality();
    }
    // Every candidate is asked once more; clean ones answer from their cache.
    for (DNode* child : *fChildren) {
        if (!child->GetIgnore())
            child->Evaluate();
    }
    return fValue;
}

double DSorNode::DataDissatisfaction()
{
    return ChosenChildDissatisfaction();
}

// XOR

qint32 DXorNode::ClassID() const
{
    return kvXOR;
}

double DXorNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    fDataQuality = 1;
    if (!fChildren)
        return fValue;
    // A missing second child counts as false with no quality.
    double top = -1;
    double second = -1;
    double topQuality = 0;
    double secondQuality = 0;
    for (DNode* child : *fChildren) {
        if (child->GetIgnore())
            continue;
        const double v = ValueOf(child);
        if (v == ERROR_FLAG) {
            fValue = ERROR_FLAG;
            fDataQuality = 0;
            return fValue;
        }
        // Tracks the two largest values with their qualities.
        if (v > top) {
            second = top;
            secondQuality = topQuality;
            top = v;
            topQuality = child->GetDataQuality();
        } else if (v > second) {
            second = v;
            secondQuality = child->GetDataQuality();
        }
    }
    // One true child among false ones gives 1 - (-1) - 1 = 1; two true give -1; all false give -1.
    fValue = Finite(top - second - 1);
    // Having one child leaves the second quality at 0, so the result is 0.
    fDataQuality = std::min(topQuality, secondQuality);
    return fValue;
}

// UNION

qint32 DUnionNode::ClassID() const
{
    return kvUNION;
}

double DUnionNode::Evaluate()
{
    if (!BeginEvaluation())
        return fValue;
    fDataQuality = 1;
    if (!fChildren)
        return fValue;
    double weights = 0;
    double weighted = 0;
    double qualities = 0;
    for (DNode* child : *fChildren) {
        if (child->GetIgnore())
            continue;
        const double v = ValueOf(child);
        // Missing values are left out instead of making the union missing.
        if (v == ERROR_FLAG)
            continue;
        const double w = child->Weight();
        weights += w;
        weighted += v * w;
        qualities += child->GetDataQuality() * w;
    }
    // With nothing weighted (all ignored, missing or weighing 0), the result is 0 with quality 1.
    if (weights == 0) {
        fValue = 0;
        return fValue;
    }
    // A weighted mean: values 1 and -1 with weights 3 and 1 give (3 - 1) / 4 = 0.5.
    fValue = Finite(weighted / weights);
    fDataQuality = FiniteQuality(qualities / weights);
    return fValue;
}

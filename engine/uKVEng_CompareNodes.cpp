/*
 * Fuzzy comparison nodes. DCompareNode::Evaluate reads two operands and an optional third child as
 * the fuzziness, and each subclass's Compare maps them to +1 where the relation holds, -1 where it
 * fails by at least the fuzziness, and a linear ramp in between. The result's quality is the lower
 * of the two operands'.
 */
#include "engine/uKVEng_CompareNodes.h"

#include "engine/uKVEng_Finite.h"
#include "engine/uKVEng_NodeCodes.h"

#include <algorithm>
#include <cmath>

qint32 DCompareNode::ClassID() const
{
    return kvCOMPARE;
}

// Distance 0 maps to 1 and a distance equal to the width maps to -1: a distance of 0.25 with width
// 1 gives 0.5.
double DCompareNode::ramp(double aDistance, double aFuzziness)
{
    if (aFuzziness == 0)
        return ERROR_FLAG;
    // Dividing first keeps 2 x distance from overflowing; doubling is exact.
    return 1 - 2 * (aDistance / aFuzziness);
}

double DCompareNode::Evaluate()
{
    // When BeginEvaluation refuses, the value already held is returned unchanged.
    if (!BeginEvaluation())
        return fValue;
    fValue = 0;
    fDataQuality = 1;
    const int count = ChildrenCount();
    // Any other child count, an ignored operand or a valueless operand leaves 0 with quality 1.
    if (count < 2 || count > 3)
        return fValue;
    DNode* left = GetChild(0);
    DNode* right = GetChild(1);
    if (left->GetIgnore() || right->GetIgnore())
        return fValue;
    const double l = ValueOf(left);
    if (l == ERROR_FLAG)
        return fValue;
    const double r = ValueOf(right);
    if (r == ERROR_FLAG)
        return fValue;
    double fuzziness = 0;
    if (count == 3 && !GetChild(2)->GetIgnore()) {
        fuzziness = ValueOf(GetChild(2));
        // An ignored or valueless fuzziness counts as 0, which gives a crisp comparison.
        if (fuzziness == ERROR_FLAG)
            fuzziness = 0;
    }
    const double result = Compare(l, r, fuzziness);
    // An infinite or NaN result is stored as ERROR_FLAG.
    fValue = std::isfinite(result) ? result : ERROR_FLAG;
    fDataQuality = std::min(left->GetDataQuality(), right->GetDataQuality());
    return fValue;
}

// Each kind tests for +1, then for -1, then ramps; with a width of 0 (or a
// negative one) the ramp is never reached.

qint32 DLTNode::ClassID() const
{
    return kvLT;
}

double DLTNode::Compare(double aLeft, double aRight, double aFuzziness) const
{
    if (aLeft < aRight)
        return 1;
    if (aLeft >= aRight + aFuzziness)
        return -1;
    // With right 5 and width 1, a left of 5.5 is neither below 5 nor at least 6, so it ramps to 0.
    return ramp(aLeft - aRight, aFuzziness);
}

qint32 DLENode::ClassID() const
{
    return kvLE;
}

double DLENode::Compare(double aLeft, double aRight, double aFuzziness) const
{
    if (aLeft <= aRight)
        return 1;
    if (aLeft > aRight + aFuzziness)
        return -1;
    return ramp(aLeft - aRight, aFuzziness);
}

qint32 DEqualsNode::ClassID() const
{
    return kvEQUALS;
}

double DEqualsNode::Compare(double aLeft, double aRight, double aFuzziness) const
{
    if (aLeft == aRight)
        return 1;
    // A difference of exactly the width is not caught here and ramps to -1.
    if (aLeft < aRight - aFuzziness || aLeft > aRight + aFuzziness)
        return -1;
    return ramp(std::fabs(aLeft - aRight), aFuzziness);
}

qint32 DGENode::ClassID() const
{
    return kvGE;
}

double DGENode::Compare(double aLeft, double aRight, double aFuzziness) const
{
    if (aLeft >= aRight)
        return 1;
    if (aLeft < aRight - aFuzziness)
        return -1;
    return ramp(aRight - aLeft, aFuzziness);
}

qint32 DGTNode::ClassID() const
{
    return kvGT;
}

double DGTNode::Compare(double aLeft, double aRight, double aFuzziness) const
{
    if (aLeft > aRight)
        return 1;
    if (aLeft <= aRight - aFuzziness)
        return -1;
    return ramp(aRight - aLeft, aFuzziness);
}

qint32 DNotEqualsNode::ClassID() const
{
    return kvNOTEQUALS;
}

double DNotEqualsNode::Compare(double aLeft, double aRight, double aFuzziness) const
{
    if (aLeft == aRight)
        return -1;
    if (aLeft < aRight - aFuzziness || aLeft > aRight + aFuzziness)
        return 1;
    // The equality ramp, negated.
    return -ramp(std::fabs(aLeft - aRight), aFuzziness);
}

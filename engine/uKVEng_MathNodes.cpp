/*
 * Computes the values of the numeric nodes. DCalcNode::Evaluate checks the child count through
 * GenericCalcError and then calls the subclass's Calc. Calc reads each unignored child through
 * ValueOf and sets fValue and fDataQuality. Data quality is the minimum over the children read,
 * starting from 1. An ERROR_FLAG input makes the result ERROR_FLAG, except in the product and the
 * IF branches. DFuncNode uses its stored code to pick a one-argument, two-argument or aggregate
 * helper from the anonymous namespace, and its record stores that code after the base record.
 */
#include "engine/uKVEng_MathNodes.h"

#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_Finite.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"

#include <algorithm>
#include <cmath>

namespace {

// pi/180 and 180/pi to twenty digits, as stored networks were computed.
constexpr double kDegreesToRadians = 0.017453292519943295769;
constexpr double kRadiansToDegrees = 57.295779513082320877;
// ln takes this ten-digit value as its base, not the exact e.
constexpr double kLnBase = 2.718281828;

// Computed once, on the first call, and kept in a function-local static; because kvLN divides by
// it, ln of kLnBase gives exactly 1, while ln of the exact e lies slightly off 1.
double LnOfBase()
{
    static const double lnOfBase = std::log(kLnBase);
    return lnOfBase;
}

// An integral value that must fit a 32-bit (or 64-bit) signed integer.
double AsInt32(double anIntegral)
{
    // Both bounds are exact doubles, so out-of-range values never reach the cast: ceil(2.1) gives
    // 3, while ceil(3e9) gives ERROR_FLAG.
    if (anIntegral < -2147483648.0 || anIntegral > 2147483647.0)
        return ERROR_FLAG;
    return static_cast<double>(static_cast<qint32>(anIntegral));
}

double AsInt64(double anIntegral)
{
    // The upper bound is excluded because 2^63 - 1 has no exact double; the literal is 2^63
    // itself, which no qint64 can hold.
    if (anIntegral < -9223372036854775808.0 || anIntegral >= 9223372036854775808.0)
        return ERROR_FLAG;
    return static_cast<double>(static_cast<qint64>(anIntegral));
}

// The one-argument functions (and atan and log of one child); ERROR_FLAG
// outside their domains.
double OneArgument(qint32 aFuncCode, double x)
{
    switch (aFuncCode) {
    case kvABS: return std::fabs(x);
    case kvACOS: return x >= -1 && x <= 1 ? std::acos(x) : ERROR_FLAG;
    case kvASIN: return x >= -1 && x <= 1 ? std::asin(x) : ERROR_FLAG;
    case kvATAN: return std::atan(x);
    case kvCEIL: return AsInt32(std::ceil(x));
    case kvCOS: return std::cos(x);
    case kvCOSH: return std::cosh(x);
    case kvD2R: return x * kDegreesToRadians;
    case kvEXP: return std::exp(x);
    case kvFLOOR: return AsInt32(std::floor(x));
    // With x = kLnBase the quotient is exactly 1.
    case kvLN: return x > 0 ? std::log(x) / LnOfBase() : ERROR_FLAG;
    case kvLOG: return x > 0 ? std::log10(x) : ERROR_FLAG;
    case kvR2D: return x * kRadiansToDegrees;
    case kvSIN: return std::sin(x);
    case kvSINH: return std::sinh(x);
    case kvSQRT: return x >= 0 ? std::sqrt(x) : ERROR_FLAG;
    case kvTAN: return std::tan(x);
    case kvTANH: return std::tanh(x);
    // Halves go to the even neighbour in the default rounding mode.
    case kvROUND: return AsInt64(std::nearbyint(x));
    default: return ERROR_FLAG;
    }
}

double TwoArguments(qint32 aFuncCode, double x, double y)
{
    switch (aFuncCode) {
    // The angle of the point (y, x): child 0 is the ordinate.
    case kvATAN: return std::atan2(x, y);
    // The logarithm of y to the base x.
    case kvLOG: return x > 0 && x != 1 && y > 0 ? std::log(y) / std::log(x) : ERROR_FLAG;
    // Truncating division: the result takes the sign of x.
    case kvMOD: return y != 0 ? x - std::trunc(x / y) * y : ERROR_FLAG;
    case kvPOW: return std::pow(x, y);
    default: return ERROR_FLAG;
    }
}

bool IsAggregate(qint32 aFuncCode)
{
    // ChildLimit returns 0 for these four, which GenericCalcError reads as no upper bound on the
    // child count.
    return aFuncCode == kvAVE || aFuncCode == kvAVENZ || aFuncCode == kvMAX || aFuncCode == kvMIN;
}

bool TakesTwoArguments(qint32 aFuncCode)
{
    // atan and log also accept one child, since only mod and power raise ChildMinimum to 2.
    return aFuncCode == kvATAN || aFuncCode == kvLOG || aFuncCode == kvMOD || aFuncCode == kvPOW;
}

bool IsFunctionCode(qint32 aFuncCode)
{
    // Assumes the function codes form one contiguous range; a node holding any other code
    // evaluates to ERROR_FLAG in DFuncNode::Calc.
    return aFuncCode >= kvABS && aFuncCode <= kvROUND;
}

}  // namespace

// Calculations

qint32 DCalcNode::ClassID() const
{
    return kvCALC;
}

bool DCalcNode::GenericCalcError() const
{
    // A limit of 0 means no upper bound: an aggregate function accepts any count, while a DDivNode
    // with three children fails here.
    const int limit = ChildLimit();
    const int count = ChildrenCount();
    return (limit != 0 && count > limit) || count < ChildMinimum();
}

double DCalcNode::Evaluate()
{
    // When BeginEvaluation returns false, Calc is skipped and the value from an earlier evaluation
    // is returned unchanged.
    if (!BeginEvaluation())
        return fValue;
    if (GenericCalcError()) {
        fValue = ERROR_FLAG;
        fDataQuality = 0;
    } else {
        Calc();
    }
    return fValue;
}

void DCalcNode::WalkFiredAntecedents(DBossNodeList& aList, DWalk& aWalk)
{
    if (FirstVisit(aWalk))
        WalkChildren([&](DNode* child) { child->WalkFiredAntecedents(aList, aWalk); });
}

// Equation

qint32 DEquationNode::ClassID() const
{
    return kvEQUATION;
}

void DEquationNode::Calc()
{
    DNode* child = GetChild(0);
    // An ignored sole child gives ERROR_FLAG with quality 1, not the child's own quality.
    if (child->GetIgnore()) {
        fValue = ERROR_FLAG;
        fDataQuality = 1;
        return;
    }
    fValue = ValueOf(child);
    fDataQuality = child->GetDataQuality();
}

// Sum

qint32 DAddNode::ClassID() const
{
    return kvADD;
}

void DAddNode::Calc()
{
    // If every child is ignored the sum is 0 with quality 1. A child holding ERROR_FLAG still
    // lowers the quality, and it turns the whole sum into ERROR_FLAG.
    double quality = 1;
    double sum = 0;
    bool anyError = false;
    for (DNode* child : *fChildren) {
        if (child->GetIgnore())
            continue;
        const double v = ValueOf(child);
        quality = std::min(quality, child->GetDataQuality());
        if (v == ERROR_FLAG)
            anyError = true;
        else
            sum += v;
    }
    fValue = anyError ? ERROR_FLAG : Finite(sum);
    fDataQuality = quality;
}

// Quotient

qint32 DDivNode::ClassID() const
{
    return kvDIV;
}

void DDivNode::Calc()
{
    // Only children actually read lower the quality; 6 / 0 or an ignored operand gives ERROR_FLAG.
    double quality = 1;
    bool anyError = false;
    double numerator = 0;
    double denominator = 0;
    DNode* top = GetChild(0);
    if (top->GetIgnore()) {
        anyError = true;
    } else {
        numerator = ValueOf(top);
        quality = top->GetDataQuality();
        anyError = numerator == ERROR_FLAG;
    }
    DNode* bottom = GetChild(1);
    if (bottom->GetIgnore()) {
        anyError = true;
    } else {
        denominator = ValueOf(bottom);
        quality = std::min(quality, bottom->GetDataQuality());
        anyError = anyError || denominator == 0 || denominator == ERROR_FLAG;
    }
    fValue = anyError ? ERROR_FLAG : Finite(numerator / denominator);
    fDataQuality = quality;
}

// Product

qint32 DMultNode::ClassID() const
{
    return kvMULT;
}

void DMultNode::Calc()
{
    double quality = 1;
    double product = 1;
    bool anyValue = false;
    bool anyError = false;
    for (DNode* child : *fChildren) {
        if (child->GetIgnore())
            continue;
        const double v = ValueOf(child);
        quality = std::min(quality, child->GetDataQuality());
        if (v == ERROR_FLAG) {
            anyError = true;
        } else {
            product *= v;
            anyValue = true;
        }
    }
    // A zero factor decides the product even beside a missing one. 0 and ERROR_FLAG give 0, while
    // 3 and ERROR_FLAG give ERROR_FLAG. If every child is ignored the result is ERROR_FLAG,
    // because anyValue stays false.
    fValue = anyValue && (product == 0 || !anyError) ? Finite(product) : ERROR_FLAG;
    fDataQuality = quality;
}

// Difference

qint32 DSubNode::ClassID() const
{
    return kvSUB;
}

void DSubNode::Calc()
{
    // The early returns keep this ERROR_FLAG and quality 1. One child of 5 gives -5, and children
    // 7 and 2 give 5.
    fValue = ERROR_FLAG;
    fDataQuality = 1;
    DNode* first = GetChild(0);
    if (ChildrenCount() == 1) {
        if (first->GetIgnore())
            return;
        const double v = ValueOf(first);
        fDataQuality = first->GetDataQuality();
        if (v != ERROR_FLAG)
            fValue = -v;
        return;
    }
    bool anyError = false;
    double minuend = 0;
    double subtrahend = 0;
    if (first->GetIgnore()) {
        anyError = true;
    } else {
        minuend = ValueOf(first);
        fDataQuality = first->GetDataQuality();
        anyError = minuend == ERROR_FLAG;
    }
    DNode* second = GetChild(1);
    if (second->GetIgnore()) {
        anyError = true;
    } else {
        subtrahend = ValueOf(second);
        fDataQuality = std::min(fDataQuality, second->GetDataQuality());
        anyError = anyError || subtrahend == ERROR_FLAG;
    }
    if (!anyError)
        fValue = Finite(minuend - subtrahend);
}

// Pass-through

qint32 DNullCalcNode::ClassID() const
{
    return kvNULLCALC;
}

double DNullCalcNode::Weight() const
{
    // The pass-through reports its first child's weight as its own; without a child list it falls
    // back to 1.
    return fChildren ? TDeepCall::Run([this] { return GetChild(0)->Weight(); }) : 1;
}

void DNullCalcNode::Calc()
{
    DNode* child = GetChild(0);
    fValue = ValueOf(child);
    fDataQuality = child->GetDataQuality();
}

// IF

DIfNode::DIfNode(DNode* aParent) : DCalcNode(aParent) {}

qint32 DIfNode::ClassID() const
{
    return kvIF;
}

bool DIfNode::HasBooleanOutput() const
{
    // With a lone condition child the node yields only 1 or the false value, so it counts as
    // boolean; otherwise every branch that can be chosen must be boolean.
    switch (ChildrenCount()) {
    case 2: return GetChild(1)->HasBooleanOutput();
    case 3: return GetChild(1)->HasBooleanOutput() && GetChild(2)->HasBooleanOutput();
    case 4:
        return GetChild(1)->HasBooleanOutput() && GetChild(2)->HasBooleanOutput() &&
               GetChild(3)->HasBooleanOutput();
    default: return true;
    }
}

void DIfNode::Calc()
{
    fValue = ERROR_FLAG;
    fChosenChild = nullptr;
    const int count = ChildrenCount();
    DNode* condition = GetChild(0);
    // The condition's quality counts even when no branch ends up taken.
    fDataQuality = condition->GetDataQuality();
    if (condition->GetIgnore())
        return;
    double x = ValueOf(condition);
    if (x == ERROR_FLAG) {
        // The branches are evaluated all the same, so that none stays dirty.
        for (int i = 1; i < count; ++i)
            GetChild(i)->Evaluate();
        return;
    }
    // Without a parent the IF serves a calculation: false is 0.
    const double falseValue = fParent && fParent->WantsBooleanChildren() ? -1 : 0;
    // Take a condition weight of 0.5. With one child, x = 0.6 gives 1 and x = 0.4 gives the false
    // value. With branches, x = 0.3 lies in the dead band and becomes 0. Two children then give
    // the false value, three give ERROR_FLAG with no chosen child, and four take child 3.
    const double threshold = condition->Weight();
    if (count == 1) {
        fValue = threshold <= x ? 1 : falseValue;
        return;
    }
    if (std::fabs(x) < threshold)
        x = 0;
    if (count == 2 && x <= 0) {
        fValue = falseValue;
        return;
    }
    if (x > 0)
        fChosenChild = GetChild(1);
    else if (x < 0)
        fChosenChild = GetChild(2);
    else if (count == 4)
        fChosenChild = GetChild(3);
    // An ignored branch stays the chosen child but leaves fValue at ERROR_FLAG.
    if (fChosenChild && !fChosenChild->GetIgnore()) {
        fValue = ValueOf(fChosenChild);
        fDataQuality = std::min(fDataQuality, fChosenChild->GetDataQuality());
    }
}

// Functions

DFuncNode::DFuncNode(qint32 aFuncCode, DNode* aParent) : DCalcNode(aParent), fFuncCode(aFuncCode) {}

qint32 DFuncNode::ClassID() const
{
    return kvFUNC;
}

QString DFuncNode::GetName() const
{
    return TKV_ClassName::ClassName(fFuncCode);
}

int DFuncNode::ChildMinimum() const
{
    return fFuncCode == kvMOD || fFuncCode == kvPOW ? 2 : 1;
}

int DFuncNode::ChildLimit() const
{
    if (TakesTwoArguments(fFuncCode))
        return 2;
    return IsAggregate(fFuncCode) ? 0 : 1;
}

void DFuncNode::Calc()
{
    // Each helper leaves this preset ERROR_FLAG and quality 1 in place when an input is missing or
    // lies outside the function's domain.
    fValue = ERROR_FLAG;
    fDataQuality = 1;
    if (!fChildren || !IsFunctionCode(fFuncCode))
        return;
    if (IsAggregate(fFuncCode))
        CalcAggregate();
    else if (TakesTwoArguments(fFuncCode))
        CalcTwoArguments();
    else
        CalcOneArgument();
}

void DFuncNode::CalcOneArgument()
{
    DNode* child = GetChild(0);
    if (child->GetIgnore())
        return;
    const double x = ValueOf(child);
    fDataQuality = child->GetDataQuality();
    if (x != ERROR_FLAG)
        fValue = Finite(OneArgument(fFuncCode, x));
}

void DFuncNode::CalcTwoArguments()
{
    DNode* first = GetChild(0);
    double x = ERROR_FLAG;
    if (!first->GetIgnore()) {
        x = ValueOf(first);
        fDataQuality = first->GetDataQuality();
    }
    if (ChildrenCount() == 1) {
        // Only atan and log take a single child.
        if (x != ERROR_FLAG && (fFuncCode == kvATAN || fFuncCode == kvLOG))
            fValue = Finite(OneArgument(fFuncCode, x));
        return;
    }
    DNode* second = GetChild(1);
    double y = ERROR_FLAG;
    // An ignored child leaves its operand at ERROR_FLAG, so the result stays ERROR_FLAG while the
    // quality reflects only the children read.
    if (!second->GetIgnore()) {
        y = ValueOf(second);
        fDataQuality = std::min(fDataQuality, second->GetDataQuality());
    }
    if (x != ERROR_FLAG && y != ERROR_FLAG)
        fValue = Finite(TwoArguments(fFuncCode, x, y));
}

void DFuncNode::CalcAggregate()
{
    // AVE of 2 with weight 1 and 4 with weight 3 gives (2 + 12) / 4 = 3.5. AVENZ drops zero values
    // before weighting, so all-zero children leave nothing counted. That case gives ERROR_FLAG, as
    // does a total weight of 0 or any ERROR_FLAG child.
    bool anyError = false;
    bool anyCounted = false;
    double weights = 0;
    double weighted = 0;
    double extreme = 0;
    for (DNode* child : *fChildren) {
        if (child->GetIgnore())
            continue;
        const double v = ValueOf(child);
        fDataQuality = std::min(fDataQuality, child->GetDataQuality());
        if (v == ERROR_FLAG) {
            anyError = true;
            continue;
        }
        if (fFuncCode == kvAVENZ && v == 0)
            continue;
        if (fFuncCode == kvAVE || fFuncCode == kvAVENZ) {
            const double w = child->Weight();
            weights += w;
            weighted += v * w;
        } else if (!anyCounted || (fFuncCode == kvMAX ? v > extreme : v < extreme)) {
            extreme = v;
        }
        anyCounted = true;
    }
    if (anyError || !anyCounted)
        return;
    if (fFuncCode == kvMAX || fFuncCode == kvMIN)
        fValue = extreme;
    else if (weights != 0)
        fValue = Finite(weighted / weights);
}

// A stored code outside the table has no name; the failure names the code,
// so that a damaged record still reports a stream error.
void DFuncNode::ReadBin(TStream& aStream)
{
    // Reads the base record, then the code, then the placeholder, in the order WriteBin writes
    // them; the placeholder must be 0.
    DCalcNode::ReadBin(aStream);
    fFuncCode = aStream.ReadInt();
    if (aStream.ReadInt() != 0) {
        const QString name = IsFunctionCode(fFuncCode) ? GetName() : QStringLiteral("%1").arg(fFuncCode);
        throw KalvorinStreamReadException(
            QStringLiteral("%1 is out of sync at DFuncNode::ReadBin place holder.").arg(name));
    }
}

void DFuncNode::WriteBin(TStream& aStream) const
{
    DCalcNode::WriteBin(aStream);
    aStream.WriteInt(fFuncCode);
    aStream.WriteInt(0);
}

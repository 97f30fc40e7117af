/*
 * Implements the leaves that need no data. Each fixed constant runs its value through Finite once,
 * at construction. It is then clean with data quality 1 and returns that value from then on. A
 * DKNode registers as a user of its knowledge base's constant list. On every Evaluate it
 * recomputes its value in Calc, from its parsed name or from the list. A record is the base
 * DCalcNode record, at most one double whose writer depends on the stream's file version, and a
 * trailing zero int that ReadBin insists on.
 */
#include "engine/uKVEng_ConstantNodes.h"

#include "engine/core/DConstantList.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_Finite.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"

#include <cmath>

namespace {

// The ten-digit values stored networks were computed with.
constexpr double kE = 2.718281828;
constexpr double kPi = 3.141592654;

// Raised when a record's trailing placeholder int is not 0, meaning reader and record disagree on
// the layout.
KalvorinStreamReadException OutOfSync(const QString& aName, const QString& aPlace)
{
    return KalvorinStreamReadException(QStringLiteral("%1 is out of sync at %2.").arg(aName, aPlace));
}

}  // namespace

// Constants

DConstantNode::DConstantNode(DNode* aParent) : DCalcNode(aParent) {}

// Calc does nothing for these nodes, so the clean stamp and the quality are set here once.
DConstantNode::DConstantNode(double aValue, DNode* aParent) : DCalcNode(aParent)
{
    fValue = Finite(aValue);
    MarkClean();
    fDataQuality = 1;
}

qint32 DConstantNode::ClassID() const
{
    return kvCONSTANT;
}

double DConstantNode::Evaluate()
{
    return fValue;
}

// In a version-1 stream every constant record carries its value after the base record. In later
// versions this layer stores none, and DKNode adds its own.
void DConstantNode::ReadBin(TStream& aStream)
{
    DCalcNode::ReadBin(aStream);
    if (DSession::StreamFileVersion(&aStream) == 1)
        fValue = Finite(aStream.ReadDouble());
    if (aStream.ReadInt() != 0)
        throw OutOfSync(GetName(), QStringLiteral("DConstantNode::ReadBin place holder"));
}

void DConstantNode::WriteBin(TStream& aStream) const
{
    DCalcNode::WriteBin(aStream);
    if (DSession::StreamFileVersion(&aStream) == 1)
        aStream.WriteDouble(fValue);
    aStream.WriteInt(0);
}

DENode::DENode(DNode* aParent) : DConstantNode(kE, aParent) {}

qint32 DENode::ClassID() const
{
    return kvE;
}

DErrorNode::DErrorNode(DNode* aParent) : DConstantNode(ERROR_FLAG, aParent) {}

qint32 DErrorNode::ClassID() const
{
    return kvERROR;
}

// On the truth scale these leaves use, false is -1, undetermined 0 and true 1.
DFalseNode::DFalseNode(DNode* aParent) : DConstantNode(-1, aParent) {}

qint32 DFalseNode::ClassID() const
{
    return kvFALSE;
}

DPiNode::DPiNode(DNode* aParent) : DConstantNode(kPi, aParent) {}

qint32 DPiNode::ClassID() const
{
    return kvPI;
}

DTrueNode::DTrueNode(DNode* aParent) : DConstantNode(1, aParent) {}

qint32 DTrueNode::ClassID() const
{
    return kvTRUE;
}

DUndeterminedNode::DUndeterminedNode(DNode* aParent) : DConstantNode(0, aParent) {}

qint32 DUndeterminedNode::ClassID() const
{
    return kvUNDETERMINED;
}

// Named constants

DKNode::DKNode(DNode* aParent) : DConstantNode(aParent), fName(QStringLiteral("k"))
{
    BindToKnowledgeBase();
}

// Binding comes first so that SetName finds fConstants and registers the name in the list.
DKNode::DKNode(const QString& aName, DNode* aParent) : DConstantNode(aParent)
{
    BindToKnowledgeBase();
    SetName(aName);
}

DKNode::~DKNode()
{
    if (fConstants)
        fConstants->RemoveUser(this);
}

// Without a knowledge base fConstants stays null, so Calc gives ERROR_FLAG for any name that is
// not a number.
void DKNode::BindToKnowledgeBase()
{
    DKnowledgeBase* knowledgeBase = GetItsKnowledgeBase();
    if (!knowledgeBase)
        return;
    fConstants = &knowledgeBase->Constants();
    fConstants->AddUser(this);
}

qint32 DKNode::ClassID() const
{
    return kvK;
}

// ZorvVal reports whether the name parsed as a number. For a name such as 3.5, Evaluate then gives
// 3.5 without touching the list.
void DKNode::ParseName()
{
    fNameIsNumber = TZorvMathUtils::ZorvVal(fName, fNameNumber);
}

void DKNode::SetName(const QString& aName)
{
    fName = aName;
    ParseName();
    if (fConstants)
        fConstants->AddConstant(aName);
    Changed(KV_ChangeType::changed_data);
}

double DKNode::Evaluate()
{
    Calc();
    // The value is looked up on every call; a clean stamp spares the data
    // quality read a second lookup.
    MarkClean();
    return fValue;
}

void DKNode::Calc()
{
    // The name is no number here, so the list's own stored value is all its
    // Value lookup could give.
    if (fNameIsNumber)
        fValue = fNameNumber;
    else if (fConstants)
        fConstants->GetConstant(fName, fValue);
    else
        fValue = ERROR_FLAG;
    fValue = Finite(fValue);
    // A constant with a value is as sure as the fixed ones; one without a
    // value counts as missing data.
    fDataQuality = fValue == ERROR_FLAG ? 0 : 1;
}

// Whatever the version, exactly one value precedes the name: a version-1 base record reads it, and
// later versions leave it to this method. Calc replaces it at the next Evaluate.
void DKNode::ReadBin(TStream& aStream)
{
    DConstantNode::ReadBin(aStream);
    if (DSession::StreamFileVersion(&aStream) > 1)
        fValue = Finite(aStream.ReadDouble());
    fName = aStream.ReadString();
    ParseName();
    if (aStream.ReadInt() != 0)
        throw OutOfSync(fName, QStringLiteral("DKNode::ReadBin place holder"));
    // The read name replaces the factory's placeholder k, so it is registered here.
    if (DKnowledgeBase* knowledgeBase = GetItsKnowledgeBase())
        knowledgeBase->AddConstant(fName);
}

// Must write fields in the same order ReadBin reads them.
void DKNode::WriteBin(TStream& aStream) const
{
    DConstantNode::WriteBin(aStream);
    if (DSession::StreamFileVersion(&aStream) > 1)
        aStream.WriteDouble(fValue);
    aStream.WriteString(fName);
    aStream.WriteInt(0);
}

/*
 * Streams an argument's name after DNode's data, followed by a version 0. Its evaluation is the
 * last value its variable pushed in; the comparisons themselves come from subclasses.
 */
#include "engine/core/DArgNode.h"

#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"

DArgNode::DArgNode(DNode* aParent) : DNode(aParent)
{
    fDataQuality = 1;
}

qint32 DArgNode::ClassID() const
{
    return kvARG;
}

double DArgNode::Evaluate()
{
    return fValue;
}

void DArgNode::ReadBin(TStream& aStream)
{
    DNode::ReadBin(aStream);
    fName = aStream.ReadString();
    // The lambda builds the place text naming the argument for ReadVersion.
    aStream.ReadVersion(0, [this] { return QStringLiteral("DArgNode.ReadBin (\"") + fName + QStringLiteral("\")"); });
}

void DArgNode::WriteBin(TStream& aStream) const
{
    DNode::WriteBin(aStream);
    aStream.WriteString(fName);
    // This version 0 is what ReadBin's ReadVersion(0, …) reads back.
    aStream.WriteInt(0);
}

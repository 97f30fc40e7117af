#include "engine/uKVEng_CreateNode.h"

#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_FuzzyCurveNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_ProxyNodes.h"

DNode* TCreateNode::CreateNode(qint32 aClassID, DNode* aParent, DBossNode* aBoss)
{
    switch (aClassID) {
    case kvFCURVE:
        return new DFuzzyCurveNode(aBoss, aParent);
    case kvGOALH:
        return new DGoalHolderNode(aBoss, aParent);
    case kvGROUPH:
        return new DGroupHolderNode(aBoss, aParent);
    case kvSWITCH:
        return new DSwitchNode(aBoss, aParent);
    case kvVARH:
        return new DVarHolderNode(aBoss, aParent);
    case kvCARG:
        return new DCrispArgNode(aParent);
    case kvFARG:
        return new DFuzzyArgNode(aParent);
    case kvCOORPAIR:
        return new DCoordinatePairNode(aParent);
    case kvGROUP:
    case kvGOAL:
    case kvNOTE:
    case kvCVAR:
    case kvSVAR:
        throw KalvorinCreateNodeException(QStringLiteral("Class ID \"%1\" not allowed in CreateNode().").arg(aClassID));
    default:
        throw KalvorinCreateNodeException(QStringLiteral("Class ID \"%1\" not defined for creation.").arg(aClassID));
    }
}

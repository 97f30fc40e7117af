#include "engine/uKVEng_CreateNode.h"

#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"

DNode* TCreateNode::CreateNode(qint32 aClassID, DNode* aParent, DBossNode*)
{
    switch (aClassID) {
    case kvCARG:
        return new DCrispArgNode(aParent);
    case kvFARG:
        return new DFuzzyArgNode(aParent);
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

/*
 * Maps a stored class id to a newly made node under its parent. The proxy kinds (fuzzy curve, the
 * holders and switch) also take the boss topic; every other kind takes only the parent. All named
 * math functions share DFuncNode, which is handed the id itself, while kvFUNC builds one with -1.
 * Ids of topics, notes and the two variable kinds raise a message of their own, apart from ids
 * that are not known at all.
 */
#include "engine/uKVEng_CreateNode.h"

#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CompareNodes.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_FuzzyCurveNode.h"
#include "engine/uKVEng_LogicNodes.h"
#include "engine/uKVEng_MathNodes.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_ProxyNodes.h"

DNode* TCreateNode::CreateNode(qint32 aClassID, DNode* aParent, DBossNode* aBoss)
{
    switch (aClassID) {
    // These kinds keep a link to a topic, so they receive aBoss as given, which may be null during
    // stream reading.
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
    case kvAND:
        return new DAndNode(aParent);
    case kvNOT:
        return new DNotNode(aParent);
    case kvNULL:
        return new DNullNode(aParent);
    case kvOR:
        return new DOrNode(aParent);
    case kvSOR:
        return new DSorNode(aParent);
    case kvXOR:
        return new DXorNode(aParent);
    case kvUNION:
        return new DUnionNode(aParent);
    case kvLT:
        return new DLTNode(aParent);
    case kvLE:
        return new DLENode(aParent);
    case kvEQUALS:
        return new DEqualsNode(aParent);
    case kvGE:
        return new DGENode(aParent);
    case kvGT:
        return new DGTNode(aParent);
    case kvNOTEQUALS:
        return new DNotEqualsNode(aParent);
    case kvADD:
        return new DAddNode(aParent);
    case kvDIV:
        return new DDivNode(aParent);
    case kvEQUATION:
        return new DEquationNode(aParent);
    case kvIF:
        return new DIfNode(aParent);
    case kvMULT:
        return new DMultNode(aParent);
    case kvSUB:
        return new DSubNode(aParent);
    case kvNULLCALC:
        return new DNullCalcNode(aParent);
    // The generic function node starts with -1 instead of its own class id.
    case kvFUNC:
        return new DFuncNode(-1, aParent);
    // Each id below is passed on unchanged; kvSQRT, for example, yields DFuncNode(kvSQRT,
    // aParent).
    case kvABS:
    case kvACOS:
    case kvASIN:
    case kvATAN:
    case kvAVE:
    case kvAVENZ:
    case kvCEIL:
    case kvCOS:
    case kvCOSH:
    case kvD2R:
    case kvEXP:
    case kvFLOOR:
    case kvLN:
    case kvLOG:
    case kvMAX:
    case kvMIN:
    case kvMOD:
    case kvPOW:
    case kvR2D:
    case kvSIN:
    case kvSINH:
    case kvSQRT:
    case kvTAN:
    case kvTANH:
    case kvROUND:
        return new DFuncNode(aClassID, aParent);
    case kvE:
        return new DENode(aParent);
    case kvERROR:
        return new DErrorNode(aParent);
    case kvFALSE:
        return new DFalseNode(aParent);
    case kvK:
        // Named "k" until its record names it; the placeholder registers no constant.
        return new DKNode(aParent);
    case kvPI:
        return new DPiNode(aParent);
    case kvTRUE:
        return new DTrueNode(aParent);
    case kvUNDETERMINED:
        return new DUndeterminedNode(aParent);
    // Refused outright: the header notes that topics come from the knowledge base's id records,
    // not from here.
    case kvGROUP:
    case kvGOAL:
    case kvNOTE:
    case kvCVAR:
    case kvSVAR:
        throw KalvorinCreateNodeException(QStringLiteral("Class ID \"%1\" not allowed in CreateNode().").arg(aClassID));
    // Any id not listed above ends here with the not-defined message.
    default:
        throw KalvorinCreateNodeException(QStringLiteral("Class ID \"%1\" not defined for creation.").arg(aClassID));
    }
}

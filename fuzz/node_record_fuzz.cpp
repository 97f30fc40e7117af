// Node records from outside bytes: a class id, then the record of that kind,
// read under the equation of a calculated variable of a knowledge base. Every input either loads or
// raises one of the system's exceptions; nothing half-read stays bonded.

#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"

#include <cstdlib>

namespace {

DKnowledgeBase* gKB = nullptr;
DNode* gRoot = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DSession::Init();
    gKB = new DKnowledgeBase();
    auto* variable = new DCalcedVarNode(gKB, QStringLiteral("root"));
    gKB->AddTopic(variable);
    gRoot = variable->Equation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TMemoryStream input(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    DSession::gReading = true;
    try {
        const qint32 classID = input.ReadInt();
        DNode* node = TCreateNode::CreateNode(classID, gRoot);
        try {
            node->ReadBin(input);
            node->Evaluate();
        } catch (const Exception&) {
        }
        node->UnBond(gRoot);
        node->Free();
    } catch (const Exception&) {
    }
    DSession::gReading = false;
    if (gRoot->ChildrenCount() != 0)
        std::abort();
    DSession::ClearPendingChangeNotices();
    return 0;
}

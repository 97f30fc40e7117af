/*
 * Checks the mapping from node class IDs to display names, and the node factory's refusals. IDs
 * with a name give fixed strings, and the name for true follows the session's string. IDs without
 * a name, or that cannot be created, throw KalvorinCreateNodeException with a message that names
 * the ID.
 */
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"

namespace {

class TKV_ClassNameTest : public TEngineTest {};

TEST_F(TKV_ClassNameTest, NamesOfClassIds)
{
    struct Case {
        qint32 id;
        const char16_t* name;
    } cases[] = {
        {kvAND, u"AND"},     {kvNULL, u""},         {kvLE, u"\u2264"},    {kvNOTEQUALS, u"\u2260"},
        {kvDIV, u"\u00F7"},  {kvEQUATION, u"="},    {kvEQUALS, u"="},     {kvMOD, u"mod"},
        {kvAVENZ, u"ave-nz"}, {kvD2R, u"deg2rad"},  {kvROUND, u"round"},  {kvPI, u"\u03C0"},
        {kvTRUE, u"true"},   {kvERROR, u"ERROR"},   {kvCOORPAIR, u"xy"},  {kvMULT, u"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKV_ClassName::ClassName(c.id), QString::fromUtf16(c.name)) << c.id;
    // The name for kvTRUE is read from DSession::gTrueString on each call, so changing the string
    // changes the result at once.
    DSession::gTrueString = QStringLiteral("wahr");
    EXPECT_EQ(TKV_ClassName::ClassName(kvTRUE), QStringLiteral("wahr"));
    // These IDs have no name, so ClassName throws instead of returning an empty string; only
    // kvNULL maps to the empty name.
    for (qint32 id : {kvBOGUS, kvNODE, kvGOAL, kvFUNC, kvCARG, kvHIEROBJ, kv_x}) {
        try {
            TKV_ClassName::ClassName(id);
            FAIL() << id;
        } catch (const KalvorinCreateNodeException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No name found for class ID: %1").arg(id));
        }
    }
}

TEST_F(TKV_ClassNameTest, TheFactoryRefusesTopicsAndUnknownIds)
{
    TMeanNode parent(nullptr);
    // Returns the exception's message, or "made" if CreateNode returned without throwing, so each
    // refusal can be compared as one string.
    auto message = [&parent](qint32 anId) {
        try {
            TCreateNode::CreateNode(anId, &parent);
        } catch (const KalvorinCreateNodeException& e) {
            return e.Message();
        }
        return QStringLiteral("made");
    };
    EXPECT_EQ(message(kvGOAL), QStringLiteral("Class ID \"1001\" not allowed in CreateNode()."));
    EXPECT_EQ(message(3003), QStringLiteral("Class ID \"3003\" not defined for creation."));
    EXPECT_EQ(message(kvNODE), QStringLiteral("Class ID \"-1001\" not defined for creation."));
    // No refused call may leave a child under the parent.
    EXPECT_EQ(parent.ChildrenCount(), 0);
}

}  // namespace

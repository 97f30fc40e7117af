/*
 * Checks the calculation and function node kinds that TCreateNode builds: their ids, names and
 * child limits, their values and data qualities over TInputNode leaves, the branch an IF chooses,
 * and their binary records. Each table case goes through CheckCase. CheckCase builds the node over
 * its inputs, under a parent of the given kind when one is named, then evaluates it once. It then
 * checks the value, the data quality, that the node is no longer dirty, and the chosen child.
 * TNodeKindTest sets DSession::gLastDirt so every new node starts dirty, and the Dirty checks
 * depend on that. Records are written with WriteBin and read back class id first through the
 * factory.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_MathNodes.h"
#include "engine/uKVEng_NodeCodes.h"
#include "tests/engine/NodeKindTest.h"
#include "tests/support/Oracle.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Adds nothing of its own; the dirt setup that makes fresh nodes dirty comes from TNodeKindTest.
class MathNodesTest : public TNodeKindTest {};

TEST_F(MathNodesTest, KindsReportTheirIdsNamesAndLimits)
{
    struct TKind {
        qint32 id;
        QString name;
        int minimum;
        int limit;
    };
    // ADD and MULT have a limit of 0, yet CalculationTable feeds them three children, so 0 here
    // does not cap the count at zero. IF has a limit of 4, and the five-child IF case fails with
    // quality 0.
    const TKind kinds[] = {
        {kvEQUATION, QStringLiteral("="), 1, 1}, {kvADD, QStringLiteral("+"), 1, 0},
        {kvDIV, QStringLiteral("\u00F7"), 2, 2}, {kvMULT, QStringLiteral("x"), 2, 0},
        {kvSUB, QStringLiteral("-"), 1, 2},      {kvNULLCALC, QString(), 1, 1},
        {kvIF, QStringLiteral("if"), 1, 4},
    };
    for (const TKind& kind : kinds) {
        TNodePtr node(TCreateNode::CreateNode(kind.id, nullptr));
        EXPECT_EQ(node->ClassID(), kind.id);
        EXPECT_EQ(node->GetName(), kind.name);
        EXPECT_EQ(node->ChildMinimum(), kind.minimum);
        EXPECT_EQ(node->ChildLimit(), kind.limit);
        EXPECT_FALSE(node->WantsBooleanChildren());
        // Only the equation kind is a top node.
        EXPECT_EQ(node->IsTopNode(), kind.id == kvEQUATION);
        // NULLCALC is the one kind here with no shape; every other kind uses the default shape.
        const KV_ShapeTypes shape = kind.id == kvNULLCALC ? KV_ShapeTypes::KV_NO_SHAPE : KV_ShapeTypes::KV_DEFAULT_SHAPE;
        EXPECT_EQ(node->ShapeCode(), shape);
        // An IF with no children at all already reports a boolean output, because it acts as a
        // test.
        EXPECT_EQ(node->HasBooleanOutput(), kind.id == kvIF) << "an IF without branches is a test";
    }
}

TEST_F(MathNodesTest, CalculationTable)
{
    // The TInput fields are value, quality, weight and ignored, and EF marks both a missing input
    // and an expected missing result. Some worked rows: "add skips ignored children" gives 2+3=5
    // with quality min(0.9, 0.8)=0.8. "mult" gives 2*3*-1=-6 with quality 0.5. "sub of one child"
    // negates, giving -4. A wrong child count gives EF with quality 0, and ignored-only inputs
    // give quality 1. In the IF rows the condition's weight (0.5) is the threshold. Under a logic
    // parent, a condition of 0.3 gives -1; elsewhere it gives 0. With three children, a condition
    // of 0.2 lies inside the band (-0.5, 0.5) and gives EF; with four children the same condition
    // chooses child 3.
    const TKindCase cases[] = {
        {"equation", kvEQUATION, {{0.5, 0.7}}, 0.5, 0.7},
        {"equation of an ignored child", kvEQUATION, {{0.5, 0.7, 1, true}}, EF, 1},
        {"equation of a missing child", kvEQUATION, {{EF, 0.3}}, EF, 0.3},
        {"equation with two children", kvEQUATION, {{1}, {2}}, EF, 0},
        {"equation without children", kvEQUATION, {}, EF, 0},
        {"add skips ignored children", kvADD, {{2, 0.9}, {7, 0.1, 1, true}, {3, 0.8}}, 5, 0.8},
        {"add of a missing child", kvADD, {{2, 0.9}, {EF, 0.4}}, EF, 0.4},
        {"add of ignored children only", kvADD, {{2, 0.9, 1, true}}, 0, 1},
        {"add overflowing", kvADD, {{1e308}, {1e308}}, EF, 1},
        {"add without children", kvADD, {}, EF, 0},
        {"mult: zero outweighs missing", kvMULT, {{0, 0.9}, {EF, 0.4}}, 0, 0.4},
        {"mult of a missing child", kvMULT, {{2}, {EF}}, EF, 1},
        {"mult", kvMULT, {{2, 0.5}, {3, 0.7}, {-1, 1}}, -6, 0.5},
        {"mult of one child", kvMULT, {{2}}, EF, 0},
        {"mult of ignored children", kvMULT, {{2, 1, 1, true}, {3, 1, 1, true}}, EF, 1},
        {"mult overflowing", kvMULT, {{1e200}, {1e200}}, EF, 1},
        {"div", kvDIV, {{6, 0.5}, {3, 0.8}}, 2, 0.5},
        {"div by zero", kvDIV, {{1, 0.5}, {0, 0.8}}, EF, 0.5},
        {"div with an ignored numerator", kvDIV, {{1, 0.5, 1, true}, {2, 0.8}}, EF, 0.8},
        {"div of a missing numerator", kvDIV, {{EF, 0.5}, {2, 0.8}}, EF, 0.5},
        {"div with an ignored denominator", kvDIV, {{1, 0.5}, {2, 0.8, 1, true}}, EF, 0.5},
        {"div of three children", kvDIV, {{1}, {2}, {3}}, EF, 0},
        {"div overflowing", kvDIV, {{1e308}, {1e-10}}, EF, 1},
        {"sub of one child", kvSUB, {{4, 0.6}}, -4, 0.6},
        {"sub of one missing child", kvSUB, {{EF, 0.6}}, EF, 0.6},
        {"sub of one ignored child", kvSUB, {{4, 0.6, 1, true}}, EF, 1},
        {"sub", kvSUB, {{10, 0.6}, {4, 0.5}}, 6, 0.5},
        {"sub with an ignored first child", kvSUB, {{10, 0.6, 1, true}, {4, 0.5}}, EF, 0.5},
        {"sub of a missing second child", kvSUB, {{10, 0.6}, {EF, 0.7}}, EF, 0.6},
        {"sub overflowing", kvSUB, {{-1e308}, {1e308}}, EF, 1},
        {"nullcalc ignores nothing", kvNULLCALC, {{0.4, 0.6, 1, true}}, 0.4, 0.6},
        {"nullcalc of a NaN", kvNULLCALC, {{std::numeric_limits<double>::quiet_NaN(), 0.6}}, EF, 0.6},
        // IF: the weight of the condition is a threshold or a dead band
        {"if under a logic node", kvIF, {{0.3, 0.7, 0.5}}, -1, 0.7, kvAND},
        {"if under a calculation", kvIF, {{0.3, 0.7, 0.5}}, 0, 0.7, kvADD},
        {"if without a parent", kvIF, {{0.3, 0.7, 0.5}}, 0, 0.7},
        {"if above its threshold", kvIF, {{0.6, 0.7, 0.5}}, 1, 0.7, kvAND},
        {"if at its threshold", kvIF, {{0.5, 0.7, 0.5}}, 1, 0.7, kvAND},
        {"if of two, true", kvIF, {{0.7, 0.8, 0.5}, {0.3, 0.6}}, 0.3, 0.6, kvADD, 1},
        {"if of two at the edge of the dead band", kvIF, {{0.5, 0.8, 0.5}, {0.3, 0.6}}, 0.3, 0.6, kvADD, 1},
        {"if of two, false", kvIF, {{-0.7, 0.8, 0.5}, {0.3, 0.6}}, -1, 0.8, kvAND, kNoChoice},
        {"if of three, inside the dead band", kvIF, {{0.2, 0.8, 0.5}, {1}, {2}}, EF, 0.8, kvADD, kNoChoice},
        {"if of three, negative", kvIF, {{-0.7, 0.8, 0.5}, {1}, {2, 0.4}}, 2, 0.4, kvADD, 2},
        {"if of four, inside the dead band", kvIF, {{0.2, 0.8, 0.5}, {1}, {2}, {3, 0.4}}, 3, 0.4, kvADD, 3},
        {"if choosing an ignored branch", kvIF, {{0.7, 0.8, 0.5}, {1, 1, 1, true}, {2}}, EF, 0.8, kvADD, 1},
        {"if with an ignored condition", kvIF, {{0.7, 0.3, 0.5, true}, {1}}, EF, 0.3, kvADD, kNoChoice},
        {"if with a missing condition", kvIF, {{EF, 0.3}, {1}, {2}}, EF, 0.3, kvADD, kNoChoice},
        {"if of five", kvIF, {{1}, {1}, {1}, {1}, {1}}, EF, 0, kvADD},
    };
    // Each case builds and frees its own node, and SCOPED_TRACE names the case in any failure.
    for (const TKindCase& c : cases)
        CheckCase(c);
}

TEST_F(MathNodesTest, IfWithAMissingConditionStillEvaluatesItsBranches)
{
    TNodePtr node(MakeNode(kvIF, {{EF}, {1}, {2}}));
    // The condition is missing, so the result is EF, but both branches must still be evaluated and
    // left clean.
    node->Evaluate();
    EXPECT_FALSE(node->GetChild(1)->Dirty());
    EXPECT_FALSE(node->GetChild(2)->Dirty());
}

TEST_F(MathNodesTest, IfHasBooleanOutputWhenItsBranchesHave)
{
    TNodePtr node(MakeNode(kvIF, {{1}, {1}, {1}}));
    EXPECT_TRUE(node->HasBooleanOutput());
    // Making one branch non-boolean turns the IF's boolean output off.
    InputAt(node.get(), 2)->fBoolean = false;
    EXPECT_FALSE(node->HasBooleanOutput());
    // The condition is made non-boolean while the branch is restored, which shows that only the
    // branches decide the IF's boolean output.
    InputAt(node.get(), 0)->fBoolean = false;
    InputAt(node.get(), 2)->fBoolean = true;
    EXPECT_TRUE(node->HasBooleanOutput()) << "the condition does not count";
}

TEST_F(MathNodesTest, FunctionTable)
{
    using std::numbers::pi;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Some worked rows. "ave" weighs by the third field: (2*1+4*3)/(1+3)=3.5. "ave-nz" skips
    // zeros: (2+4)/2=3, while plain "ave" gives (0+2+4)/3=2. Weights that sum to 0 give EF. "atan
    // of two" takes the first child as y and the second as x, so (1, -1) gives 3π/4. The first
    // child of a two-child "log" is the base: log2(8)=3. "mod" keeps the dividend's sign, so -7
    // mod 3 gives -1. CEIL and FLOOR give EF outside the 32-bit range, and ROUND gives EF outside
    // the 64-bit range. Round rounds halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. "ln"
    // divides by log(2.718281828), so ln of std::numbers::e is not exactly 1.
    const TKindCase cases[] = {
        {"abs", kvABS, {{-2, 0.7}}, 2, 0.7},
        {"abs of a missing child", kvABS, {{EF, 0.3}}, EF, 0.3},
        {"abs of an ignored child", kvABS, {{-2, 0.3, 1, true}}, EF, 1},
        {"abs of two children", kvABS, {{1}, {2}}, EF, 0},
        {"acos out of range", kvACOS, {{1.5, 0.7}}, EF, 0.7},
        {"acos", kvACOS, {{1}}, 0, 1},
        {"asin", kvASIN, {{-1}}, -pi / 2, 1},
        {"asin out of range", kvASIN, {{-1.0000001}}, EF, 1},
        {"atan", kvATAN, {{1}}, pi / 4, 1},
        {"atan of two", kvATAN, {{1, 0.9}, {-1, 0.4}}, 3 * pi / 4, 0.4},
        {"atan of two with an ignored first", kvATAN, {{1, 0.9, 1, true}, {-1, 0.4}}, EF, 0.4},
        {"ave", kvAVE, {{2, 1, 1}, {4, 1, 3}}, 3.5, 1},
        {"ave-nz", kvAVENZ, {{0}, {2}, {4}}, 3, 1},
        {"ave with a zero", kvAVE, {{0}, {2}, {4}}, 2, 1},
        {"ave-nz of zeros", kvAVENZ, {{0, 0.5}, {0, 0.6}}, EF, 0.5},
        {"ave of weights summing to 0", kvAVE, {{1, 1, 1}, {1, 1, -1}}, EF, 1},
        {"ave skipping an ignored child", kvAVE, {{1, 0.9}, {EF, 0.1, 1, true}, {3, 0.8}}, 2, 0.8},
        {"max of a missing child", kvMAX, {{3, 0.9}, {EF, 0.6}, {5, 0.8}}, EF, 0.6},
        {"max ignores weights", kvMAX, {{3, 1, 5}, {5, 1, 0}}, 5, 1},
        {"min", kvMIN, {{3}, {-2, 0.5}, {7}}, -2, 0.5},
        {"ceil", kvCEIL, {{-1.5}}, -1, 1},
        {"ceil of a small negative", kvCEIL, {{-0.5}}, 0, 1},
        {"ceil beyond 32 bits", kvCEIL, {{3e9, 0.6}}, EF, 0.6},
        {"floor", kvFLOOR, {{-1.5}}, -2, 1},
        {"floor beyond 32 bits", kvFLOOR, {{-3e9}}, EF, 1},
        {"cos", kvCOS, {{0}}, 1, 1},
        {"cosh overflowing", kvCOSH, {{1000}}, EF, 1},
        {"deg2rad", kvD2R, {{180}}, 180 * 0.017453292519943295769, 1},
        {"exp", kvEXP, {{0}}, 1, 1},
        {"exp overflowing", kvEXP, {{1000, 0.6}}, EF, 0.6},
        {"ln of e", kvLN, {{std::numbers::e}}, std::log(std::numbers::e) / std::log(2.718281828), 1},
        {"ln of its own base", kvLN, {{2.718281828}}, 1, 1},
        {"ln of 0", kvLN, {{0}}, EF, 1},
        {"ln of a negative", kvLN, {{-1}}, EF, 1},
        {"log", kvLOG, {{1000}}, 3, 1},
        {"log of 0", kvLOG, {{0}}, EF, 1},
        {"log of a negative", kvLOG, {{-10}}, EF, 1},
        {"log to a base", kvLOG, {{2}, {8}}, 3, 1},
        {"log to base 0", kvLOG, {{0}, {8}}, EF, 1},
        {"log to base 1", kvLOG, {{1}, {8}}, EF, 1},
        {"log of a negative to a base", kvLOG, {{2}, {-8}}, EF, 1},
        {"mod", kvMOD, {{-7}, {3}}, -1, 1},
        {"mod of a fraction", kvMOD, {{7.5}, {2}}, 1.5, 1},
        {"mod by zero", kvMOD, {{7, 0.6}, {0, 0.5}}, EF, 0.5},
        {"mod overflowing", kvMOD, {{1e308}, {1e-10}}, EF, 1},
        {"mod of one child", kvMOD, {{7}}, EF, 0},
        {"power", kvPOW, {{2}, {10}}, 1024, 1},
        {"power of a negative base", kvPOW, {{-2}, {3}}, -8, 1},
        {"power: root of a negative", kvPOW, {{-8}, {1.0 / 3}}, EF, 1},
        {"power: zero to a negative", kvPOW, {{0}, {-1}}, EF, 1},
        {"power overflowing", kvPOW, {{10}, {400}}, EF, 1},
        {"power of one child", kvPOW, {{2}}, EF, 0},
        {"power of a missing exponent", kvPOW, {{2, 0.9}, {EF, 0.7}}, EF, 0.7},
        {"rad2deg", kvR2D, {{pi}}, pi * 57.295779513082320877, 1},
        {"sin", kvSIN, {{0}}, 0, 1},
        {"sinh overflowing", kvSINH, {{-1000}}, EF, 1},
        {"sqrt", kvSQRT, {{16}}, 4, 1},
        {"sqrt of a negative", kvSQRT, {{-4, 0.7}}, EF, 0.7},
        {"tan", kvTAN, {{0}}, 0, 1},
        {"tanh", kvTANH, {{1000}}, 1, 1},
        {"round half down to even", kvROUND, {{2.5}}, 2, 1},
        {"round half up to even", kvROUND, {{3.5}}, 4, 1},
        {"round a negative half", kvROUND, {{-2.5}}, -2, 1},
        {"round beyond 64 bits", kvROUND, {{1e19}}, EF, 1},
        {"a NaN child counts as missing", kvSQRT, {{nan, 0.7}}, EF, 0.7},
        {"a bare function node", kvFUNC, {{1}}, EF, 1},
    };
    for (const TKindCase& c : cases)
        CheckCase(c);
}

TEST_F(MathNodesTest, FunctionNodesReportTheFunctionClassAndTheirName)
{
    // A function node reports the shared class id kvFUNC, while FuncCode and GetName carry the
    // specific function.
    TNodePtr mod(TCreateNode::CreateNode(kvMOD, nullptr));
    EXPECT_EQ(mod->ClassID(), kvFUNC);
    EXPECT_EQ(static_cast<DFuncNode*>(mod.get())->FuncCode(), kvMOD);
    EXPECT_EQ(mod->GetName(), QStringLiteral("mod"));

    // A function node made from kvFUNC alone has FuncCode -1, and looking up its name throws a
    // create-node exception.
    TNodePtr bare(TCreateNode::CreateNode(kvFUNC, nullptr));
    EXPECT_EQ(static_cast<DFuncNode*>(bare.get())->FuncCode(), -1);
    try {
        bare->GetName();
        ADD_FAILURE() << "a bare function node has no name";
    } catch (const KalvorinCreateNodeException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No name found for class ID: -1"));
    }

    struct TLimits {
        qint32 code;
        int minimum;
        int limit;
    };
    // A limit of 0 is given to the kinds that average or compare any number of children.
    const TLimits limits[] = {{kvABS, 1, 1},  {kvATAN, 1, 2}, {kvLOG, 1, 2}, {kvMOD, 2, 2}, {kvPOW, 2, 2},
                              {kvAVE, 1, 0},  {kvAVENZ, 1, 0}, {kvMAX, 1, 0}, {kvMIN, 1, 0}, {kvROUND, 1, 1},
                              {kvFUNC, 1, 1}};
    for (const TLimits& l : limits) {
        TNodePtr node(TCreateNode::CreateNode(l.code, nullptr));
        EXPECT_EQ(node->ChildMinimum(), l.minimum) << l.code;
        EXPECT_EQ(node->ChildLimit(), l.limit) << l.code;
    }
}

TEST_F(MathNodesTest, FiredAntecedentsPassEveryChildOfACalculation)
{
    // The knowledge base owns both topics. The sum is reset at the end so it is freed before the
    // topics it is bonded to are deleted along with kb.
    auto* kb = new DKnowledgeBase();
    auto* data = new DSimpleVarNode(kb, QStringLiteral("data"));
    auto* ignoredData = new DSimpleVarNode(kb, QStringLiteral("ignored"));
    ASSERT_TRUE(kb->AddTopic(data));
    ASSERT_TRUE(kb->AddTopic(ignoredData));
    ignoredData->SetPersistentIgnore(true);
    // Both topics take the same answer. The second topic is persistently ignored, yet it must
    // still be collected.
    const DChoiceItem answer(2.0, QString(), QString(), KV_ArgumentOperators::EQ);
    for (DSimpleVarNode* topic : {data, ignoredData}) {
        topic->SetValue(&answer);
        topic->Evaluate();
    }
    TNodePtr sum(TCreateNode::CreateNode(kvADD, nullptr));
    sum->Bond(data);
    sum->Bond(ignoredData);
    // The sum was never evaluated, so the collection comes from its bonds alone, not from a stored
    // result.
    ASSERT_TRUE(sum->Dirty()) << "the sum was never evaluated";
    DBossNodeList fired(false);
    sum->CollectFiredAntecedents(fired);
    EXPECT_EQ(fired.Count(), 2);

    // A sum with no children collects nothing.
    TNodePtr empty(TCreateNode::CreateNode(kvADD, nullptr));
    DBossNodeList none(false);
    empty->CollectFiredAntecedents(none);
    EXPECT_EQ(none.Count(), 0);
    sum.reset();
    delete kb;
}

TEST_F(MathNodesTest, FunctionRecordCarriesItsCodeAndAPlaceholder)
{
    TNodePtr node(TCreateNode::CreateNode(kvABS, nullptr));
    // In the decoded ABS record, the final field before "end" is the zero placeholder, and the
    // field before it holds the stored function code.
    const QByteArray record = RecordOf(*node);
    EXPECT_EQ(record.size(), 44);
    EXPECT_EQ(DecodeRecord(record, QStringLiteral("i S i i d i i i i i *")),
              QStringList({"6007", "0", "0", "1.0", "0", "0", "0", "7000", "0", "end"}));

    TNodePtr mod(TCreateNode::CreateNode(kvMOD, nullptr));
    // The two constant children make the evaluation a worked mod: 3.141592654 mod 2.718281828 =
    // 0.423310826, which is exactly the difference because pi is less than twice e.
    new DPiNode(mod.get());
    new DENode(mod.get());
    TMemoryStream stream(RecordOf(*mod));
    TNodePtr back = ReadNode(stream);
    EXPECT_EQ(static_cast<DFuncNode*>(back.get())->FuncCode(), kvMOD);
    EXPECT_DOUBLE_EQ(back->Evaluate(), 3.141592654 - 2.718281828);
    // Every truncated prefix of the record must throw rather than produce a partial node.
    ExpectEveryPrefixFails(RecordOf(*mod));
}

TEST_F(MathNodesTest, ANonZeroFunctionPlaceholderIsRefused)
{
    TNodePtr node(TCreateNode::CreateNode(kvABS, nullptr));
    // WithLastIntSet writes 1 into the placeholder; the error message names the function.
    TMemoryStream stream(WithLastIntSet(RecordOf(*node)));
    try {
        ReadNode(stream);
        ADD_FAILURE() << "the placeholder must be 0";
    } catch (const KalvorinStreamReadException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("abs is out of sync at DFuncNode::ReadBin place holder."));
    }

    // A damaged code has no name; the failure is still a stream error.
    QByteArray damaged = WithLastIntSet(RecordOf(*node));
    // The eighth byte from the end lies inside the stored function code. With no name to look up,
    // the failure must still surface as a stream read exception, not as a create-node exception.
    damaged[damaged.size() - 8] = 0x7F;
    TMemoryStream damagedStream(damaged);
    EXPECT_THROW(ReadNode(damagedStream), KalvorinStreamReadException);
}

TEST_F(MathNodesTest, AStoredCodeOutsideTheTableReadsAndEvaluatesToMissing)
{
    TNodePtr node(TCreateNode::CreateNode(kvABS, nullptr));
    new DPiNode(node.get());
    QByteArray record = RecordOf(*node);
    // This time the placeholder stays 0 and only the code is damaged, so reading succeeds. The
    // evaluation then gives EF with quality 1, as a bare function node does.
    record[record.size() - 8] = 0x7F;
    TMemoryStream stream(record);
    TNodePtr back = ReadNode(stream);
    EXPECT_EQ(back->Evaluate(), EF);
    EXPECT_EQ(back->GetDataQuality(), 1);
}

}  // namespace

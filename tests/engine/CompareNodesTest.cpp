/*
 * Checks the six comparison kinds (<, ≤, =, ≥, >, ≠): their fixed traits, a table of crisp and
 * fuzzy results, the undetermined result on bad input, and their binary record. Each case builds a
 * node, from the factory or from TNodeKindTest's inputs, and compares what Evaluate gives.
 */
#include "engine/uKVEng_CompareNodes.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_NodeCodes.h"
#include "tests/engine/NodeKindTest.h"
#include "tests/support/Oracle.h"

#include <limits>

namespace {

class CompareNodesTest : public TNodeKindTest {};

TEST_F(CompareNodesTest, KindsReportTheirIdsNamesAndLimits)
{
    // Each kind pairs its id with the display name it must report; ≤, ≥ and ≠ use their Unicode
    // signs.
    const std::pair<qint32, QString> kinds[] = {
        {kvLT, QStringLiteral("<")},         {kvLE, QStringLiteral("\u2264")}, {kvEQUALS, QStringLiteral("=")},
        {kvGE, QStringLiteral("\u2265")},    {kvGT, QStringLiteral(">")},      {kvNOTEQUALS, QStringLiteral("\u2260")},
    };
    for (const auto& [id, name] : kinds) {
        TNodePtr node(TCreateNode::CreateNode(id, nullptr));
        EXPECT_EQ(node->ClassID(), id);
        EXPECT_EQ(node->GetName(), name);
        EXPECT_EQ(node->ChildMinimum(), 2);
        // Two operands are required, and a third child, the fuzziness width, is allowed, so the
        // limit is 3.
        EXPECT_EQ(node->ChildLimit(), 3);
        EXPECT_FALSE(node->WantsBooleanChildren());
        EXPECT_TRUE(node->HasBooleanOutput());
        EXPECT_EQ(node->ShapeCode(), KV_ShapeTypes::KV_DEFAULT_SHAPE);
    }
}

TEST_F(CompareNodesTest, ComparisonTable)
{
    struct TComparison {
        qint32 kind;
        double left;
        double right;
        double fuzziness;  // NaN: no fuzziness child
        double expected;
    };
    // NaN marks rows whose node gets no third child at all, which differs from an EF width child.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // Rows read kind, left, right, width, expected truth. With width 2, LT of 4.5 against 4
    // expects 0.5, between 1 for 4 against 4 with a width and 0 for 5. With width 1, 5 against 4
    // already gives -1. EQUALS of 10 against 10.5 expects 0 with width 1 but 0.75 with width 4,
    // and NOTEQUALS mirrors this with -0.75.
    const TComparison cases[] = {
        {kvLT, 5, 4, 2, 0},       {kvLT, 5, 4, 0, -1},       {kvLT, 3, 4, 2, 1},       {kvLT, 4, 4, none, -1},
        {kvLE, 4, 4, none, 1},    {kvLT, 4, 4, 1, 1},        {kvLE, 4, 4, 1, 1},       {kvLT, 5, 4, 1, -1},
        {kvLE, 5, 4, 1, -1},      {kvLT, 4.5, 4, 2, 0.5},    {kvLE, 4.5, 4, 2, 0.5},   {kvLE, 7, 4, 2, -1},
        {kvEQUALS, 10, 10.5, 1, 0}, {kvEQUALS, 10, 10.5, 4, 0.75}, {kvEQUALS, 11, 10.5, 4, 0.75},
        {kvEQUALS, 10, 12, 1, -1}, {kvEQUALS, 13, 12, 1, -1}, {kvEQUALS, 10, 10, 0, 1}, {kvEQUALS, 10, 11, 0, -1},
        {kvNOTEQUALS, 10, 10.5, 1, 0}, {kvNOTEQUALS, 10, 10.5, 4, -0.75}, {kvNOTEQUALS, 10, 12, 1, 1},
        {kvNOTEQUALS, 10, 10, 3, -1}, {kvNOTEQUALS, 10, 11, 0, 1},
        {kvGT, 4, 4, 0, -1},      {kvGT, 4, 4, 1, 1},        {kvGE, 4, 4, 0, 1},       {kvGE, 3, 4, 2, 0},
        {kvGT, 3, 4, 2, 0},       {kvGE, 2, 4, 2, -1},       {kvGT, 2, 4, 2, -1},      {kvGE, 1, 4, 2, -1},
        {kvGT, 5, 4, none, 1},
        // A negative width keeps every kind crisp.
        {kvLT, 4.5, 4, -1, -1},   {kvEQUALS, 4.5, 4, -1, -1}, {kvGE, 3.9, 4, -1, -1}, {kvNOTEQUALS, 4.5, 4, -1, 1},
        // A missing width counts as 0.
        {kvLT, 4.5, 4, EF, -1},   {kvEQUALS, 10, 10.5, EF, -1},
        // Huge operands end in a value, never in an infinity.
        {kvLT, 1e308, -1e308, 1e308, -1}, {kvEQUALS, 1.7e308, -1.7e308, 1.7e308, -1},
    };
    for (const TComparison& c : cases) {
        // The operands carry second figures 0.9 and 0.6 and the width carries 0.1; the 0.6 passed
        // last is the smaller operand figure, so the width never lowers it.
        std::vector<TInput> inputs = {{c.left, 0.9}, {c.right, 0.6}};
        if (!std::isnan(c.fuzziness))
            inputs.push_back({c.fuzziness, 0.1});
        // The label names the kind and all four numbers, so a failing row can be told apart; a NaN
        // width prints as such.
        CheckCase({QStringLiteral("%1 of %2, %3, %4")
                       .arg(TKV_ClassName::ClassName(c.kind))
                       .arg(c.left)
                       .arg(c.right)
                       .arg(c.fuzziness)
                       .toStdString(),
                   c.kind, inputs, c.expected, 0.6});
    }
}

TEST_F(CompareNodesTest, MissingOperandsAndWrongCountsGiveUndetermined)
{
    // Every row but the last expects 0, the undetermined value, with last figure 1: a child count
    // outside 2 to 3, an ignored or missing operand, or a NaN operand. An ignored width still
    // compares 5 against 4 crisply, giving -1 with the operands' smaller figure 0.5.
    const TKindCase cases[] = {
        {"one child", kvLT, {{1, 0.5}}, 0, 1},
        {"four children", kvLT, {{1, 0.5}, {2, 0.5}, {1, 0.5}, {1, 0.5}}, 0, 1},
        {"ignored left", kvLT, {{1, 0.5, 1, true}, {2, 0.5}}, 0, 1},
        {"ignored right", kvGT, {{1, 0.5}, {2, 0.5, 1, true}}, 0, 1},
        {"missing left", kvEQUALS, {{EF, 0.5}, {2, 0.5}}, 0, 1},
        {"missing right", kvNOTEQUALS, {{1, 0.5}, {EF, 0.5}}, 0, 1},
        {"NaN right", kvLE, {{1, 0.5}, {std::numeric_limits<double>::quiet_NaN(), 0.5}}, 0, 1},
        {"ignored width", kvLT, {{5, 0.5}, {4, 0.7}, {2, 0.1, 1, true}}, -1, 0.5},
    };
    for (const TKindCase& c : cases)
        CheckCase(c);
}

TEST_F(CompareNodesTest, AMissingLeftOperandLeavesTheRightOneUnasked)
{
    // The left operand is EF, so evaluation must stop before the right child is asked: its ask
    // counter stays 0 and it stays dirty.
    TNodePtr node(MakeNode(kvLT, {{EF}, {3}}));
    node->Evaluate();
    EXPECT_EQ(InputAt(node.get(), 1)->fAsked, 0);
    EXPECT_TRUE(InputAt(node.get(), 1)->Dirty());
}

TEST_F(CompareNodesTest, RecordIsThePlainNodeRecord)
{
    TNodePtr node(TCreateNode::CreateNode(kvLE, nullptr));
    // The e and pi constants become the node's two operand children.
    new DENode(node.get());
    new DPiNode(node.get());
    const QByteArray record = RecordOf(*node);
    // The expected strings follow the format's fields one by one, and each child's record follows
    // the parent's record.
    EXPECT_EQ(DecodeRecord(record, QStringLiteral("i S i i d i i i S i i d i i i i i S i i d i i i i i *")),
              QStringList({"5001", "0", "0", "1.0", "0", "2",            // LE, two children
                           "8000", "0", "0", "1.0", "0", "0", "0", "0",  // e
                           "8004", "0", "0", "1.0", "0", "0", "0", "0",  // pi
                           "0", "end"}));
    TMemoryStream stream(record);
    TNodePtr back = ReadNode(stream);
    EXPECT_EQ(back->ClassID(), kvLE);
    // Read back, e ≤ pi holds, so Evaluate gives 1.
    EXPECT_EQ(back->Evaluate(), 1);
    // Each truncated copy of the record must fail to read.
    ExpectEveryPrefixFails(record);
}

}  // namespace

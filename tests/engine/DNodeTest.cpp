/*
 * Unit tests for the engine's node base: how dirt stamps travel up from a changed node to its
 * ancestors, how evaluation results are cached until the next notice, and how forced values, child
 * lists, weights and label search behave. They also cover the binary node record, both a good
 * round trip and the messages raised for bad records. Every test starts from a dirt counter of 5,
 * so each stamp can be checked against a known number.
 */
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DNode.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"
#include "tests/support/Oracle.h"

namespace {

class DNodeTest : public TEngineTest {
protected:
    void SetUp() override
    {
        TEngineTest::SetUp();
        // Starting the counter at 5 keeps a fresh stamp apart from the 0 that a clean, evaluated
        // node carries.
        DSession::gLastDirt = 5;
    }
};

TEST_F(DNodeTest, ANewNodeIsDirtyAndTellsItsParent)
{
    TMeanNode top(nullptr);
    top.Evaluate();
    ASSERT_FALSE(top.Dirty());
    // The child bonds itself to top in its constructor, so top holds it without an AddChild call.
    auto* child = new TLeafNode(&top);
    EXPECT_EQ(child->DirtStamp(), 5u);
    EXPECT_EQ(child->Value(), 0);
    EXPECT_EQ(child->Weight(), 1);
    // Evaluate had cleaned top, so stamp 5 can only come from the child's arrival.
    EXPECT_EQ(top.DirtStamp(), 5u) << "the parent got a structure notice";
    EXPECT_EQ(DSession::gLastDirt, 5u) << "structure notices do not count";
}

TEST_F(DNodeTest, DataNoticesStampEveryAncestorWithTheNewCount)
{
    TMeanNode a(nullptr);
    auto* b = new TMeanNode(&a);
    auto* c = new TLeafNode(b);
    // Evaluating the root cleans the whole chain, so each stamp reads 0 before the notice below.
    a.Evaluate();
    ASSERT_EQ(c->DirtStamp(), 0u);
    // A data notice first raises the counter from 5 to 6, then stamps c, b and a with the new
    // value.
    c->Changed(KV_ChangeType::changed_data);
    EXPECT_EQ(DSession::gLastDirt, 6u);
    for (const DNode* n : {static_cast<DNode*>(&a), static_cast<DNode*>(b), static_cast<DNode*>(c)})
        EXPECT_EQ(n->DirtStamp(), 6u);

    a.Evaluate();
    // While a stream is being read, notices are dropped: the counter stays at 6 and a stays clean.
    DSession::gReading = true;
    c->Changed(KV_ChangeType::changed_data);
    DSession::gReading = false;
    EXPECT_EQ(DSession::gLastDirt, 6u);
    EXPECT_EQ(a.DirtStamp(), 0u) << "nothing passes while a stream is read";

    c->Changed(KV_ChangeType::changed_name);
    EXPECT_EQ(a.DirtStamp(), 0u) << "name notices stamp nothing";

    // With the counter moved down to 1, a structure notice stamps a with 1 without raising the
    // counter; at 0 the next notice cannot lower that 1.
    DSession::gLastDirt = 1;
    a.Evaluate();
    c->Changed(KV_ChangeType::changed_struct);
    EXPECT_EQ(a.DirtStamp(), 1u);
    DSession::gLastDirt = 0;
    c->Changed(KV_ChangeType::changed_struct);
    EXPECT_EQ(a.DirtStamp(), 1u) << "a stamp is never lowered";
}

TEST_F(DNodeTest, EvaluationIsCachedUntilANoticeArrives)
{
    TMeanNode top(nullptr);
    auto* left = new TLeafNode(&top, 1);
    auto* right = new TLeafNode(&top, 0.5);
    // The mean of the two leaves is (1 + 0.5) / 2 = 0.75; the second call reads the cache, so each
    // node has computed once.
    EXPECT_DOUBLE_EQ(top.Evaluate(), 0.75);
    EXPECT_DOUBLE_EQ(top.Evaluate(), 0.75);
    EXPECT_EQ(top.fComputed, 1);
    EXPECT_EQ(left->fComputed, 1);

    // SetLeaf only sends the notice; the new mean (1 + -1) / 2 = 0 appears once top is evaluated
    // again, and only the dirty path recomputes.
    right->SetLeaf(-1);
    EXPECT_EQ(right->DirtStamp(), DSession::gLastDirt);
    EXPECT_EQ(right->Value(), 0.5) << "nothing is computed when a notice passes";
    EXPECT_DOUBLE_EQ(top.Evaluate(), 0);
    EXPECT_EQ(top.fComputed, 2);
    EXPECT_EQ(left->fComputed, 1) << "the clean sibling keeps its cache";
    EXPECT_EQ(right->fComputed, 2);
}

TEST_F(DNodeTest, ForcedValuesStandUntilReset)
{
    TLeafNode node(nullptr, 0.3);
    node.Evaluate();
    const quint32 count = DSession::gLastDirt;
    // Forcing the value the node already holds leaves the counter unchanged, so no notice went
    // out.
    node.ForceValue(node.Value());
    EXPECT_EQ(DSession::gLastDirt, count) << "forcing the cached value changes nothing";
    node.ForceValue(0.9);
    EXPECT_FALSE(node.Dirty());
    EXPECT_EQ(node.Evaluate(), 0.9);
    // A text with a comma as decimal separator is read as 0.25; a text that is no number is
    // ignored and the earlier value stays.
    node.ForceValue(QStringLiteral("0,25"));
    EXPECT_EQ(node.Value(), 0.25);
    node.ForceValue(QStringLiteral("abc"));
    EXPECT_EQ(node.Value(), 0.25);
    // Reset removes the forced value, leaves the node dirty and sets the value back to 0.
    node.Reset();
    EXPECT_TRUE(node.Dirty());
    EXPECT_EQ(node.Value(), 0);
}

TEST_F(DNodeTest, ChildListsComeAndGo)
{
    TMeanNode top(nullptr);
    EXPECT_EQ(top.GetChild(0), nullptr);
    // A node is not its own child, so the index is -1; on an empty list GetChild(0) gives nullptr
    // rather than throwing.
    EXPECT_EQ(top.ChildIndex(&top), -1);
    auto* child = new TLeafNode(&top);
    top.Evaluate();
    // The child is already bonded, so this call adds nothing: the count stays 1 and top stays
    // clean.
    top.AddChild(child);
    EXPECT_EQ(top.ChildrenCount(), 1);
    EXPECT_FALSE(top.Dirty()) << "adding a child again sends no notice";
    // With one child, index 1 is past the end and throws, unlike index 0 on an empty list.
    EXPECT_THROW(top.GetChild(1), EArgumentOutOfRangeException);

    TLeafNode stranger(nullptr);
    top.Evaluate();
    top.RemoveChild(&stranger);
    EXPECT_TRUE(top.Dirty()) << "removing sends a notice even for a stranger";

    top.Evaluate();
    EXPECT_EQ(top.ChosenChild(), child);
    // After UnBond, top no longer counts the child, so the test frees it by hand.
    child->UnBond(&top);
    EXPECT_EQ(top.ChosenChild(), nullptr) << "a removed child is no longer the chosen one";
    EXPECT_EQ(top.ChildrenCount(), 0);
    EXPECT_EQ(top.GetChild(0), nullptr);
    child->Free();
}

TEST_F(DNodeTest, DataDissatisfactionIsTheWeightedMeanOfTheCountedChildren)
{
    struct Child {
        double dissatisfaction;
        double weight;
    };
    struct Case {
        std::vector<Child> children;
        double expected;
    } cases[] = {
        {{}, -1},
        {{{-1, 1}, {-1, 2}}, -1},
        {{{0.9995, 1}}, 1},
        {{{0.999, 1}}, 0.999},
        {{{1, 0}, {0.2, 1}}, 0.2},
        {{{1, 1}, {0, 3}}, 0.25},
    };
    for (const Case& c : cases) {
        TMeanNode top(nullptr);
        for (const Child& wanted : c.children) {
            auto* leaf = new TLeafNode(&top);
            leaf->fDissatisfaction = wanted.dissatisfaction;
            leaf->SetWeight(wanted.weight);
        }
        EXPECT_DOUBLE_EQ(top.DataDissatisfaction(), c.expected) << c.children.size();
    }
}

TEST_F(DNodeTest, WeightSharesAndImpact)
{
    TMeanNode top(nullptr);
    auto* a = new TLeafNode(&top);
    auto* b = new TLeafNode(&top);
    a->SetWeight(3);
    b->SetWeight(1);
    EXPECT_DOUBLE_EQ(top.SubWeight(), 4);
    // a's share of its parent is 3 / (3 + 1) = 0.75.
    EXPECT_DOUBLE_EQ(a->Topology(), 0.75);
    a->SetWeight(0);
    b->SetWeight(0);
    // With every weight at 0, the sum is taken as 1, so shares are not divided by zero.
    EXPECT_DOUBLE_EQ(top.SubWeight(), 1) << "a sum of 0 counts as 1";
    EXPECT_EQ(top.Topology(), 0) << "no parent";
    top.Evaluate();
    EXPECT_EQ(a->GetImpact(&top), 0) << "the parent's own impact is 0 for a plain node";
    a->Changed(KV_ChangeType::changed_data);
    // Once a is dirty, its impact reads 0.
    EXPECT_EQ(a->GetImpact(&top), 0) << "dirty";
}

TEST_F(DNodeTest, FindAntecedentIsCaseSensitiveAndPreOrder)
{
    TMeanNode top(nullptr);
    auto* left = new TMeanNode(&top);
    auto* deep = new TLeafNode(left);
    auto* right = new TLeafNode(&top);
    deep->fLabel = QStringLiteral("x");
    right->fLabel = QStringLiteral("x");
    // Both deep and right are labelled "x"; the search visits left's subtree before right, so deep
    // is found first.
    EXPECT_EQ(top.FindAntecedent(QStringLiteral("x")), deep);
    EXPECT_EQ(top.FindAntecedent(QStringLiteral("X")), nullptr);
    // The search also tests the node it starts from, which answers to "mean".
    EXPECT_EQ(top.FindAntecedent(QStringLiteral("mean")), &top);
}

TEST_F(DNodeTest, ALeafRecordIsDecodedByPythonStruct)
{
    TLeafNode leaf(nullptr);
    leaf.SetWeight(2.5);
    TMemoryStream s;
    leaf.WriteBin(s);
    // The record is read as an int (the class ID -1001), 12 skipped bytes, the weight as a double,
    // three ints and then the end of the data.
    EXPECT_EQ(DecodeRecord(s.Data(), QStringLiteral("i x12 d i i i *")),
              (QStringList{QStringLiteral("-1001"), QStringLiteral("000000000000000000000000"), QStringLiteral("2.5"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("end")}));

    TLeafNode back(nullptr);
    // Reading starts past the leading class ID, as a caller that has already read the ID would do.
    s.SetPosition(4);
    back.ReadBin(s);
    EXPECT_EQ(back.Weight(), 2.5);
    EXPECT_EQ(back.ChildrenCount(), 0);
    // A record with zero children creates no child list, so the lookup gives nullptr rather than
    // throwing.
    EXPECT_EQ(back.GetChild(0), nullptr) << "no list for no children";
}

TEST_F(DNodeTest, BadNodeRecordsRaiseTheirMessages)
{
    // Builds a node record field by field: an empty label, two ints, a weight of 1, the node
    // version, the child count and the children version, in the order ReadBin expects.
    auto record = [](qint32 nodeVersion, qint32 childrenVersion, qint32 childCount) {
        TMemoryStream s;
        s.WriteString(QString());
        s.WriteInt(0);
        s.WriteInt(0);
        s.WriteDouble(1);
        s.WriteInt(nodeVersion);
        s.WriteInt(childCount);
        s.WriteInt(childrenVersion);
        return s.Data();
    };
    auto message = [](const QByteArray& aBytes) {
        TMemoryStream s(aBytes);
        TLeafNode node(nullptr);
        try {
            node.ReadBin(s);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("no exception");
    };
    // The first record has a node version above 0, and the second a children version of 7; each
    // message names the method that refused it.
    EXPECT_EQ(message(record(1, 0, 0)), QStringLiteral("ReadVersion out of bounds (1 vs 0) at \"DNode.ReadBin\"."));
    EXPECT_EQ(message(record(0, 7, 0)),
              QStringLiteral("ReadVersion out of bounds (7 vs 0) at \"DNode.ReadChildrenBin\"."));
    // Keeping only 20 bytes ends the data right after the weight, so the version ints cannot be
    // read.
    EXPECT_EQ(message(record(0, 0, 0).left(20)), QStringLiteral("Stream read error"));
    // Offset 12 holds the weight; the bytes put there are read as a value that is no number, and
    // ReadBin refuses it.
    EXPECT_EQ(message(record(0, 0, 0).replace(12, 8, QByteArray::fromHex("000000000000f87f"))),
              QStringLiteral("The weight is no number at \"DNode.ReadBin\"."));
    // Offset 8 holds the version read by the base object's ReadBin, so a 1 there fails one level
    // above DNode.
    EXPECT_EQ(message(record(0, 0, 0).replace(8, 4, QByteArray::fromHex("01000000"))),
              QStringLiteral("ReadVersion out of bounds (1 vs 0) at \"DDocuObject.ReadBin\"."));
}

TEST_F(DNodeTest, AnAbstractKindHasNoName)
{
    TMeanNode node(nullptr);
    try {
        // The qualified call skips TMeanNode's override and reaches the base lookup, which finds
        // no name for the class ID.
        static_cast<DNode&>(node).DNode::GetName();
        FAIL();
    } catch (const KalvorinCreateNodeException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No name found for class ID: -1001"));
    }
}

}  // namespace

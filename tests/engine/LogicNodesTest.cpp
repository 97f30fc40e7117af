/*
 * Tests the logic node kinds AND, NOT, NULL, OR, SOR, XOR and UNION. It covers what each kind
 * reports about itself and the value and data quality each computes from its inputs. It also
 * covers how session switches and caching change that, and how non-finite inputs, data
 * dissatisfaction, influencability and weights pass up. Finally, it checks how a node's record is
 * written and read back. Cases are built with the TNodeKindTest helpers, whose input nodes count
 * how often they are read.
 */
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_LogicNodes.h"
#include "engine/uKVEng_NodeCodes.h"
#include "tests/engine/NodeKindTest.h"
#include "tests/support/Oracle.h"

#include <limits>

namespace {

class LogicNodesTest : public TNodeKindTest {};

// Each kind is made without a parent and checked against its row. All kinds accept zero children
// and give a boolean output.
TEST_F(LogicNodesTest, KindsReportTheirIdsNamesShapesAndLimits)
{
    struct TKind {
        qint32 id;
        QString name;
        KV_ShapeTypes shape;
        int limit;
    };
    const TKind kinds[] = {
        {kvAND, QStringLiteral("AND"), KV_ShapeTypes::KV_DEFAULT_SHAPE, 0},
        {kvNOT, QStringLiteral("NOT"), KV_ShapeTypes::KV_DEFAULT_SHAPE, 1},
        {kvNULL, QString(), KV_ShapeTypes::KV_NO_SHAPE, 1},
        {kvOR, QStringLiteral("OR"), KV_ShapeTypes::KV_DEFAULT_SHAPE, 0},
        {kvSOR, QStringLiteral("SOR"), KV_ShapeTypes::KV_SOR, 0},
        {kvXOR, QStringLiteral("XOR"), KV_ShapeTypes::KV_DEFAULT_SHAPE, 0},
        {kvUNION, QStringLiteral("U"), KV_ShapeTypes::KV_DEFAULT_SHAPE, 0},
    };
    for (const TKind& kind : kinds) {
        TNodePtr node(TCreateNode::CreateNode(kind.id, nullptr));
        EXPECT_EQ(node->ClassID(), kind.id);
        EXPECT_EQ(node->GetName(), kind.name);
        EXPECT_EQ(node->ShapeCode(), kind.shape);
        EXPECT_EQ(node->ChildLimit(), kind.limit);
        EXPECT_EQ(node->ChildMinimum(), 0);
        EXPECT_TRUE(node->HasBooleanOutput());
    }
}

TEST_F(LogicNodesTest, EvaluationTable)
{
    // As the case labels show, each input is written as value, quality, weight, ignored,
    // dissatisfaction, and a row may add the parent kind and the child expected to be chosen. AND
    // gives the midpoint of the minimum and the weighted mean. For values 1 and 0 with weights 1
    // and 3, the mean is 0.25 and the minimum 0, giving 0.125. The quality is (0.8 + 3·0.4) / 4 =
    // 0.5. UNION gives the weighted mean itself, 0.25, with quality (1 + 3·0.5) / 4 = 0.625.
    const TKindCase cases[] = {
        // AND
        {"and blends the minimum toward the mean", kvAND, {{1}, {0}}, 0.25, 1},
        {"and of one child", kvAND, {{0.5}}, 0.5, 1},
        {"and weighs values and qualities", kvAND, {{1, 0.8, 1}, {0, 0.4, 3}}, 0.125, 0.5},
        {"and: false wins over missing", kvAND, {{-1, 0.7}, {EF, 0.2}}, -1, 0.7},
        {"and: false wins over an earlier missing", kvAND, {{EF, 0.2}, {-1, 0.7}}, -1, 0.7},
        {"and: best quality among false children", kvAND, {{-1, 0.3}, {-1, 0.6}, {0.5, 0.9}}, -1, 0.6},
        {"and: missing child", kvAND, {{0.5, 0.9}, {EF, 0.9}}, EF, 0},
        {"and: all children ignored", kvAND, {{0.5, 0.3, 1, true}}, 0, 1},
        {"and: weights of 0", kvAND, {{0.5, 0.3, 0}}, 0, 1},
        {"and: an ignored false child", kvAND, {{-1, 1, 1, true}, {0.5, 0.4}}, 0.5, 0.4},
        // OR
        {"or: true then missing", kvOR, {{1, 0.6}, {EF, 0.2}}, EF, 0.6, 0, 0},
        {"or: all false", kvOR, {{-1, 0.3}, {-1, 0.4}}, -1, 1, 0, kNoChoice},
        {"or: all ignored", kvOR, {{0.5, 0.3, 1, true}}, 0, 1, 0, kNoChoice},
        {"or: quality of every child that raised the maximum", kvOR, {{0.2, 0.9}, {0.7, 0.3}, {0.5, 1}}, 0.7, 0.9, 0,
         1},
        {"or: first of equal maxima", kvOR, {{0.4, 0.5}, {0.4, 0.8}}, 0.4, 0.5, 0, 0},
        {"or: true", kvOR, {{0.4, 0.5}, {1, 0.8}, {0.9, 1}}, 1, 0.8, 0, 1},
        // NOT and NULL
        {"not of missing", kvNOT, {{EF, 0.3}}, EF, 1},
        {"not", kvNOT, {{0.4, 0.7}}, -0.4, 0.7},
        {"not reads its first child only", kvNOT, {{0.4, 0.7}, {EF, 0.1}}, -0.4, 0.7},
        {"not of an ignored child", kvNOT, {{0.4, 0.7, 1, true}}, 0, 1},
        {"null passes a value on", kvNULL, {{0.4, 0.7}}, 0.4, 0.7},
        {"null passes missing on", kvNULL, {{EF, 0.3}}, EF, 0.3},
        {"null of an ignored child", kvNULL, {{0.4, 0.7, 1, true}}, 0, 1},
        // XOR
        {"xor of one child", kvXOR, {{0.3, 0.9}}, 0.3, 0},
        {"xor of two true and a false", kvXOR, {{1}, {1}, {-1}}, -1, 1},
        {"xor of a true and a false", kvXOR, {{1}, {-1}}, 1, 0},
        {"xor of the two highest", kvXOR, {{0.2, 0.5}, {0.6, 0.8}, {0.4, 0.9}}, -0.8, 0.8},
        {"xor without a counted child", kvXOR, {{0.3, 1, 1, true}}, -1, 0},
        {"xor of a missing child", kvXOR, {{0.5}, {EF}}, EF, 0},
        // UNION
        {"union of missing children", kvUNION, {{EF, 0.2}, {EF, 0.3}}, 0, 1},
        {"union: weighted mean", kvUNION, {{1, 1, 1}, {0, 0.5, 3}}, 0.25, 0.625},
        {"union leaves missing children out", kvUNION, {{1, 0.5}, {EF, 0.1}}, 1, 0.5},
        {"union: weights of 0", kvUNION, {{1, 0.5, 0}}, 0, 1},
        // SOR under a logic node starts from 0, under a calculation from missing
        {"sor without satisfied children", kvSOR, {{0.3, 1, 1, false, 1}, {0.4, 1, 1, false, 1}}, 0, 1, kvAND,
         kNoChoice},
        {"sor chooses a child satisfied for its weight", kvSOR, {{0.3, 0.8, 0.5, false, 0.4}, {0.9}}, 0.3, 0.8, kvAND,
         0},
        {"sor takes the best child without choosing it", kvSOR, {{0.3, 0.4, 1, false, 0.5}, {0.6, 0.7, 1, false, 0.2}},
         0.6, 0.7, kvAND, kNoChoice},
        {"sor never takes a child of weight 0", kvSOR, {{0.9, 1, 0, false, 0}}, 0, 1, kvAND, kNoChoice},
        {"sor counts unknown dissatisfaction as 0", kvSOR, {{0.4, 0.6, 1, false, -1}}, 0.4, 0.6, kvAND, 0},
        {"sor under a calculation", kvSOR, {{0.3, 1, 1, false, 1}}, EF, 1, kvADD, kNoChoice},
        {"sor without a parent", kvSOR, {{0.3, 1, 1, false, 1}}, EF, 1, 0, kNoChoice},
    };
    for (const TKindCase& c : cases)
        CheckCase(c);
}

TEST_F(LogicNodesTest, SessionSwitchesSteerAndAndOr)
{
    // Method 1 drops the blend: AND becomes the plain minimum, taking the quality of the first
    // child that holds it.
    DSession::fAndNodeCalcMethod = 1;
    CheckCase({"and: plain minimum with its quality", kvAND, {{1, 1}, {0, 0.4}}, 0, 0.4});
    CheckCase({"and: first of equal minima", kvAND, {{0, 0.2}, {0, 0.9}}, 0, 0.2});
    DSession::fAndNodeCalcMethod = 0;

    // With full evaluation off, OR stops at the first true child and AND at the first false one. A
    // missing child after them is never read, so OR gives 1 rather than missing.
    DSession::fFullEvaluate = false;
    CheckCase({"or: true ends the scan before missing", kvOR, {{1, 0.6}, {EF, 0.2}}, 1, 0.6, 0, 0});
    CheckCase({"and: first false ends the scan", kvAND, {{-1, 0.5}, {-1, 0.9}}, -1, 0.5});

    // fAsked counts how often an input was read, so 0 on the second input shows that the scan
    // stopped after the first.
    TNodePtr orNode(MakeNode(kvOR, {{1}, {0.5}}));
    orNode->Evaluate();
    EXPECT_EQ(InputAt(orNode.get(), 1)->fAsked, 0);
    TNodePtr andNode(MakeNode(kvAND, {{-1}, {0.5}}));
    andNode->Evaluate();
    EXPECT_EQ(InputAt(andNode.get(), 1)->fAsked, 0);
}

TEST_F(LogicNodesTest, WithoutChildrenTheValueStands)
{
    // With no children, AND, OR, XOR and UNION keep a forced value, AND with quality -1 and the
    // others with quality 1. NOT and NULL fall back to 0.
    for (const qint32 kind : {kvAND, kvOR, kvXOR, kvUNION}) {
        TNodePtr node(TCreateNode::CreateNode(kind, nullptr));
        node->ForceValue(0.3);
        node->Changed(KV_ChangeType::changed_data);
        ASSERT_TRUE(node->Dirty());
        EXPECT_EQ(node->Evaluate(), 0.3) << kind;
        EXPECT_EQ(node->GetDataQuality(), kind == kvAND ? -1 : 1) << kind;
    }
    for (const qint32 kind : {kvNOT, kvNULL}) {
        TNodePtr node(TCreateNode::CreateNode(kind, nullptr));
        node->ForceValue(0.3);
        node->Changed(KV_ChangeType::changed_data);
        EXPECT_EQ(node->Evaluate(), 0) << kind;
        EXPECT_EQ(node->GetDataQuality(), 1) << kind;
    }
}

TEST_F(LogicNodesTest, ACleanNodeAnswersFromItsCacheUntilAChildChanges)
{
    // Values 1 and 0 give the midpoint of minimum 0 and mean 0.5, which is 0.25. Once the second
    // input is forced to 1, both are 1.
    TNodePtr node(MakeNode(kvAND, {{1}, {0}}));
    EXPECT_EQ(node->Evaluate(), 0.25);
    // The second call is answered from the cache, so the first input's read count stays at 1.
    EXPECT_EQ(node->Evaluate(), 0.25);
    EXPECT_EQ(InputAt(node.get(), 0)->fAsked, 1);

    TInputNode* second = InputAt(node.get(), 1);
    second->ForceValue(1);
    EXPECT_TRUE(node->Dirty());
    EXPECT_EQ(node->Evaluate(), 1);
}

TEST_F(LogicNodesTest, NonFiniteInputsCountAsMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and infinities count as missing, and UNION leaves the missing child out and averages the
    // rest. Two values of 1e308 also end as missing.
    CheckCase({"and of NaN", kvAND, {{0.5}, {nan}}, EF, 0});
    CheckCase({"or of infinity", kvOR, {{0.5}, {inf}}, EF, 1});
    CheckCase({"union of NaN", kvUNION, {{0.5}, {nan}}, 0.5, 1});
    CheckCase({"xor of -infinity", kvXOR, {{0.5}, {-inf}}, EF, 0});
    CheckCase({"and of huge values", kvAND, {{1e308}, {1e308}}, EF, 1});
}

TEST_F(LogicNodesTest, SorStopsAtTheChosenChildAndOtherwiseAsksEveryChildAgain)
{
    TNodePtr top(TCreateNode::CreateNode(kvAND, nullptr));
    // The first child is the one the table's matching case chooses, so SOR takes it and never
    // reads the second.
    DNode* chosenFirst = MakeNode(kvSOR, {{0.3, 1, 0.5, false, 0.4}, {0.9}}, top.get());
    chosenFirst->Evaluate();
    EXPECT_EQ(InputAt(chosenFirst, 1)->fAsked, 0);

    // When no child is chosen, SOR goes back over every child, so each is read at least twice.
    DNode* noneChosen = MakeNode(kvSOR, {{0.3, 1, 1, false, 0.5}, {0.6, 1, 1, false, 0.5}}, top.get());
    noneChosen->Evaluate();
    EXPECT_GE(InputAt(noneChosen, 0)->fAsked, 2);
    EXPECT_GE(InputAt(noneChosen, 1)->fAsked, 2);
}

TEST_F(LogicNodesTest, DataDissatisfactionAndInfluencability)
{
    TNodePtr falseAnd(MakeNode(kvAND, {{-1, 1, 1, false, 0.5}}));
    falseAnd->Evaluate();
    EXPECT_EQ(falseAnd->DataDissatisfaction(), -1);
    EXPECT_EQ(falseAnd->Influencability(), 0);

    // AND's dissatisfaction is the weighted mean of its children's: (0.2 + 3·0.6) / 4 = 0.5.
    TNodePtr halfAnd(MakeNode(kvAND, {{0.5, 1, 1, false, 0.2}, {0.5, 1, 3, false, 0.6}}));
    halfAnd->Evaluate();
    EXPECT_DOUBLE_EQ(halfAnd->DataDissatisfaction(), 0.5);
    EXPECT_EQ(halfAnd->Influencability(), 0.75);

    TNodePtr orNode(MakeNode(kvOR, {{0.5, 1, 1, false, 0.3}, {0.2, 1, 1, false, 0.9}}));
    orNode->Evaluate();
    // OR takes its chosen child's dissatisfaction, which is the child with the higher value, 0.5.
    EXPECT_EQ(orNode->DataDissatisfaction(), 0.3) << "the chosen child's";
    EXPECT_EQ(orNode->Influencability(), 0.25);

    TNodePtr top(TCreateNode::CreateNode(kvAND, nullptr));
    DNode* sor = MakeNode(kvSOR, {{0.3, 1, 1, false, 1}, {0.3, 1, 1, false, 0.5}}, top.get());
    sor->Evaluate();
    // SOR with no chosen child averages its children's dissatisfaction: (1 + 0.5) / 2 = 0.75. With
    // no children, it gives -1.
    EXPECT_EQ(sor->DataDissatisfaction(), 0.75) << "the mean without a chosen child";
    TNodePtr lonelySor(TCreateNode::CreateNode(kvSOR, nullptr));
    EXPECT_EQ(lonelySor->DataDissatisfaction(), -1);

    TNodePtr ignored(MakeNode(kvOR, {{0.5, 1, 1, true, 0.3}}));
    ignored->Evaluate();
    EXPECT_EQ(ignored->DataDissatisfaction(), -1);

    TNodePtr notNode(MakeNode(kvNOT, {{0.5}}));
    notNode->Evaluate();
    EXPECT_EQ(notNode->Influencability(), 1);
}

TEST_F(LogicNodesTest, MissingAndOrOrStaysFullyInfluencable)
{
    TNodePtr andNode(MakeNode(kvAND, {{0.5}, {EF}}));
    ASSERT_EQ(andNode->Evaluate(), EF);
    EXPECT_EQ(andNode->Influencability(), 1);
    TNodePtr orNode(MakeNode(kvOR, {{0.5}, {EF}}));
    ASSERT_EQ(orNode->Evaluate(), EF);
    EXPECT_EQ(orNode->Influencability(), 1);
}

TEST_F(LogicNodesTest, NullNodeCarriesItsChildsWeight)
{
    TNodePtr lonely(TCreateNode::CreateNode(kvNULL, nullptr));
    EXPECT_EQ(lonely->Weight(), 1);
    TNodePtr node(MakeNode(kvNULL, {{0.4, 1, 2.5}}));
    EXPECT_EQ(node->Weight(), 2.5);
}

TEST_F(LogicNodesTest, SorWantsBooleanChildrenAsItsParentDoes)
{
    TNodePtr logic(TCreateNode::CreateNode(kvAND, nullptr));
    EXPECT_TRUE(TCreateNode::CreateNode(kvSOR, logic.get())->WantsBooleanChildren());
    TNodePtr calc(TCreateNode::CreateNode(kvADD, nullptr));
    EXPECT_FALSE(TCreateNode::CreateNode(kvSOR, calc.get())->WantsBooleanChildren());
    TNodePtr lonely(TCreateNode::CreateNode(kvSOR, nullptr));
    EXPECT_FALSE(lonely->WantsBooleanChildren());
}

TEST_F(LogicNodesTest, AnOrIsTheTopNodeOnlyAsTheNetworkOfAGoal)
{
    // The goal creates an OR as its network root. Only that OR counts as a top node, not an OR
    // beneath it nor one without a parent.
    auto* kb = new DKnowledgeBase();
    auto* goal = new DGoalNode(kb, QStringLiteral("goal"));
    ASSERT_TRUE(kb->AddTopic(goal));
    DNode* network = goal->itsNetwork();
    ASSERT_EQ(network->ClassID(), kvOR);
    DNode* deeper = TCreateNode::CreateNode(kvOR, network);
    EXPECT_TRUE(network->IsTopNode());
    EXPECT_FALSE(deeper->IsTopNode());

    TNodePtr lonely(TCreateNode::CreateNode(kvOR, nullptr));
    EXPECT_FALSE(lonely->IsTopNode());
    delete kb;
}

TEST_F(LogicNodesTest, RecordIsThePlainNodeRecord)
{
    TNodePtr node(TCreateNode::CreateNode(kvAND, nullptr));
    node->SetWeight(2.5);
    node->SetHyperlink(QStringLiteral("and.html"));
    // DTrueNode is made under the NOT, so the tree is AND, NOT, true, and NOT of true reads back
    // as -1.
    new DTrueNode(TCreateNode::CreateNode(kvNOT, node.get()));
    const QByteArray record = RecordOf(*node);
    // The format string drives DecodeRecord. The expected fields follow the tree depth-first,
    // parent before child.
    EXPECT_EQ(DecodeRecord(record, QStringLiteral("i S i i d i i i S i i d i i i S i i d i i i i i i *")),
              // The empty links of the children print no line.
              QStringList({"4000", "and.html", "0", "0", "2.5", "0", "1", // AND, one child
                           "4001", "0", "0", "1.0", "0", "1",             // NOT, one child
                           "8005", "0", "0", "1.0", "0", "0", "0", "0",   // true, placeholder
                           "0", "0", "end"}));

    // Reading the record back must restore the weight, link and child, end exactly at the record's
    // last byte, and fail on every shorter prefix.
    TMemoryStream stream(record);
    TNodePtr back = ReadNode(stream);
    EXPECT_EQ(back->ClassID(), kvAND);
    EXPECT_EQ(back->Weight(), 2.5);
    EXPECT_EQ(back->GetHyperLink(), QStringLiteral("and.html"));
    ASSERT_EQ(back->ChildrenCount(), 1);
    EXPECT_EQ(back->GetChild(0)->ClassID(), kvNOT);
    EXPECT_EQ(back->Evaluate(), -1);
    EXPECT_EQ(stream.BytesLeft(), 0);
    ExpectEveryPrefixFails(record);
}

}  // namespace

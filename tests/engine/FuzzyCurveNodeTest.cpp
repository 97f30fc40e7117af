/*
 * Tests the fuzzy curve node, which reads the value of topic t and maps it through a list of
 * coordinate pairs, and tests the coordinate pair node on its own. The fixture gives each curve
 * one of two parents under the host topic: the AND node logic or the ADD node numbers. The parent
 * matters because a curve with nothing to read falls back on its parent's kind, 0 under logic and
 * ERROR_FLAG under a calculation. Curve builds pairs of test leaves whose x carries a quality, and
 * Answer sets or clears t before each Evaluate.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_FuzzyCurveNode.h"
#include "engine/uKVEng_LogicNodes.h"
#include "engine/uKVEng_MathNodes.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"
#include "tests/support/Oracle.h"

#include <optional>
#include <vector>

namespace {

struct TPoint {
    double x;
    double y;
    double xQuality = 1;
};

class FuzzyCurveNodeTest : public TKnowledgeBaseTest {
protected:
    void SetUp() override
    {
        TKnowledgeBaseTest::SetUp();
        t = Add<DSimpleVarNode>(QStringLiteral("t"));
        host = Add<TMeanTopic>(QStringLiteral("host"));
        logic = new DAndNode(host);
        numbers = new DAddNode(host);
    }
    DFuzzyCurveNode* Curve(DNode* aParent, const std::vector<TPoint>& somePoints)
    {
        // Each point becomes a pair node with two leaves, x first and then y. Only the x leaf
        // takes the point's quality, which is what the quality tests read back.
        auto* curve = new DFuzzyCurveNode(t, aParent);
        for (const TPoint& p : somePoints) {
            auto* pair = new DCoordinatePairNode(curve);
            new TLeafNode(pair, p.x, p.xQuality);
            new TLeafNode(pair, p.y);
        }
        return curve;
    }
    void Answer(std::optional<double> aValue, double aQuality = 1)
    {
        // An empty optional clears the topic, the state of no answer yet; otherwise the value goes
        // in as an EQ choice with the given quality.
        if (!aValue) {
            t->SetValue(nullptr);
            return;
        }
        DChoiceItem item(*aValue, aQuality, QString(), QString(), KV_ArgumentOperators::EQ);
        t->SetValue(&item);
    }

    DSimpleVarNode* t = nullptr;
    TMeanTopic* host = nullptr;
    DAndNode* logic = nullptr;
    DAddNode* numbers = nullptr;
};

TEST_F(FuzzyCurveNodeTest, MapsTheTopicValueThroughItsPoints)
{
    // Both curves hold the same two points in opposite order, so between x 0 and 10 the value
    // follows the straight line through them. At t 2.5, a quarter of the way, the value is -1 +
    // 0.25 * 2 = -0.5. Outside the range the nearer end point's y holds: -1 below 0 and 1 above
    // 10.
    DFuzzyCurveNode* curves[] = {Curve(logic, {{0, -1}, {10, 1}}), Curve(logic, {{10, 1}, {0, -1}})};
    struct Case {
        double t;
        double value;
    } cases[] = {{2.5, -0.5}, {-3, -1}, {12, 1}, {0, -1}, {10, 1}, {5, 0}, {7.5, 0.5}};
    for (const Case& c : cases) {
        Answer(c.t);
        for (DFuzzyCurveNode* curve : curves)
            EXPECT_DOUBLE_EQ(curve->Evaluate(), c.value) << c.t << " (points in either order)";
    }
}

TEST_F(FuzzyCurveNodeTest, WithoutAValueTheCurveStartsFromItsParentsKind)
{
    struct Case {
        const char* what;
        DNode* parent;
        std::vector<TPoint> points;
        std::optional<double> answer;
        double value;
    } cases[] = {
        {"no topic value, under logic", logic, {{0, -1}, {10, 1}}, std::nullopt, 0},
        {"no topic value, under a calculation", numbers, {{0, -1}, {10, 1}}, std::nullopt, ERROR_FLAG},
        {"no points, under logic", logic, {}, 5, 0},
        {"no points, under a calculation", numbers, {}, 5, ERROR_FLAG},
        {"every point without a y", logic, {{0, ERROR_FLAG}, {10, ERROR_FLAG}}, 5, 0},
        {"every point without an x", numbers, {{ERROR_FLAG, 1}}, 5, ERROR_FLAG},
    };
    // Every case answers with quality 0.4, and the fallback value stays the same whatever that
    // quality is.
    for (const Case& c : cases) {
        DFuzzyCurveNode* curve = Curve(c.parent, c.points);
        Answer(c.answer, 0.4);
        EXPECT_EQ(curve->Evaluate(), c.value) << c.what;
    }

    // An early stop skips the cap by the topic's quality; a later clean call applies it.
    DFuzzyCurveNode* curve = Curve(logic, {{0, -1}});
    Answer(std::nullopt);
    curve->Evaluate();
    EXPECT_EQ(curve->GetDataQuality(), 1);
    curve->Evaluate();
    EXPECT_EQ(curve->GetDataQuality(), 0);
}

TEST_F(FuzzyCurveNodeTest, PointsThatCannotBeReadArePassedOver)
{
    // A single readable point gives its y at any t, with its x's quality 0.8. In gapped, the
    // middle point has no y and the added pair has only an x, so both are passed over and the
    // curve runs from (0, -1) to (10, 1). At t 5 the value is 0, and at t 7 it is -1 + 0.7 * 2 =
    // 0.4.
    DFuzzyCurveNode* single = Curve(numbers, {{5, 0.3, 0.8}});
    DFuzzyCurveNode* gapped = Curve(logic, {{0, -1}, {5, ERROR_FLAG}, {10, 1}});
    auto* lonely = new DCoordinatePairNode(gapped);
    new TLeafNode(lonely, 7);
    for (double value : {-100.0, 5.0, 100.0}) {
        Answer(value);
        EXPECT_EQ(single->Evaluate(), 0.3) << value;
        EXPECT_EQ(single->GetDataQuality(), 0.8) << "the x coordinate's quality";
    }
    Answer(5);
    EXPECT_EQ(gapped->Evaluate(), 0);
    Answer(7);
    EXPECT_DOUBLE_EQ(gapped->Evaluate(), 0.4);
}

TEST_F(FuzzyCurveNodeTest, QualityFollowsTheXCoordinatesAndTheTopic)
{
    // Quality is the x qualities mixed by where t falls between the points, then capped by the
    // topic's quality. At t 5: (1 + 0.5) / 2 = 0.75, which becomes 0.6 under a topic quality of
    // 0.6. At t 2.5: 0.75 * 1 + 0.25 * 0.5 = 0.875, below the cap of 0.9. Beyond either end, that
    // end point's x quality holds.
    DFuzzyCurveNode* curve = Curve(logic, {{0, -1, 1}, {10, 1, 0.5}});
    struct Case {
        double t;
        double topicQuality;
        double quality;
    } cases[] = {{5, 1, 0.75}, {5, 0.6, 0.6}, {-1, 1, 1}, {11, 1, 0.5}, {2.5, 0.9, 0.875}};
    for (const Case& c : cases) {
        Answer(c.t, c.topicQuality);
        curve->Evaluate();
        EXPECT_DOUBLE_EQ(curve->GetDataQuality(), c.quality) << c.t;
    }
}

TEST_F(FuzzyCurveNodeTest, AnOverflowingCurveHasNoValue)
{
    // Interpolating between -1e308 and 1e308 overflows the double range, so the curve gives
    // ERROR_FLAG with quality 0. At t 0 no interpolation is needed, and the end point's y comes
    // back unchanged.
    DFuzzyCurveNode* curve = Curve(logic, {{0, -1e308}, {1, 1e308}});
    Answer(0.5);
    EXPECT_EQ(curve->Evaluate(), ERROR_FLAG);
    EXPECT_EQ(curve->GetDataQuality(), 0);
    Answer(0);
    EXPECT_EQ(curve->Evaluate(), -1e308) << "the end points stay";
}

TEST_F(FuzzyCurveNodeTest, ACoordinatePairAloneGivesItsY)
{
    struct Case {
        std::vector<std::pair<double, double>> children;  // value, quality
        double value;
        double quality;
    } cases[] = {
        {{}, 0, 1},
        {{{4, 0.3}}, 0, 0.3},
        {{{4, 0.3}, {0.7, 0.9}}, 0.7, 0.3},
        {{{4, 0.9}, {0.7, 0.2}}, 0.7, 0.2},
    };
    // A pair evaluates to its second child's value, or 0 with fewer than two children. Its quality
    // is the lowest of its children's, or 1 with none: 0.3 from {0.3, 0.9} and 0.2 from {0.9,
    // 0.2}.
    for (const Case& c : cases) {
        auto* pair = new DCoordinatePairNode(logic);
        for (const auto& [value, quality] : c.children)
            new TLeafNode(pair, value, quality);
        EXPECT_EQ(pair->Evaluate(), c.value);
        EXPECT_EQ(pair->GetDataQuality(), c.quality);
    }
    // A pair built with no parent still reports its fixed name and requires exactly two children,
    // x and y.
    DCoordinatePairNode pair(nullptr);
    EXPECT_EQ(pair.GetName(), QStringLiteral("xy"));
    EXPECT_EQ(pair.ChildLimit(), 2);
    EXPECT_EQ(pair.ChildMinimum(), 2);
    EXPECT_FALSE(pair.WantsBooleanChildren());
}

TEST_F(FuzzyCurveNodeTest, DependentsClimbTheCurvesOwnNetwork)
{
    // The curve belongs to host's network, so a notice from a point's leaf climbs to host and not
    // to t, while host counts t among its antecedents through the curve. A later answer to t marks
    // the curve dirty even after host was evaluated.
    DFuzzyCurveNode* curve = Curve(logic, {{0, -1}, {10, 1}});
    EXPECT_EQ(curve->ShapeCode(), KV_ShapeTypes::KV_FUZZY_CURVE);
    EXPECT_FALSE(curve->WantsBooleanChildren());
    DBossNodeList dependents(false);
    curve->GetChild(0)->CollectDependents(dependents);
    EXPECT_TRUE(dependents.Includes(host));
    EXPECT_FALSE(dependents.Includes(t));
    DBossNodeList antecedents(false);
    host->CollectAntecedents(antecedents);
    EXPECT_TRUE(antecedents.Includes(t));

    Answer(5);
    host->Evaluate();
    Answer(2.5);
    EXPECT_TRUE(curve->Dirty()) << "the topic's notice reaches the curve";
    EXPECT_DOUBLE_EQ(curve->Evaluate(), -0.5);
}

TEST_F(FuzzyCurveNodeTest, RecordIsDecodedAndReadBackThroughTheFactory)
{
    // The curve is built through the factory with logic as parent and t as the topic it reads,
    // then given two empty pairs and the flag, so every field of the record has a known value.
    auto* curve = static_cast<DFuzzyCurveNode*>(TCreateNode::CreateNode(kvFCURVE, logic, t));
    TCreateNode::CreateNode(kvCOORPAIR, curve);
    TCreateNode::CreateNode(kvCOORPAIR, curve);
    curve->SetZeroIfBogusBoss(true);
    TMemoryStream stream;
    curve->WriteBin(stream);
    // The node part with two point records as children, then the proxy part.
    const QString pair = QStringLiteral("i S i i d i i i ");
    EXPECT_EQ(DecodeRecord(stream.Data(), QStringLiteral("i S i i d i i ") + pair + pair + QStringLiteral("i S ? ? i i ? i *")),
              (QStringList{"2000", "0", "0", "1.0", "0", "2",                  //
                           "3002", "0", "0", "1.0", "0", "0", "0",             //
                           "3002", "0", "0", "1.0", "0", "0", "0", "0",        //
                           "1", "0", QString::number(t->GetID()), "1", "1", "0", "end"}));

    // Reading back takes the class id from the start of the record, as the knowledge-base reader
    // does, with gReading set around ReadBin. The copy sits under numbers and its pairs hold no
    // leaves, so it has no readable point and gives ERROR_FLAG.
    stream.Rewind();
    DSession::gReading = true;
    DNode* copy = TCreateNode::CreateNode(stream.ReadInt(), numbers);
    copy->ReadBin(stream);
    DSession::gReading = false;
    ASSERT_EQ(copy->ClassID(), kvFCURVE);
    EXPECT_EQ(static_cast<DFuzzyCurveNode*>(copy)->ItsBoss(), t);
    EXPECT_TRUE(static_cast<DFuzzyCurveNode*>(copy)->ZeroIfBogusBoss());
    ASSERT_EQ(copy->ChildrenCount(), 2);
    EXPECT_EQ(copy->GetChild(1)->ClassID(), kvCOORPAIR);
    EXPECT_EQ(copy->Evaluate(), ERROR_FLAG) << "no readable point, under a calculation";
}

}  // namespace

/*
 * Tests how a link's legend is built and used: the class count, breaks, labels and colours from
 * break strings, breaks from mean and spread, weighted statistics gathered from rows, and row
 * colours that fade with data dissatisfaction. Goals get a legend over the truth range -1 to 1,
 * and calculated variables get breaks from their statistics. LegendStatistics builds its own
 * session and knowledge base and runs under each user locale, so number formatting in labels is
 * checked per locale.
 */
#include "engine/core/DGoalNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Colors.h"
#include "engine/uKVEng_DbLink.h"
#include "foundation/ZorvMathUtils.h"
#include "tests/engine/EngineTest.h"
#include "tests/support/UserLocale.h"

namespace {

// Packs three channels into the colour word that the legend compares against.
quint32 rgb(int r, int g, int b)
{
    return TZorvColors::EncodeColor(quint8(r), quint8(g), quint8(b));
}

TEST_F(TKnowledgeBaseTest, AGoalLegendSplitsTheTruthRangeIntoElevenClasses)
{
    auto* goal = Add<DGoalNode>("goal");
    TDbLinkInfo& link = *goal->DbLink();
    ASSERT_EQ(link.nClasses(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(link.breaks[i], -0.9 + 0.2 * i, 1e-12);
    EXPECT_EQ(link.labels[0], "True");
    EXPECT_EQ(link.labels[5], "-");
    EXPECT_EQ(link.labels[10], "False");
    const std::pair<int, quint32> colours[] = {{0, rgb(255, 0, 0)},   {1, rgb(255, 42, 0)},  {3, rgb(255, 128, 0)},
                                               {5, rgb(255, 255, 0)}, {6, rgb(213, 255, 0)}, {8, rgb(127, 255, 0)},
                                               {10, rgb(0, 255, 0)}};
    for (const auto& [index, colour] : colours)
        EXPECT_EQ(link.colors[index], colour) << "class " << index;

    // This breaks string gives ten classes, with the first five stepping green 0, 51, 102, 153,
    // 255 while red stays full.
    link.SetRenBreaksStr("^^^^^^^^");
    ASSERT_EQ(link.nClasses(), 10);
    const int greens[] = {0, 51, 102, 153, 255};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(link.colors[i], rgb(255, greens[i], 0)) << "class " << i;
    EXPECT_EQ(link.colors[5], rgb(213, 255, 0));
    EXPECT_EQ(link.colors[9], rgb(0, 255, 0));
}

TEST_F(TKnowledgeBaseTest, SettingTheDefaultStoresNothingAndReadsTheDefault)
{
    auto* calc = Add<DCalcedVarNode>("calc");
    TDbLinkInfo& link = *calc->DbLink();
    // Setting the labels marks the legend dirty but leaves the link itself not dirty.
    link.SetRenLabelsStr("max^^^^^^^^^min");
    EXPECT_EQ(link.RenLabelsStr(), "max^^^^^^^^^min");
    EXPECT_TRUE(link.LegendDirty());
    link.SetRenColorsStr("$0000FF");
    EXPECT_EQ(link.RenColorsStr(), "$0000FF");
    link.nClasses();
    EXPECT_EQ(link.colors.front(), rgb(255, 0, 0)) << "one colour paints every class";
    EXPECT_FALSE(link.Dirty());
}

class LegendStatistics : public TUserLocaleTest {
protected:
    void SetUp() override
    {
        TUserLocaleTest::SetUp();
        DSession::Init();
        kb = new DKnowledgeBase();
        calc = new DCalcedVarNode(kb, "calc");
        kb->AddTopic(calc);
    }
    void TearDown() override
    {
        delete kb;
        DSession::Finish();
        TUserLocaleTest::TearDown();
    }
    DKnowledgeBase* kb = nullptr;
    DCalcedVarNode* calc = nullptr;
};

TEST_P(LegendStatistics, BreaksFollowMeanAndSpreadInRoundSteps)
{
    TDbLinkInfo& link = *calc->DbLink();
    link.mean = 50;
    link.stdDev = 12.3;
    link.min = 5;
    link.max = 95;
    link.SetRenBreaksStr(TDbLinkInfo::gDefCalcRenBreaksStr);
    ASSERT_EQ(link.nClasses(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(link.breaks[i], 20 + 7 * i);
    EXPECT_EQ(link.labels[0], "< 20");
    EXPECT_EQ(link.labels[1], "20 ... < 27");
    EXPECT_EQ(link.labels[10], ">= 83");
}

TEST_P(LegendStatistics, RowsFeedWeightedStatistics)
{
    TDbLinkInfo& link = *calc->DbLink();
    link.InitStatsData(4);
    // Each row entry holds value, dissatisfaction and quality. Row 2's value is ERROR_FLAG, and
    // index 7 is past the four rows.
    link.ShapeInfos = {{1.5, 0, 1, 0}, {1.5, 0.2, 0.5, 0}, {ERROR_FLAG, 0, 1, 0}, {9, 0.9, 1, 0}};
    link.AddStatsData(0, 1, 0.5);
    link.AddStatsData(1, 1, 0.5);
    link.AddStatsData(0, 0, 0.5);
    link.AddStatsData(2, 1, 0.5);
    link.AddStatsData(3, 1, 0.5);
    link.AddStatsData(7, 1, 0.5);
    link.CalcStats();
    // The expected figures match rows 0 and 1 alone, each with weight 1: mean 1.5, spread 0,
    // ddMean (0 + 0.2) / 2 = 0.1 and dqMean (1 + 0.5) / 2 = 0.75.
    EXPECT_DOUBLE_EQ(link.weightSum, 2);
    EXPECT_DOUBLE_EQ(link.mean, 1.5);
    EXPECT_DOUBLE_EQ(link.stdDev, 0);
    EXPECT_DOUBLE_EQ(link.ddMean, 0.1);
    EXPECT_DOUBLE_EQ(link.dqMean, 0.75);
    link.SetRenBreaksStr(TDbLinkInfo::gDefCalcRenBreaksStr);
    link.nClasses();
    // With zero spread the first label is the mean and the next label is empty.
    EXPECT_EQ(link.labels[0], TZorvMathUtils::FloatToStr(1.5));
    EXPECT_EQ(link.labels[1], "");
}

INSTANTIATE_USER_LOCALES(LegendStatistics);

TEST_F(TKnowledgeBaseTest, RowColoursFadeByDataDissatisfaction)
{
    auto* goal = Add<DGoalNode>("goal");
    TDbLinkInfo& link = *goal->DbLink();
    EXPECT_EQ(link.MapColor(0), KvColors::White()) << "no rows";
    link.InitStatsData(3);
    link.ShapeInfos = {{-1, 1, 1, 0}, {-1, 0, 1, 0}, {-1, 0.5, 1, 0}};
    EXPECT_EQ(link.MapColor(0), KvColors::White());
    // A row with value -1 is red at dissatisfaction 0 and fades toward white as dissatisfaction
    // rises: 0.5 gives 255, 128, 128 and 1 gives white.
    EXPECT_EQ(link.MapColor(1), rgb(255, 0, 0));
    EXPECT_EQ(link.MapColor(2), rgb(255, 128, 128));
    EXPECT_EQ(link.MapColorDD(2), rgb(128, 128, 128));
    EXPECT_EQ(link.MapColor(3), KvColors::White()) << "a row that is not there";
}

}  // namespace

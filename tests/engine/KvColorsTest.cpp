/*
 * Checks how KvColors maps a truth value and a data dissatisfaction to a packed colour. It also
 * checks the class legend built from the session's colours and breaks, and that the progress hook
 * runs only once it is set.
 */
#include "engine/uKVEng_Callbacks.h"
#include "engine/uKVEng_Colors.h"
#include "tests/engine/EngineTest.h"

#include <cmath>

namespace {

class KvColorsTest : public TEngineTest {};

// Expected colours are packed by the same encoder, so the tests do not depend on the byte layout.
quint32 rgb(int r, int g, int b) { return KvColors::EncodeColor(r, g, b); }

// The ramp runs red at -1, yellow at 0 and green at 1, so -0.5 has green 127.5, rounded to 128.
// Fading red by 0.5 moves green and blue halfway to 255. TruenessToColor at 0.5 lies halfway from
// black to (0, 200, 0), and at -2 it takes the first colour.
TEST_F(KvColorsTest, ColoursOfTruthValues)
{
    struct Case {
        const char* what;
        quint32 actual;
        quint32 expected;
    } cases[] = {
        {"ramp -1", KvColors::StopLightRamp(-1, 0), rgb(255, 0, 0)},
        {"ramp 0", KvColors::StopLightRamp(0, 0), rgb(255, 255, 0)},
        {"ramp 1", KvColors::StopLightRamp(1, 0), rgb(0, 255, 0)},
        {"ramp -0.5", KvColors::StopLightRamp(-0.5, 0), rgb(255, 128, 0)},
        {"ramp missing", KvColors::StopLightRamp(ERROR_FLAG, 0), rgb(0, 255, 0)},
        {"ramp dd 1", KvColors::StopLightRamp(0.3, 1), rgb(255, 255, 255)},
        {"fade half", KvColors::DataDissatisfactionAdjustedColor(255, 0, 0, 0.5), rgb(255, 128, 128)},
        {"fade NaN", KvColors::DataDissatisfactionAdjustedColor(255, 0, 0, std::nan("")), rgb(255, 255, 255)},
        {"classes 0.5", KvColors::StopLightClasses(0.5, 0), rgb(255, 255, 0)},
        {"classes -0.5", KvColors::StopLightClasses(-0.5, 0), rgb(255, 255, 0)},
        {"classes 0.51", KvColors::StopLightClasses(0.51, 0), rgb(0, 255, 0)},
        {"classes -0.51", KvColors::StopLightClasses(-0.51, 0), rgb(255, 0, 0)},
        {"legacy 0", KvColors::Legacy(0), rgb(0, 0, 0)},
        {"legacy 0.5", KvColors::Legacy(0.5), rgb(0, 128, 0)},
        {"legacy -2", KvColors::Legacy(-2), rgb(255, 0, 0)},
        {"number", KvColors::NonBoolean(0), rgb(192, 192, 255)},
        {"no number", KvColors::NonBoolean(ERROR_FLAG), rgb(255, 128, 0)},
        {"true-ness 0.5", KvColors::TruenessToColor(0.5, rgb(255, 0, 0), rgb(0, 0, 0), rgb(0, 200, 0)),
         rgb(0, 100, 0)},
        {"true-ness -2", KvColors::TruenessToColor(-2, rgb(255, 0, 0), rgb(0, 0, 0), rgb(0, 200, 0)),
         rgb(255, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(KvColorsTest, LegendClassesFollowTheBreaks)
{
    const ZorvColorArray& colors = DSession::gClassColors;
    const ZorvDoubleArray& breaks = DSession::gClassBreaks;
    // Each pair pins which side of a boundary a value falls on: -0.6 stays in class 1 while -0.61
    // drops to class 0, and 0.6 reaches class 4 while 0.59 stays in class 3.
    EXPECT_EQ(KvColors::Legend(-0.6, 0, colors, breaks), colors[1]);
    EXPECT_EQ(KvColors::Legend(-0.61, 0, colors, breaks), colors[0]);
    EXPECT_EQ(KvColors::Legend(0.6, 0, colors, breaks), colors[4]);
    EXPECT_EQ(KvColors::Legend(0.59, 0, colors, breaks), colors[3]);
    EXPECT_EQ(KvColors::Legend(ERROR_FLAG, 0.5, colors, breaks), KvColors::White());
    // With no colours, the legend falls back to the plain ramp.
    EXPECT_EQ(KvColors::Legend(0.5, 0, {}, breaks), KvColors::StopLightRamp(0.5, 0));
    EXPECT_EQ(KvColors::Legend(5, 0, colors, {0, 1, 2, 3, 4, 5, 6}), colors[4]) << "too many breaks";
}

TEST_F(KvColorsTest, HooksAreCalledOnlyWhenInstalled)
{
    TKV_Callbacks::Busy();
    TKV_Callbacks::UpdateStatus(0.5);
    double seen = -1;
    TKV_Callbacks::gProgressCallback = [&seen](double r) { seen = r; };
    TKV_Callbacks::UpdateStatus(0.25);
    // The lambda holds seen by reference, so it is removed before seen goes out of scope.
    TKV_Callbacks::gProgressCallback = nullptr;
    EXPECT_EQ(seen, 0.25);
}

}  // namespace

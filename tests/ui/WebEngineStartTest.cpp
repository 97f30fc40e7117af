// The Chromium switches the program gives WebEngine go last in whatever
// WebEngine reads, the user's environment variable or the arguments after
// "--webEngineArgs", and leave the user's own switches in force, all but
// --use-angle, which this engine cannot take. That they take effect is shown
// by the hostile content's window tests, and that the program starts with
// --use-angle given by the desktop tests.

#include "app/ui/uWebEngineStart.h"

#include <gtest/gtest.h>

namespace {

constexpr char cWebRtcSwitch[] = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
constexpr char cBlinkSwitch[] = "--disable-blink-features=WebTransport,SharedWorker";
const QByteArray cSwitches = QByteArray(cWebRtcSwitch) + ' ' + cBlinkSwitch;

TEST(WebEngineStartTest, TheUsersFlagsStayAndTheProgramsSwitchesComeLast)
{
    const struct {
        QByteArray flags;
        QByteArray expected;
    } cases[] = {
        {"", cSwitches},
        {"  ", cSwitches},
        {"--no-sandbox --disable-gpu", "--no-sandbox --disable-gpu " + cSwitches},
        {"--force-webrtc-ip-handling-policy=default ", "--force-webrtc-ip-handling-policy=default " + cSwitches},
        {"--disable-blink-features=Serial", "--disable-blink-features=Serial " + cSwitches},
        {"--no-sandbox --use-gl=angle --use-angle=swiftshader", "--no-sandbox --use-gl=angle " + cSwitches},
        {"--use-angle  --disable-gpu\t--use-angle=gl", "--disable-gpu " + cSwitches},
        {"--use-angled=1", "--use-angled=1 " + cSwitches},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWebEngineStart::FlagsWithSwitches(c.flags), c.expected) << c.flags.constData();
}

TEST(WebEngineStartTest, TheProgramsSwitchesJoinTheArgumentsWebEngineTakes)
{
    const struct {
        QList<QByteArray> arguments;
        QList<QByteArray> expected;
    } cases[] = {
        {{"quenlar"}, {"quenlar", "--webEngineArgs", cWebRtcSwitch, cBlinkSwitch}},
        {{"quenlar", "-platform", "xcb"}, {"quenlar", "-platform", "xcb", "--webEngineArgs", cWebRtcSwitch, cBlinkSwitch}},
        {{"quenlar", "--webEngineArgs", "--no-sandbox", "--force-webrtc-ip-handling-policy=default"},
         {"quenlar", "--webEngineArgs", "--no-sandbox", "--force-webrtc-ip-handling-policy=default", cWebRtcSwitch, cBlinkSwitch}},
        {{"quenlar", "--use-angle=gl", "--webEngineArgs", "--use-angle=swiftshader", "--no-sandbox"},
         {"quenlar", "--use-angle=gl", "--webEngineArgs", "--no-sandbox", cWebRtcSwitch, cBlinkSwitch}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWebEngineStart::ArgumentsWithSwitches(c.arguments), c.expected) << c.arguments.join(' ').constData();
}

}  // namespace

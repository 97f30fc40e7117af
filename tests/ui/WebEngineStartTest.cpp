// The Chromium switches the program gives WebEngine go last in whatever
// WebEngine reads, the user's environment variable or the arguments after
// "--webEngineArgs", and leave the user's own switches in force. That they
// take effect is shown by the hostile content's window tests.

#include "app/ui/uWebEngineStart.h"

#include <gtest/gtest.h>

namespace {

constexpr char cSwitch[] = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";

TEST(WebEngineStartTest, TheUsersFlagsStayAndTheProgramsSwitchComesLast)
{
    const struct {
        QByteArray flags;
        QByteArray expected;
    } cases[] = {
        {"", cSwitch},
        {"  ", cSwitch},
        {"--no-sandbox --disable-gpu", QByteArray("--no-sandbox --disable-gpu ") + cSwitch},
        {"--force-webrtc-ip-handling-policy=default ", QByteArray("--force-webrtc-ip-handling-policy=default ") + cSwitch},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWebEngineStart::FlagsWithSwitches(c.flags), c.expected) << c.flags.constData();
}

TEST(WebEngineStartTest, TheProgramsSwitchJoinsTheArgumentsWebEngineTakes)
{
    const struct {
        QList<QByteArray> arguments;
        QList<QByteArray> expected;
    } cases[] = {
        {{"quenlar"}, {"quenlar", "--webEngineArgs", cSwitch}},
        {{"quenlar", "-platform", "xcb"}, {"quenlar", "-platform", "xcb", "--webEngineArgs", cSwitch}},
        {{"quenlar", "--webEngineArgs", "--no-sandbox", "--force-webrtc-ip-handling-policy=default"},
         {"quenlar", "--webEngineArgs", "--no-sandbox", "--force-webrtc-ip-handling-policy=default", cSwitch}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWebEngineStart::ArgumentsWithSwitches(c.arguments), c.expected) << c.arguments.join(' ').constData();
}

}  // namespace

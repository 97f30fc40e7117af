// The program itself, started as a user starts it on a desktop (Xvfb with a
// window manager), where its renderers could end it before the user sees
// anything: with the user's own engine switches for software GL, and with
// the home folder on a full disk, full at the start or filling while the
// program runs. It starts, shows its pages and the box about the user
// database, and ends as a close by the user ends it: status 0.

#include "tests/support/SmallDisk.h"
#include "tests/support/XDesktop.h"
#include "tests/window/DesktopProgram.h"
#include "tests/window/DesktopScreen.h"
#include "tests/window/HostileContent.h"
#include "tests/window/ProgramProcess.h"

#include <QDir>
#include <QFile>
#include <unistd.h>
#include <utility>

namespace {

// The home page of the test's content: one colour the whole window wide,
// all of it a link that opens the first question of a check.
constexpr QRgb cHomeColor = 0x1f8a4c;
constexpr char cHomePage[] = "<body style=\"margin: 0; background: #1f8a4c\"><a id=\"RunAnalysis('analysis.energy')\""
                             " style=\"position: fixed; inset: 0\">Energy check</a></body>";

class TDesktopStartTest : public TDesktopProgramTest {
protected:
    QString ProgramOnOwnContent()
    {
        return TDesktopProgramTest::ProgramOnOwnContent(AppSettingSql(QStringLiteral("page.home"), QString::fromLatin1(cHomePage)));
    }

    // Waits until the home page fills at least a third of the screen, or
    // until it has gone from it; whether it did.
    static bool HomePageShown(const TXDesktop& aDesktop, const TProgram& aProgram, bool aShown = true)
    {
        return ColorShown(aDesktop, aProgram, cHomeColor, 0.33, aShown);
    }
};

// The engine of this program cannot take --use-angle: its GPU thread ended
// the program with a segmentation fault at the start.
TEST_F(TDesktopStartTest, WithTheUsersSwitchesForSoftwareGlTheProgramShowsItsHomePage)
{
    if (!XDesktopAvailable())
        GTEST_SKIP() << "no Xvfb or openbox";
    const TXDesktop desktop(QSize(1024, 768));
    TTempDir runtime;
    QProcessEnvironment environment = desktop.Environment(ProgramEnvironment(runtime.Path()));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--no-sandbox --use-gl=angle --use-angle=swiftshader"));
    TProgram program(environment, nullptr, ProgramOnOwnContent());
    EXPECT_TRUE(HomePageShown(desktop, program)) << "the program runs and shows its home page";
    EXPECT_EQ(CloseAsAUser(desktop, program), 0);
}

// The home folder, the user's cache folder with it, lies on a small disk
// that is full at the start, or has room at the start and fills once the
// home page shows. The renderer of the window maps its shader cache there,
// where a page the disk cannot back ended the program with SIGBUS as the
// first box about the user database painted.
TEST_F(TDesktopStartTest, AHomeOnAFullDiskShowsTheBoxAboutTheUserDatabaseAndEndsNormally)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount the small file system this test fills";
    if (!XDesktopAvailable())
        GTEST_SKIP() << "no Xvfb or openbox";
    const QString program = ProgramOnOwnContent();
    const struct {
        const char* what;
        int kib;
        bool fullAtStart;
    } cases[] = {
        {"full at the start", 1024, true},
        {"filling while the program runs", 80 * 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir base;
        const QString home = base.File(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
        TSmallDisk disk(home, c.kib);
        if (!disk.Mounted())
            GTEST_SKIP() << "this machine does not let root mount a small file system";
        const TXDesktop desktop(QSize(1024, 768));
        TTempDir runtime;
        QProcessEnvironment environment = desktop.Environment(ProgramEnvironment(runtime.Path()));
        // The engine draws with the graphics processor too, as on a user's desktop.
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", ""}, {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_CACHE_HOME", "/.cache"}};
        for (const auto& [variable, folder] : folders) {
            ASSERT_TRUE(QDir().mkpath(home + QLatin1String(folder)));
            environment.insert(QLatin1String(variable), home + QLatin1String(folder));
        }
        if (c.fullAtStart)
            disk.Fill();

        TProgram started(environment, nullptr, program);
        ASSERT_TRUE(HomePageShown(desktop, started)) << "the program runs and shows its home page";
        if (c.fullAtStart) {
            EXPECT_TRUE(WaitUntil([&] { return ClientWindows(desktop).size() == 2 || !started.Running(); }))
                << "the box about the user database shows";
        } else {
            disk.Fill();
            // A click on the home page opens the first question, a page of its own.
            ClickAt(desktop, MiddleOfColor(GrabScreen(desktop.Display()), cHomeColor));
            EXPECT_TRUE(HomePageShown(desktop, started, false)) << "the question shows";
        }
        EXPECT_TRUE(started.Running());
        EXPECT_EQ(CloseAsAUser(desktop, started), 0);
    }
}

}  // namespace

// The window on the screen it opens on. The program itself starts, as a user
// starts it, on screens of several sizes and display scales: at its first
// start, whose designed size is larger than those screens, and after a
// window larger than the screen was closed, in each language. It does so on
// the screens of the offscreen platform, which frames a window at once, and
// on a real X desktop, whose window manager reports the frame only after the
// window is mapped. The size it opens at is the size it keeps for the next
// start.

#include "tests/support/QtPrinters.h"
#include "tests/support/XDesktop.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/WindowTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtMath>
#include <optional>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

// A frame is at least a pixel wide on each side, and not this many pixels.
constexpr int cWidestFrame = 8;

struct TScreen {
    const char* what;
    // In device pixels.
    QSize size;
    double scale;

    // The size the program sees, in device-independent pixels.
    QSize Logical() const { return {qFloor(size.width() / scale), qFloor(size.height() / scale)}; }
};

const TScreen cSmallScreen{"a small screen", {1024, 768}, 1};
const TScreen cTwiceTheScale{"twice the scale", {1400, 900}, 2};
const TScreen cOneAndAHalfTheScale{"one and a half times the scale", {1400, 900}, 1.5};
const TScreen cSmallestScreen{"the smallest screen", {800, 600}, 1};
const TScreen cSmallScreenAtOneAndAHalf{"a small screen at one and a half times the scale", {1024, 768}, 1.5};
const TScreen cSmallScreenAtTwice{"a small screen at twice the scale", {1024, 768}, 2};

// A start of the program on a real desktop: its screen (the first of two
// monitors side by side, where a second is given), in the language chosen
// before, at its first start or after a window larger than any of the
// screens was closed, with panels that reserve the edges of the screen.
struct TDesktopStart {
    TScreen screen;
    QSize secondMonitor;
    const char* language;
    bool afterLargeWindow;
    QMargins panels = {};
};

// What the window manager shows of a window, in device pixels.
struct TManagedWindow {
    QString id;
    QRect client;
    QRect frame;
};

// The one window the window manager manages besides the panels, once it
// has framed it.
std::optional<TManagedWindow> ManagedWindow(const TXDesktop& aDesktop)
{
    QList<qint64> windows =
        XPropertyNumbers(aDesktop.Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}));
    windows.removeIf([&aDesktop](qint64 aWindow) {
        return aDesktop
            .Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(aWindow), QStringLiteral("_NET_WM_WINDOW_TYPE")})
            .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DOCK"));
    });
    if (windows.size() != 1)
        return std::nullopt;
    const QString id = QString::number(windows.first());
    const QList<qint64> frame =
        XPropertyNumbers(aDesktop.Run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}));
    const QString info = aDesktop.Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto field = [&info](const char* aName) {
        const QRegularExpression line(QLatin1String(aName) + QStringLiteral(":\\s*(-?\\d+)"));
        const QRegularExpressionMatch match = line.match(info);
        return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
    };
    const auto x = field("Absolute upper-left X"), y = field("Absolute upper-left Y"), width = field("Width"),
               height = field("Height");
    if (frame.size() != 4 || !x || !y || !width || !height)
        return std::nullopt;
    const QRect client(*x, *y, *width, *height);
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    return TManagedWindow{id, client, client.adjusted(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]))};
}

// The smallest size a window tells the window manager, in device pixels.
std::optional<QSize> SmallestSize(const TXDesktop& aDesktop, const QString& anId)
{
    static const QRegularExpression line(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const QRegularExpressionMatch match =
        line.match(aDesktop.Run(QStringLiteral("xprop"), {QStringLiteral("-id"), anId, QStringLiteral("WM_NORMAL_HINTS")}));
    return match.hasMatch() ? std::optional<QSize>(QSize(match.captured(1).toInt(), match.captured(2).toInt())) : std::nullopt;
}

class TWindowFitTest : public TMainWindowTest {
protected:
    // The program under the name of this one, which names the user's
    // folders: the window in this process and the program meet on one
    // user database.
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        fProgram = fBin.File(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        const std::pair<QString, QString> links[] = {{QStringLiteral(QUENLAR_PROGRAM), fProgram},
                                                     {QStringLiteral(QUENLAR_DEMO_CONTENT), fBin.File(QStringLiteral("kvapp.dat"))}};
        for (const auto& [from, to] : links) {
            const bool linked = ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
            ASSERT_TRUE(linked || QFile::copy(from, to)) << to.toStdString();
        }
    }

    // The size the window was saved at last; none before the program wrote one.
    std::optional<QSize> SavedSize() const
    {
        if (!QFile::exists(DKalvorinApp::UserDbFileName()))
            return std::nullopt;
        try {
            const QStringList size = UserDb(QStringLiteral("SELECT (SELECT setting FROM settings WHERE id = 'main_width') || "
                                                           "' ' || (SELECT setting FROM settings WHERE id = 'main_height');"))
                                         .split(u' ');
            if (size.size() == 2)
                return QSize(size[0].toInt(), size[1].toInt());
        } catch (const std::exception&) {
            // The program is still making the file.
        }
        return std::nullopt;
    }

    // Chooses a language, sizes the window larger than any of the screens
    // and closes it.
    void CloseLargeWindow(const char* aCode)
    {
        TformMain& window = Start();
        const QString code = QString::fromLatin1(aCode);
        if (window.App().LangCode() != code) {
            ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('%1')").arg(code));
            ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == code; }));
        }
        window.resize(2400, 1500);
        Quit();
        ASSERT_EQ(SavedSize(), QSize(2400, 1500));
    }

    // Starts the program on aScreen and waits until the size it saved lies
    // within the screen, frame and all; ends it then.
    void ExpectOpensWithin(const TScreen& aScreen)
    {
        SCOPED_TRACE(aScreen.what);
        TTempDir run;
        QFile screens(run.File(QStringLiteral("screens.json")));
        ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
        screens.write(QStringLiteral(R"({"screens": [{"name": "screen", "width": %1, "height": %2}]})")
                          .arg(aScreen.size.width())
                          .arg(aScreen.size.height())
                          .toUtf8());
        screens.close();
        QProcessEnvironment environment = ProgramEnvironment(run.Path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens.fileName());
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(aScreen.scale));
        TProgram program(environment, nullptr, fProgram);

        const QSize screen = aScreen.Logical();
        const auto within = [&screen](const QSize& aSize) {
            return aSize.width() + 2 <= screen.width() && aSize.height() + 2 <= screen.height();
        };
        std::optional<QSize> saved;
        WaitUntil([&] {
            saved = SavedSize();
            return (saved && within(*saved)) || !program.Running();
        });
        EXPECT_TRUE(program.Running()) << "the program runs";
        program.Crash();
        ASSERT_TRUE(saved && within(*saved)) << "opened at " << ::testing::PrintToString(saved.value_or(QSize()))
                                             << " on a screen of " << ::testing::PrintToString(screen);
        EXPECT_GE(saved->width(), screen.width() - 2 * cWidestFrame) << "it takes the room there is";
        EXPECT_GE(saved->height(), screen.height() - 2 * cWidestFrame) << "it takes the room there is";
    }

    // The user database as aStart finds it: the language chosen, and the
    // size of a large window closed or no size saved at all.
    void PrepareStart(const TDesktopStart& aStart)
    {
        ASSERT_TRUE(QDir(QFileInfo(DKalvorinApp::UserDbFileName()).absolutePath()).removeRecursively());
        // A first start speaks the content's default language, English.
        if (!aStart.afterLargeWindow && qstrcmp(aStart.language, "en") == 0)
            return;
        CloseLargeWindow(aStart.language);
        if (!aStart.afterLargeWindow) {
            UserDb(QStringLiteral("DELETE FROM settings WHERE id IN ('main_width', 'main_height');"));
            ASSERT_EQ(SavedSize(), std::nullopt);
        }
    }

    // Starts the program on a desktop of aStart's screen and expects its
    // window there; where a second monitor stands beside the screen, the
    // window is moved onto it, and expected there.
    void ExpectFrameWithinWorkArea(const TDesktopStart& aStart)
    {
        SCOPED_TRACE(std::string(aStart.screen.what) + (aStart.secondMonitor.isEmpty() ? "" : " and a second monitor") +
                     ", " + aStart.language + (aStart.afterLargeWindow ? ", after a large window" : ", at its first start") +
                     (aStart.panels.isNull() ? "" : ", panels at " + ::testing::PrintToString(aStart.panels)));
        ASSERT_NO_FATAL_FAILURE(PrepareStart(aStart));
        TTempDir run;
        const QRect first(QPoint(0, 0), aStart.screen.size);
        const QRect second(first.topRight() + QPoint(1, 0), aStart.secondMonitor);
        TXDesktop desktop(second.isEmpty() ? first.size() : first.united(second).size());
        if (!second.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(SetMonitors(desktop, first, second));
        }
        if (!aStart.panels.isNull())
            desktop.ReserveEdges(aStart.panels);
        QProcessEnvironment environment = desktop.Environment(ProgramEnvironment(run.Path()));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(aStart.screen.scale));
        TProgram program(environment, nullptr, fProgram);

        const std::optional<TManagedWindow> shown = ExpectShownWithin(desktop, program, first, aStart.screen.scale);
        if (shown && !second.isEmpty()) {
            SCOPED_TRACE("moved onto the second monitor");
            desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), shown->id, QString::number(second.left()),
                                                    QString::number(second.top())});
            ExpectShownWithin(desktop, program, second, aStart.screen.scale);
        }
        EXPECT_TRUE(program.Running()) << "the program runs";
    }

    // Two monitors side by side on the desktop's one screen, the first of
    // them the primary one, as RandR tells them to programs.
    static void SetMonitors(const TXDesktop& aDesktop, const QRect& aFirst, const QRect& aSecond)
    {
        // About 96 dots per inch: NAME WIDTH/MM x HEIGHT/MM + X + Y OUTPUT.
        const auto monitor = [](const QRect& aRect) {
            return QStringLiteral("%1/%2x%3/%4+%5+%6")
                .arg(aRect.width())
                .arg(aRect.width() / 4)
                .arg(aRect.height())
                .arg(aRect.height() / 4)
                .arg(aRect.left())
                .arg(aRect.top());
        };
        for (const auto& [name, rect, output] : {std::tuple{"first", aFirst, "screen"}, std::tuple{"second", aSecond, "none"}})
            aDesktop.Run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QString::fromLatin1(name), monitor(rect),
                                                    QString::fromLatin1(output)});
        ASSERT_EQ(aDesktop.Run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")}).count(u'\n'), 3)
            << "two monitors";
    }

    // Waits until the window manager shows the program's window, frame and
    // all, within the work area on the monitor anArea, at the size the
    // program saved (device pixels at aScale times the program's); that
    // window.
    std::optional<TManagedWindow> ExpectShownWithin(const TXDesktop& aDesktop, const TProgram& aProgram, const QRect& anArea,
                                                    double aScale) const
    {
        const auto savedAsShown = [aScale](const QSize& aSaved, const QSize& aShown) {
            const QSize saved = aSaved * aScale;
            return qAbs(saved.width() - aShown.width()) <= 1 && qAbs(saved.height() - aShown.height()) <= 1;
        };
        QRect area;
        std::optional<QSize> saved;
        std::optional<TManagedWindow> shown;
        WaitUntil([&] {
            area = aDesktop.WorkArea() & anArea;
            saved = SavedSize();
            shown = ManagedWindow(aDesktop);
            return (saved && shown && area.contains(shown->frame) && savedAsShown(*saved, shown->client.size())) ||
                   !aProgram.Running();
        });
        if (!saved || !shown) {
            ADD_FAILURE() << "no window shown, or no size saved";
            return std::nullopt;
        }
        EXPECT_TRUE(area.contains(shown->frame))
            << "a frame of " << ::testing::PrintToString(shown->frame) << " in a work area of " << ::testing::PrintToString(area);
        EXPECT_TRUE(savedAsShown(*saved, shown->client.size()))
            << "saved " << ::testing::PrintToString(*saved) << ", shown " << ::testing::PrintToString(shown->client);
        EXPECT_GE(shown->frame.width(), area.width() - cWidestFrame) << "it takes the room there is";
        EXPECT_GE(shown->frame.height(), area.height() - cWidestFrame) << "it takes the room there is";
        return shown;
    }

    TTempDir fBin;
    QString fProgram;
};

TEST_F(TWindowFitTest, AtItsFirstStartTheWindowOpensWithinTheScreen)
{
    for (const TScreen& screen : {cTwiceTheScale, cOneAndAHalfTheScale}) {
        ASSERT_TRUE(QDir(QFileInfo(DKalvorinApp::UserDbFileName()).absolutePath()).removeRecursively());
        ExpectOpensWithin(screen);
    }
}

// Twice the scale of a screen of 1400 by 900 leaves the smallest room of
// all: the window's contents, in every language, shrink into it.
TEST_F(TWindowFitTest, AfterALargeWindowWasClosedTheNextStartOpensWithinTheScreen)
{
    CloseLargeWindow("en");
    ExpectOpensWithin(cSmallScreen);
    for (const char* code : {"en", "de", "he"}) {
        SCOPED_TRACE(code);
        CloseLargeWindow(code);
        ExpectOpensWithin(cTwiceTheScale);
    }
}

// A window manager frames the window after it is mapped: the frame's title
// bar must not push the bottom of the window off the screen, nor may the
// window's smallest size (twice as large at twice the scale) be wider than
// the screen.
TEST_F(TWindowFitTest, UnderAWindowManagerTheWholeFrameLiesWithinTheWorkArea)
{
    if (!XDesktopAvailable())
        GTEST_SKIP() << "no Xvfb and openbox";
    const TDesktopStart starts[] = {
        {cSmallestScreen, {}, "en", false},
        {cSmallScreen, {800, 600}, "de", true},
        {cSmallScreenAtOneAndAHalf, {}, "de", false},
        {cSmallScreenAtTwice, {}, "he", true},
    };
    for (const TDesktopStart& start : starts)
        ExpectFrameWithinWorkArea(start);
}

// Panels at any of the screen's edges leave a work area that does not start
// at the screen's corner: the window, its title bar included, lies whole
// within it, at its first start and after a window larger than the screen.
TEST_F(TWindowFitTest, UnderAWindowManagerTheWholeFrameLiesBesidePanelsAtAnyEdges)
{
    if (!XDesktopAvailable())
        GTEST_SKIP() << "no Xvfb and openbox";
    // Every choice of edges, each reserved by its own panel.
    for (int edges = 1; edges < 16; ++edges) {
        const QMargins panels(edges & 1 ? 30 : 0, edges & 2 ? 30 : 0, edges & 4 ? 20 : 0, edges & 8 ? 40 : 0);
        ExpectFrameWithinWorkArea({cSmallScreen, {}, "en", edges % 2 == 0, panels});
    }
}

// The window's smallest size yields to a monitor too small for its
// contents; on a larger monitor it is the contents' own again.
TEST_F(TWindowFitTest, ASmallestSizeLoweredForASmallMonitorIsRaisedOnALargerOne)
{
    if (!XDesktopAvailable())
        GTEST_SKIP() << "no Xvfb and openbox";
    const TScreen& screen = cSmallScreenAtTwice;
    const QRect small(QPoint(0, 0), screen.size);
    const QRect large(small.topRight() + QPoint(1, 0), QSize(2560, 1600));
    const TXDesktop desktop(small.united(large).size());
    ASSERT_NO_FATAL_FAILURE(SetMonitors(desktop, small, large));
    TTempDir run;
    QProcessEnvironment environment = desktop.Environment(ProgramEnvironment(run.Path()));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(screen.scale));
    TProgram program(environment, nullptr, fProgram);
    const std::optional<TManagedWindow> shown = ExpectShownWithin(desktop, program, small, screen.scale);
    ASSERT_TRUE(shown);
    const QRect smallArea = desktop.WorkArea() & small;
    const std::optional<QSize> lowered = SmallestSize(desktop, shown->id);
    ASSERT_TRUE(lowered);
    ASSERT_TRUE(lowered->width() < smallArea.width() && lowered->height() < smallArea.height())
        << ::testing::PrintToString(*lowered) << " on a monitor of " << ::testing::PrintToString(smallArea);

    desktop.Run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), shown->id, QString::number(large.left()), QString::number(large.top())});
    std::optional<QSize> raised;
    WaitUntil([&] {
        raised = SmallestSize(desktop, shown->id);
        return (raised && (raised->width() > smallArea.width() || raised->height() > smallArea.height())) ||
               !program.Running();
    });
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->width() > smallArea.width() || raised->height() > smallArea.height())
        << "the smallest size on the larger monitor is " << ::testing::PrintToString(*raised) << ", as on one of "
        << ::testing::PrintToString(smallArea);
    EXPECT_TRUE(raised->width() >= lowered->width() && raised->height() >= lowered->height());
    EXPECT_TRUE(program.Running()) << "the program runs";
}

}  // namespace

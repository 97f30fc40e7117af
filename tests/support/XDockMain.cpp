// quenlar_test_dock LEFT RIGHT TOP BOTTOM: a desktop's panels for the tests.
// For each edge given a width above 0 it shows a dock window along that edge
// of the screen that reserves that many pixels of it
// (_NET_WM_STRUT_PARTIAL), as a panel or a task bar does; a window manager
// leaves the rest of the screen as the work area. It runs until it is ended
// or its X server goes.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum TEdge { cLeft, cRight, cTop, cBottom };

void ShowDock(Display* aDisplay, TEdge anEdge, long aWidth)
{
    const int screen = DefaultScreen(aDisplay);
    const long screenWidth = DisplayWidth(aDisplay, screen);
    const long screenHeight = DisplayHeight(aDisplay, screen);
    // Where the dock lies: x, y, width, height.
    const std::array<long, 4> places[] = {{0, 0, aWidth, screenHeight},
                                          {screenWidth - aWidth, 0, aWidth, screenHeight},
                                          {0, 0, screenWidth, aWidth},
                                          {0, screenHeight - aWidth, screenWidth, aWidth}};
    const std::array<long, 4>& place = places[anEdge];
    const Window dock = XCreateSimpleWindow(aDisplay, RootWindow(aDisplay, screen), int(place[0]), int(place[1]),
                                            unsigned(place[2]), unsigned(place[3]), 0, 0, 0x808080);

    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = int(place[0]);
    hints.y = int(place[1]);
    hints.width = int(place[2]);
    hints.height = int(place[3]);
    XSetWMNormalHints(aDisplay, dock, &hints);
    Atom dockType = XInternAtom(aDisplay, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(aDisplay, dock, XInternAtom(aDisplay, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dockType), 1);
    // left, right, top, bottom, then the start and end of each along its edge.
    std::array<long, 12> strut{};
    strut[anEdge] = aWidth;
    const long along = anEdge == cLeft || anEdge == cRight ? screenHeight : screenWidth;
    strut[4 + 2 * anEdge] = 0;
    strut[5 + 2 * anEdge] = along - 1;
    XChangeProperty(aDisplay, dock, XInternAtom(aDisplay, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(strut.data()), int(strut.size()));
    XMapWindow(aDisplay, dock);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: quenlar_test_dock LEFT RIGHT TOP BOTTOM\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("quenlar_test_dock: no display\n", stderr);
        return 1;
    }
    for (int edge = cLeft; edge <= cBottom; ++edge) {
        const long width = std::strtol(argv[1 + edge], nullptr, 10);
        if (width > 0)
            ShowDock(display, TEdge(edge), width);
    }
    XFlush(display);
    // Xlib ends the program when the server goes.
    for (XEvent event;;)
        XNextEvent(display, &event);
}

/*
 * Reads the whole screen of an X display into an image, measures it by exact colour, and drives
 * the desktop through xprop and xdotool run by the TXDesktop. GrabScreen gives an empty image on
 * any failure, which ShareOfColor counts as a share of 0.
 */
#include "tests/window/DesktopScreen.h"

#include "tests/support/XDesktop.h"

#include <QRegularExpression>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

QImage GrabScreen(const QString& aDisplay)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(aDisplay.toLocal8Bit().constData(), nullptr), &xcb_disconnect);
    // xcb_connect hands back a connection object even when it fails, so the error has to be
    // checked here; the unique_ptr disconnects on every return.
    if (xcb_connection_has_error(connection.get()))
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    // Only the first screen's root is read, and only at depth 24, the one layout that the size
    // check and the RGB32 format below fit.
    if (!screen || screen->root_depth != 24)
        return {};
    // The plane mask ~0u asks for every plane; the reply is allocated by xcb and freed with
    // std::free.
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection.get(),
                            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr),
        &std::free);
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    // Depth 24 comes as 32 bits a pixel, blue first: Qt's RGB32 in memory.
    if (!reply || xcb_get_image_data_length(reply.get()) != width * height * 4)
        return {};
    // copy() is needed because the QImage only wraps the reply's buffer, which is freed when reply
    // goes out of scope.
    return QImage(xcb_get_image_data(reply.get()), width, height, width * 4, QImage::Format_RGB32).copy();
}

namespace {

bool IsColor(QRgb aPixel, QRgb aColor)
{
    // Both sides are rebuilt with qRgb, so the alpha byte is ignored: 0xffc81e5a and 0x00c81e5a
    // match.
    return qRgb(qRed(aPixel), qGreen(aPixel), qBlue(aPixel)) == qRgb(qRed(aColor), qGreen(aColor), qBlue(aColor));
}

}  // namespace

double ShareOfColor(const QImage& aScreen, QRgb aColor)
{
    if (aScreen.isNull())
        return 0;
    qint64 matching = 0;
    for (int y = 0; y < aScreen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(aScreen.constScanLine(y));
        for (int x = 0; x < aScreen.width(); ++x)
            matching += IsColor(line[x], aColor);
    }
    // The qint64 product keeps a large screen from overflowing int; the result lies between 0 and
    // 1.
    return double(matching) / (qint64(aScreen.width()) * aScreen.height());
}

QPoint MiddleOfColor(const QImage& aScreen, QRgb aColor)
{
    qint64 count = 0;
    qint64 sumX = 0;
    qint64 sumY = 0;
    for (int y = 0; y < aScreen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(aScreen.constScanLine(y));
        for (int x = 0; x < aScreen.width(); ++x) {
            if (IsColor(line[x], aColor)) {
                ++count;
                sumX += x;
                sumY += y;
            }
        }
    }
    // Gives the mean position of the matching pixels by integer division, or (-1, -1) when no
    // pixel matches, including on an empty image.
    return count == 0 ? QPoint(-1, -1) : QPoint(int(sumX / count), int(sumY / count));
}

QStringList ClientWindows(const TXDesktop& aDesktop)
{
    // "_NET_CLIENT_LIST(WINDOW): window id # 0x400010, 0x600003"
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    const QString line = aDesktop.Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
    QStringList windows;
    // Collects each hex id in the order the root property lists them, or an empty list when xprop
    // prints none.
    for (const QRegularExpressionMatch& match : id.globalMatch(line))
        windows << match.captured();
    return windows;
}

void PressKeysIn(const TXDesktop& aDesktop, const QString& aWindow, const QString& aKeys)
{
    // --sync waits until the window is active so the keys reach it; --clearmodifiers releases held
    // modifiers while they are typed.
    aDesktop.Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), aWindow});
    aDesktop.Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), aKeys});
}

void ClickAt(const TXDesktop& aDesktop, const QPoint& aPoint)
{
    // --sync waits for the pointer to arrive before the click chained in the same xdotool call.
    aDesktop.Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(aPoint.x()),
                                             QString::number(aPoint.y()), QStringLiteral("click"), QStringLiteral("1")});
}

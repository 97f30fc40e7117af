#pragma once
// What an X desktop shows, read from its server as pixels, and the windows
// its window manager keeps, for the tests that start the program on a
// desktop of their own (TXDesktop).

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

class TXDesktop;

// The whole screen of aDisplay (":12"); a null image when it cannot be read.
QImage GrabScreen(const QString& aDisplay);
// The share of aScreen's pixels that are aColor, from 0 to 1.
double ShareOfColor(const QImage& aScreen, QRgb aColor);
// The middle of the pixels of aScreen that are aColor; (-1, -1) when none is.
QPoint MiddleOfColor(const QImage& aScreen, QRgb aColor);
// The windows the window manager keeps, oldest first, as X window ids.
QStringList ClientWindows(const TXDesktop& aDesktop);
// Gives aWindow the focus and presses aKeys there, as xdotool names them
// ("Return", "alt+F4").
void PressKeysIn(const TXDesktop& aDesktop, const QString& aWindow, const QString& aKeys);
// Moves the mouse to aPoint of the screen and clicks there with the left button.
void ClickAt(const TXDesktop& aDesktop, const QPoint& aPoint);

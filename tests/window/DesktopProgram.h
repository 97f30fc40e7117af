#pragma once
// The tests that start the program itself on a desktop of their own
// (TXDesktop), with a content of the test's making beside it, see what it
// shows from the X server and end it as a user does.

#include "tests/support/TempDir.h"
#include "tests/window/WindowTest.h"

#include <QRgb>
#include <QString>

class TProgram;
class TXDesktop;

class TDesktopProgramTest : public TMainWindowTest {
protected:
    // The program with a copy of the demo content, changed by aSql, beside it.
    QString ProgramOnOwnContent(const QString& aSql);

    // Waits until aColor fills more than aShare of the screen, or until it
    // fills no more than that when aShown is false; whether it did while the
    // program ran.
    static bool ColorShown(const TXDesktop& aDesktop, const TProgram& aProgram, QRgb aColor, double aShare,
                           bool aShown = true);

    // Closes the boxes shown with Return, then the window with the window
    // manager's Alt+F4, as a user does; the program's status.
    static int CloseAsAUser(const TXDesktop& aDesktop, TProgram& aProgram);

    TTempDir fBin;
};

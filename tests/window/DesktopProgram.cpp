/*
 * Helpers for tests that run the program on an X desktop: they place a copy of the program beside
 * a changed content file, wait for a colour to show on the screen, and end the program the way a
 * user would.
 */
#include "tests/window/DesktopProgram.h"

#include "tests/support/XDesktop.h"
#include "tests/window/DesktopScreen.h"
#include "tests/window/ProgramProcess.h"

#include <QFile>

QString TDesktopProgramTest::ProgramOnOwnContent(const QString& aSql)
{
    const QString program = ProgramCopy(fBin.Path(), QStringLiteral("quenlar"));
    const QString content = fBin.File(QStringLiteral("kvapp.dat"));
    // QFile::copy never overwrites an existing file, so the old content goes first; a failed copy
    // fails the test, but the program path is still returned.
    QFile::remove(content);
    EXPECT_TRUE(QFile::copy(ChangedContent(aSql), content));
    return program;
}

bool TDesktopProgramTest::ColorShown(const TXDesktop& aDesktop, const TProgram& aProgram, QRgb aColor, double aShare,
                                     bool aShown)
{
    return WaitUntil([&] {
               // The wait stops early when the program exits, and the Running check after it turns
               // that into false, so an exit never counts as the colour shown.
               return (ShareOfColor(GrabScreen(aDesktop.Display()), aColor) > aShare) == aShown || !aProgram.Running();
           }) &&
           aProgram.Running();
}

int TDesktopProgramTest::CloseAsAUser(const TXDesktop& aDesktop, TProgram& aProgram)
{
    WaitUntil([&] {
        const QStringList windows = ClientWindows(aDesktop);
        // More than one client window means a box stands beside the main window; the last one
        // listed gets Return before the main window is sent Alt+F4.
        if (windows.size() > 1)
            PressKeysIn(aDesktop, windows.last(), QStringLiteral("Return"));
        else if (windows.size() == 1)
            PressKeysIn(aDesktop, windows.last(), QStringLiteral("alt+F4"));
        return !aProgram.Running();
    });
    return aProgram.ExitCode();
}

#pragma once
// A real desktop for the tests that depend on one: an X server (Xvfb) with
// screens of the test's choosing, a window manager (openbox) that frames
// windows, reports their frames only after they are mapped, and keeps them
// inside the work area, as a user's desktop does, and panels at the screen's
// edges where a test asks for them. Programs reach it through the
// environment Environment() gives. Its processes end with the object.
//
// Each step waits with room for a machine busy with other work; a window
// manager that does not answer is started once more, and a step that still
// fails raises an error that names it.

#include <QList>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class TXDesktop {
public:
    // One screen of aSize device pixels. Raises std::runtime_error when the
    // server or the window manager does not start.
    explicit TXDesktop(const QSize& aSize);
    ~TXDesktop();
    TXDesktop(const TXDesktop&) = delete;
    TXDesktop& operator=(const TXDesktop&) = delete;

    // The display's name (":12").
    QString Display() const { return fDisplay; }
    // anEnvironment with this desktop as the display and Qt's xcb platform.
    QProcessEnvironment Environment(QProcessEnvironment anEnvironment) const;
    // Runs an X tool (xprop, xdotool, xwininfo) on this display; its output,
    // or an empty text when it fails.
    QString Run(const QString& aTool, const QStringList& anArguments) const;
    // Docks along the screen's edges that reserve aReserved pixels of them,
    // as panels do; returns once the work area leaves them out. Raises
    // std::runtime_error when it does not.
    void ReserveEdges(const QMargins& aReserved);
    // The work area the window manager tells programs; empty before it does.
    QRect WorkArea() const;

private:
    void StartServer(const QSize& aSize);
    void StartWindowManager();
    // Starts the window manager; why it did not come to manage the screen,
    // or an empty text when it did.
    QString TryStartWindowManager();

    QString fDisplay;
    QSize fSize;
    std::unique_ptr<QProcess> fServer;
    std::unique_ptr<QProcess> fWindowManager;
    std::unique_ptr<QProcess> fDocks;
};

// Xvfb and openbox are installed: the desktop can be made.
bool XDesktopAvailable();

// The numbers in xprop's line of a property, "NAME(TYPE) = 1, 2" or
// "NAME(WINDOW): window id # 0x400010"; none when the property is not set.
QList<qint64> XPropertyNumbers(const QString& aLine);

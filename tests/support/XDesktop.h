#pragma once
// A real desktop for the tests that depend on one: an X server (Xvfb) with
// screens of the test's choosing and a window manager (openbox) that frames
// windows, reports their frames only after they are mapped, and keeps them
// inside the work area, as a user's desktop does. Programs reach it through
// the environment Environment() gives. Both processes end with the object.

#include <QProcess>
#include <QProcessEnvironment>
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

private:
    void StartServer(const QSize& aSize);
    void StartWindowManager();

    QString fDisplay;
    std::unique_ptr<QProcess> fServer;
    std::unique_ptr<QProcess> fWindowManager;
};

// Xvfb and openbox are installed: the desktop can be made.
bool XDesktopAvailable();

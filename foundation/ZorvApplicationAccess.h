#pragma once
// The application as the desktop sees it: its title, its executable, and
// opening a file or address with the program the user's desktop picks for it.
//
// Names handed to ShellExecute can come from content and scripts, so the
// opener runs with an argument vector, never through a shell command line.

#include <QString>
#include <QtGlobal>

class TZorvApplicationAccess {
public:
    TZorvApplicationAccess() = delete;

    // The application name the host set, else the executable's name without extension.
    static QString AppTitle();
    // The full path of the running executable.
    static QString AppExeName();
    // Opens aFileName through xdg-open with aPath (when given) as working
    // folder. Only the verb "open" (or none) has a desktop counterpart, and
    // xdg-open passes no parameters on, so other verbs and any parameters
    // answer false; aShowCmd has no counterpart. True when xdg-open started.
    static bool ShellExecute(const QString& aCommand, const QString& aFileName, const QString& aParameters,
                             const QString& aPath, qint32 aShowCmd);
    // Whether a debugger follows the process (TracerPid of /proc/self/status).
    static bool DebuggerAttached();
};

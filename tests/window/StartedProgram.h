#pragma once
// The environment of the program itself when a window test starts it as a
// user does: this process's (its user folders among it), WebEngine able to
// run as root, the window tests' leak checks, and a runtime folder of the
// test's own for the program's socket.

#include <QProcessEnvironment>
#include <QString>

inline QProcessEnvironment StartedProgramEnvironment(const QString& aRuntimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), aRuntimeFolder);
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
    // As in the window tests: Chromium's own allocations are not the program's.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0"));
    return environment;
}

/*
 * Answers questions about the running process and hands files to the desktop's opener, using Qt
 * where an application object exists and Linux's /proc otherwise.
 */
#include "foundation/ZorvApplicationAccess.h"

#include "foundation/ZorvTextCompare.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QString TZorvApplicationAccess::AppTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QFileInfo(AppExeName()).completeBaseName() : name;
}

QString TZorvApplicationAccess::AppExeName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without a QCoreApplication, the path is read from the /proc/self/exe link; when that link
    // cannot be read, the result is an empty string.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

bool TZorvApplicationAccess::ShellExecute(const QString& aCommand, const QString& aFileName,
                                          const QString& aParameters, const QString& aPath, qint32 aShowCmd)
{
    Q_UNUSED(aShowCmd);
    const bool opens = aCommand.isEmpty() || TZorvTextCompare::AsciiSame(aCommand, u"open");
    if (!opens || !aParameters.isEmpty() || aFileName.isEmpty())
        return false;
    // Detached, so the desktop's program neither blocks the caller nor is left a zombie.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {aFileName}, aPath);
}

bool TZorvApplicationAccess::DebuggerAttached()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    }
    return false;
}

#include "foundation/ZorvPath.h"

#include "foundation/ZorvApplicationAccess.h"

#include <QDir>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

QString TZorvPath::AppExeName()
{
    return QFileInfo(TZorvApplicationAccess::AppExeName()).fileName();
}

QString TZorvPath::GetAppFolder()
{
    return QFileInfo(TZorvApplicationAccess::AppExeName()).absolutePath();
}

QString TZorvPath::GetAppFileDeploymentFolder()
{
    return GetAppFolder();
}

QString TZorvPath::GetUserAppDataFolder()
{
    return UserFolder(QStandardPaths::GenericDataLocation) + u'/' + QFileInfo(AppExeName()).completeBaseName();
}

void TZorvPath::SetUpUserHome()
{
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return;
    // The entry is the user's whose rights the program runs with.
    const passwd* user = ::getpwuid(::geteuid());
    if (user && user->pw_dir && *user->pw_dir)
        qputenv("HOME", QByteArray(user->pw_dir));
}

// Qt joins a home of "/" (its stand-in for no home at all) with "/.local"
// and the like; the cleaned path names the same folder.
QString TZorvPath::UserFolder(QStandardPaths::StandardLocation aLocation)
{
    const QString folder = QStandardPaths::writableLocation(aLocation);
    return folder.isEmpty() ? folder : QDir::cleanPath(folder);
}

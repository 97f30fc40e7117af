#include "foundation/ZorvPath.h"

#include "foundation/ZorvApplicationAccess.h"

#include <QFileInfo>
#include <QStandardPaths>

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
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/'
           + QFileInfo(AppExeName()).completeBaseName();
}

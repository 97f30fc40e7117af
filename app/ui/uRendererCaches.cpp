/*
 * Choose turns Qt's shader disk cache off unless Fits finds room under the user's cache folder.
 * Unless the user has set one of the Mesa settings, it then points Mesa's cache into that same
 * folder or turns Mesa's cache off. Fits first walks up to the nearest existing folder, because
 * the cache folder may not exist yet, and judges that folder's disk.
 */
#include "app/ui/uRendererCaches.h"

#include "foundation/ZorvPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Mesa's own settings, then the older names it still reads.
constexpr const char* cMesaSettings[] = {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR",
                                         "MESA_GLSL_CACHE_DISABLE"};

bool UserChoseMesaCache()
{
    for (const char* setting : cMesaSettings) {
        if (qEnvironmentVariableIsSet(setting))
            return true;
    }
    return false;
}

// The folder itself, or the nearest one above it that exists.
QString ExistingFolder(QString aFolder)
{
    while (!QFileInfo(aFolder).isDir()) {
        const QString parent = QFileInfo(aFolder).absolutePath();
        // At the root, absolutePath gives back the folder itself, so a path with no existing
        // folder above it ends the walk with an empty result.
        if (parent == aFolder)
            return {};
        aFolder = parent;
    }
    return aFolder;
}

}  // namespace

void TRendererCaches::Choose()
{
    const QString cache = TZorvPath::UserFolder(QStandardPaths::GenericCacheLocation);
    // An empty location never reaches Fits and counts as no room.
    const bool fits = !cache.isEmpty() && Fits(cache);
    if (!fits)
        qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
    if (UserChoseMesaCache())
        return;
    if (fits)
        qputenv("MESA_SHADER_CACHE_DIR", QFile::encodeName(cache + QStringLiteral("/mesa_shader_cache")));
    else
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

bool TRendererCaches::Fits(const QString& aFolder)
{
    const QString existing = ExistingFolder(QDir::cleanPath(QDir(aFolder).absolutePath()));
    if (existing.isEmpty() || !QFileInfo(existing).isWritable())
        return false;
    const QStorageInfo disk(existing);
    return disk.isValid() && disk.isReady() && !disk.isReadOnly() && disk.bytesAvailable() >= cRoom;
}

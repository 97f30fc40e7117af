/*
 * Gives file dialogs an icon and type name for each entry from its kind and the MIME type its
 * extension matches, never its contents; a theme without that type's icon falls back to the plain
 * file icon.
 */
#include "app/ui/uFileIconsByName.h"

QIcon TFileIconsByName::icon(const QFileInfo& aInfo) const
{
    if (aInfo.isRoot())
        return icon(Drive);
    if (aInfo.isDir())
        return icon(Folder);
    const QIcon byType = QIcon::fromTheme(TypeByName(aInfo).iconName());
    return byType.isNull() ? icon(File) : byType;
}

QString TFileIconsByName::type(const QFileInfo& aInfo) const
{
    // Drives, folders, links and special files are told apart by their kind.
    if (!aInfo.isFile())
        return QFileIconProvider::type(aInfo);
    const QMimeType byName = TypeByName(aInfo);
    // A type with no description shows its MIME name instead.
    return byName.comment().isEmpty() ? byName.name() : byName.comment();
}

TFileIconsByName& TFileIconsByName::Shared()
{
    static auto* const shared = new TFileIconsByName;
    return *shared;
}

QMimeType TFileIconsByName::TypeByName(const QFileInfo& aInfo) const
{
    return fMimeTypes.mimeTypeForFile(aInfo.fileName(), QMimeDatabase::MatchExtension);
}

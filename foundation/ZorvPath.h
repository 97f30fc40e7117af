#pragma once
// Where the program lies and where its per-user data goes.
//
// The folder of the executable holds the content database; the per-user
// folder is the user's data folder (XDG_DATA_HOME, ~/.local/share by default)
// joined with the executable's name without extension.

#include <QString>

class TZorvPath {
public:
    TZorvPath() = delete;

    // The executable's file name without folder.
    static QString AppExeName();
    // The executable's folder, without trailing delimiter.
    static QString GetAppFolder();
    // Where the content files were deployed: the executable's folder.
    static QString GetAppFileDeploymentFolder();
    static QString GetUserAppDataFolder();
};

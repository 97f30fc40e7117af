#pragma once
// Where the program lies and where its per-user data goes.
//
// The folder of the executable holds the content database; the per-user
// folder is the user's data folder (XDG_DATA_HOME, ~/.local/share by default)
// joined with the executable's name without extension.
//
// The user's folders are built on the home folder that HOME names. Where
// HOME is unset or empty, SetUpUserHome, called once at start-up, takes the
// home that the system's list of users gives the user; the folders never
// start with "//", also when that home is the root folder or there is none.

#include <QStandardPaths>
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

    // Sets HOME to the user's home in the system's list of users when HOME
    // is unset or empty; leaves it alone otherwise, and when the list has no
    // home for the user. Before any other thread runs: it changes the
    // process's environment.
    static void SetUpUserHome();
    // One of the user's standard folders that the user may write to, without
    // trailing delimiter.
    static QString UserFolder(QStandardPaths::StandardLocation aLocation);
};

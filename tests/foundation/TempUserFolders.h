#pragma once
// Points the user's special folders (HOME, and with it the desktop, and the
// XDG data, config and cache folders) at a fresh temporary folder for one
// test, and puts the environment back afterwards.

#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <array>

class TTempUserFolders {
public:
    TTempUserFolders()
    {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            fSaved[i] = {qEnvironmentVariableIsSet(kVariables[i]), qgetenv(kVariables[i])};
            QDir().mkpath(Folder(kVariables[i]));
            qputenv(kVariables[i], QFile::encodeName(Folder(kVariables[i])));
        }
    }
    ~TTempUserFolders()
    {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            if (fSaved[i].wasSet)
                qputenv(kVariables[i], fSaved[i].value);
            else
                qunsetenv(kVariables[i]);
        }
    }
    TTempUserFolders(const TTempUserFolders&) = delete;
    TTempUserFolders& operator=(const TTempUserFolders&) = delete;

    // The folder an environment variable now names, such as "HOME" or "XDG_DATA_HOME".
    QString Folder(const char* aVariable) const { return fDir.File(QString::fromLatin1(aVariable).toLower()); }

private:
    static constexpr std::array<const char*, 4> kVariables{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    struct Saved {
        bool wasSet = false;
        QByteArray value;
    };
    TTempDir fDir;
    std::array<Saved, kVariables.size()> fSaved;
};

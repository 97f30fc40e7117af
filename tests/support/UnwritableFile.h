#pragma once
// A file this process may not write while the object lives, as a user's
// system can make one: read-only for a plain user, and for root, whom file
// permissions do not stop, immutable (chattr +i). Unwritable() tells whether
// the file system allowed it; a test that needs it skips otherwise.

#include "tests/support/ExternalTools.h"

#include <QFile>
#include <QString>
#include <unistd.h>

class TUnwritableFile {
public:
    explicit TUnwritableFile(const QString& aPath) : fPath(aPath), fImmutable(geteuid() == 0)
    {
        if (fImmutable)
            RunTool(QStringLiteral("chattr"), {QStringLiteral("+i"), fPath});
        else
            QFile::setPermissions(fPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    ~TUnwritableFile()
    {
        if (fImmutable)
            RunTool(QStringLiteral("chattr"), {QStringLiteral("-i"), fPath});
        else
            QFile::setPermissions(fPath, QFile::ReadOwner | QFile::WriteOwner);
    }
    TUnwritableFile(const TUnwritableFile&) = delete;
    TUnwritableFile& operator=(const TUnwritableFile&) = delete;

    bool Unwritable() const
    {
        QFile file(fPath);
        return !file.open(QIODevice::ReadWrite);
    }

private:
    QString fPath;
    bool fImmutable;
};

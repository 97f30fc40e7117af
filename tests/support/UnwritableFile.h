#pragma once
// A file or folder this process may not write while the object lives, as a
// user's system can make one: read-only for a plain user (a folder stays
// open to reading), and for root, whom file permissions do not stop,
// immutable (chattr +i). Unwritable() tells whether the file system allowed
// it; a test that needs it skips otherwise.

#include "tests/support/ExternalTools.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <unistd.h>

class TUnwritableFile {
public:
    explicit TUnwritableFile(const QString& aPath)
        : fPath(aPath), fFolder(QFileInfo(aPath).isDir()), fImmutable(geteuid() == 0)
    {
        if (fImmutable)
            RunTool(QStringLiteral("chattr"), {QStringLiteral("+i"), fPath});
        else
            QFile::setPermissions(fPath, Readable());
    }
    ~TUnwritableFile()
    {
        if (fImmutable)
            RunTool(QStringLiteral("chattr"), {QStringLiteral("-i"), fPath});
        else
            QFile::setPermissions(fPath, Readable() | QFile::WriteOwner);
    }
    TUnwritableFile(const TUnwritableFile&) = delete;
    TUnwritableFile& operator=(const TUnwritableFile&) = delete;

    bool Unwritable() const
    {
        if (fFolder) {
            QFile probe(fPath + QStringLiteral("/.unwritable-probe"));
            const bool made = probe.open(QIODevice::WriteOnly);
            if (made)
                probe.remove();
            return !made;
        }
        QFile file(fPath);
        return !file.open(QIODevice::ReadWrite);
    }

private:
    QFile::Permissions Readable() const
    {
        const QFile::Permissions read = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        return fFolder ? read | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : read;
    }

    QString fPath;
    bool fFolder;
    bool fImmutable;
};

#pragma once
// A small file system mounted over a folder for one test (tmpfs), so that
// the test can fill it up as a user's disk fills. Only root may mount it;
// Mounted() tells whether this machine allowed it, and a test that needs it
// skips otherwise. Unmounted when the object goes.

#include "tests/support/ExternalTools.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <unistd.h>

class TSmallDisk {
public:
    TSmallDisk(const QString& aFolder, int aKiB) : fFolder(aFolder)
    {
        if (geteuid() == 0)
            fMounted = RunTool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                         QStringLiteral("size=%1k,mode=0755").arg(aKiB),
                                                         QStringLiteral("tmpfs"), fFolder})
                           .exitCode == 0;
    }
    ~TSmallDisk()
    {
        // Lazily: a test that failed may still hold a file open on it.
        if (fMounted)
            RunTool(QStringLiteral("umount"), {QStringLiteral("-l"), fFolder});
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return fMounted; }

    // Writes a file until not one more byte fits.
    void Fill()
    {
        QFile filler(Filler());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        for (qsizetype chunk = 64 * 1024; chunk > 0; chunk /= 2) {
            const QByteArray bytes(chunk, 'x');
            while (filler.write(bytes) == chunk) {
            }
        }
    }
    // Gives back what Fill took.
    void Free() { QFile::remove(Filler()); }

private:
    QString Filler() const { return fFolder + QStringLiteral("/filler"); }

    QString fFolder;
    bool fMounted = false;
};

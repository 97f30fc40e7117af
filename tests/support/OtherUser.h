#pragma once
// Runs programs as a user other than root, for whom file modes hold: as
// "nobody" (through setpriv) when this process is root, else as this
// process's own user. Available() is false, with Why(), when a root process
// cannot drop to nobody here, or nobody cannot reach the program; a test
// that needs it skips, saying so.

#include "tests/support/ExternalTools.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <unistd.h>

class TOtherUser {
public:
    // aProgram and aFiles are what the user must reach.
    TOtherUser(const QString& aProgram, const QStringList& aFiles)
    {
        if (!fDropping)
            return;
        QStringList checks{QStringLiteral("test -x '%1'").arg(aProgram)};
        for (const QString& file : aFiles)
            checks << QStringLiteral("test -r '%1'").arg(file);
        const TOracleResult probe = RunTool(QStringLiteral("setpriv"),
                                            DropArguments() + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                                          checks.join(QStringLiteral(" && "))});
        if (probe.exitCode != 0)
            fWhy = QStringLiteral("root cannot run %1 as nobody here (setpriv: %2)").arg(aProgram, probe.errors.trimmed());
    }

    bool Available() const { return fWhy.isEmpty(); }
    const QString& Why() const { return fWhy; }

    // Starts aProgram as that user.
    void Start(QProcess& aProcess, const QString& aProgram, const QStringList& aArguments = {}) const
    {
        if (fDropping)
            aProcess.start(QStringLiteral("setpriv"), DropArguments() + QStringList{aProgram} + aArguments);
        else
            aProcess.start(aProgram, aArguments);
    }

    // Makes aPath and everything below it that user's.
    void Own(const QString& aPath) const
    {
        if (!fDropping)
            return;
        ::chown(QFile::encodeName(aPath).constData(), kNobody, kNobody);
        QDirIterator it(aPath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
    }

private:
    static constexpr uid_t kNobody = 65534;

    static QStringList DropArguments()
    {
        return {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                QStringLiteral("--clear-groups"), QStringLiteral("--")};
    }

    bool fDropping = geteuid() == 0;
    QString fWhy;
};

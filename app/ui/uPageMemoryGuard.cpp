#include "app/ui/uPageMemoryGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QWebEnginePage>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int cCheckIntervalMs = 200;

}  // namespace

TPageMemoryGuard::TPageMemoryGuard(QObject* aParent) : QObject(aParent)
{
    fTimer.setInterval(cCheckIntervalMs);
    connect(&fTimer, &QTimer::timeout, this, &TPageMemoryGuard::Check);
}

TPageMemoryGuard& TPageMemoryGuard::Instance()
{
    static QPointer<TPageMemoryGuard> instance;
    if (!instance)
        instance = new TPageMemoryGuard(QCoreApplication::instance());
    return *instance;
}

void TPageMemoryGuard::Watch(QWebEnginePage* aPage)
{
    TPageMemoryGuard& guard = Instance();
    guard.fPages.append(aPage);
    guard.fTimer.start();
}

qint64 TPageMemoryGuard::Bound()
{
    return Instance().fBound;
}

void TPageMemoryGuard::SetBound(qint64 aBytes)
{
    Instance().fBound = aBytes;
}

qint64 TPageMemoryGuard::ResidentBytes(qint64 aPid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(aPid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The size of the process, then its resident part, in pages.
    const QList<QByteArray> fields = statm.readLine().split(' ');
    bool ok = false;
    const qint64 pages = fields.value(1).toLongLong(&ok);
    return ok ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}

void TPageMemoryGuard::Check()
{
    fPages.removeAll(nullptr);
    if (fPages.isEmpty()) {
        fTimer.stop();
        return;
    }
    QSet<qint64> processes;
    for (const QPointer<QWebEnginePage>& page : std::as_const(fPages))
        processes.insert(page->renderProcessPid());
    processes.remove(0);
    processes.remove(::getpid());
    for (const qint64 pid : std::as_const(processes)) {
        if (ResidentBytes(pid) > fBound)
            ::kill(pid_t(pid), SIGKILL);
    }
}

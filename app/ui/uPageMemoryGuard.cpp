/*
 * Reads each watched page's render-process memory from /proc and kills any process over the bound.
 * After each look it re-arms a single-shot timer with the shortest delay that any process's room
 * and growth call for. Watch adds pages and starts the timer only when it is idle. Check drops
 * pages that are gone, merges pages that share a process, and stops rescheduling once no page is
 * left, until the next Watch.
 */
#include "app/ui/uPageMemoryGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QWebEnginePage>
#include <algorithm>
#include <signal.h>
#include <unistd.h>

namespace {

// A line of /proc/<pid>/status such as "VmRSS:  1234 kB", in bytes; -1
// when the text has no such line.
qint64 FieldBytes(const QByteArray& aStatus, const QByteArray& aField)
{
    // For "VmRSS:\t  1234 kB" the words are ["1234", "kB"], giving 1263616 bytes. Only the first
    // line with the field counts, and any other unit gives -1.
    const QByteArray start = aField + ':';
    for (const QByteArray& line : aStatus.split('\n')) {
        if (!line.startsWith(start))
            continue;
        const QList<QByteArray> words = line.mid(start.size()).simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = words.value(0).toLongLong(&ok);
        return ok && kilobytes >= 0 && words.value(1) == "kB" ? kilobytes * 1024 : -1;
    }
    return -1;
}

}  // namespace

TPageMemoryGuard::TPageMemoryGuard(QObject* aParent) : QObject(aParent)
{
    // Single-shot, so that each Check chooses the delay before the next one.
    fTimer.setSingleShot(true);
    fTimer.setTimerType(Qt::PreciseTimer);
    fClock.start();
    connect(&fTimer, &QTimer::timeout, this, &TPageMemoryGuard::Check);
}

TPageMemoryGuard& TPageMemoryGuard::Instance()
{
    // The guard is a child of the application, and QPointer turns null when the application
    // deletes it, so a later call makes a new guard.
    static QPointer<TPageMemoryGuard> instance;
    if (!instance)
        instance = new TPageMemoryGuard(QCoreApplication::instance());
    return *instance;
}

void TPageMemoryGuard::Watch(QWebEnginePage* aPage)
{
    TPageMemoryGuard& guard = Instance();
    guard.fPages.append(aPage);
    // A running timer is left alone, so a new page does not push back a look that is already due.
    if (!guard.fTimer.isActive())
        guard.fTimer.start(cCalmCheckMs);
}

qint64 TPageMemoryGuard::Bound()
{
    return Instance().fBound;
}

void TPageMemoryGuard::SetBound(qint64 aBytes)
{
    Instance().fBound = aBytes;
}

qint64 TPageMemoryGuard::HeldBytes(qint64 aPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(aPid));
    return status.open(QIODevice::ReadOnly) ? HeldBytesInStatus(status.readAll()) : -1;
}

qint64 TPageMemoryGuard::HeldBytesInStatus(const QByteArray& aStatus)
{
    const qint64 resident = FieldBytes(aStatus, "VmRSS");
    if (resident < 0)
        return -1;
    // A kernel without swap says nothing of it.
    return resident + std::max<qint64>(FieldBytes(aStatus, "VmSwap"), 0);
}

int TPageMemoryGuard::NextCheckMs(qint64 aHeld, qint64 aGrowthPerSecond, qint64 aBound)
{
    const qint64 growth = std::max(aGrowthPerSecond, cFastestGrowthPerSecond);
    // With a bound of 1 GiB, 992 MiB held and no growth, the growth becomes 4 GiB/s and the room
    // 64 MiB, so 64 MiB*1000/4 GiB = 15 ms. A process already past the bound plus the overshoot
    // has room 0 and gets 5 ms.
    const qint64 room = std::max<qint64>(aBound + cOvershoot - aHeld, 0);
    return int(std::clamp<qint64>(room * 1000 / growth, cQuickestCheckMs, cCalmCheckMs));
}

void TPageMemoryGuard::Check()
{
    fPages.removeAll(nullptr);
    if (fPages.isEmpty()) {
        fLastLooks.clear();
        return;
    }
    QSet<qint64> processes;
    for (const QPointer<QWebEnginePage>& page : std::as_const(fPages))
        processes.insert(page->renderProcessPid());
    // 0 is a page without a running render process. The program's own process is skipped, as the
    // header explains.
    processes.remove(0);
    processes.remove(::getpid());
    QHash<qint64, TLook> looks;
    int nextMs = cCalmCheckMs;
    const qint64 now = fClock.elapsed();
    for (const qint64 pid : std::as_const(processes)) {
        const qint64 held = HeldBytes(pid);
        // A killed process gets no look, so its pid drops out of fLastLooks. A held value of -1 is
        // skipped just below.
        if (held > fBound) {
            ::kill(pid_t(pid), SIGKILL);
            continue;
        }
        if (held < 0)
            continue;
        const auto last = fLastLooks.constFind(pid);
        const qint64 growth =
            last != fLastLooks.cend() && now > last->atMs ? (held - last->held) * 1000 / (now - last->atMs) : 0;
        looks.insert(pid, TLook{held, now});
        nextMs = std::min(nextMs, NextCheckMs(held, growth, fBound));
    }
    // Only processes looked at this time are kept, so a pid that is later reused starts again with
    // no growth.
    fLastLooks = looks;
    fTimer.start(nextMs);
}

#pragma once
// TPageMemoryGuard: holds the engine process of every page the program shows
// (the panels, web documents, the external tab) to a bound of memory.
// WebEngine runs a page's scripts in a process of its own, which nothing
// else bounds: a page that allocates without end would take the machine's
// memory, and a panel cannot be closed.
//
// The guard reads what each watched page's process holds, its resident
// memory and what of it was swapped out (/proc/<pid>/status), and ends a
// process past the bound with SIGKILL. It looks again five times a second,
// and sooner the nearer a process is to the bound: in the time in which the
// process could pass the bound by cOvershoot, growing as fast as a page
// allocates or as fast as it grew since the last look, whichever is faster.
// So a process that allocates fast is ended within about cOvershoot past
// the bound. Every page in that process then reports renderProcessTerminated,
// and its view shows that it stopped; the engine may put several pages into
// one process, and they all stop with it. The program's own process is never
// ended: with Chromium's --single-process the pages run in it, unbounded.
//
// The guard is made with the first page it watches and freed with the
// application; it forgets a page when the page goes.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEnginePage;

class TPageMemoryGuard : public QObject {
public:
    static constexpr qint64 cBound = qint64(1) << 30;
    static constexpr qint64 cOvershoot = qint64(32) << 20;
    // How fast a page's process allocates at most, as far as the guard
    // counts on: a little above what a page filling typed arrays reaches.
    static constexpr qint64 cFastestGrowthPerSecond = qint64(4) << 30;
    static constexpr int cCalmCheckMs = 200;
    static constexpr int cQuickestCheckMs = 5;

    static void Watch(QWebEnginePage* aPage);
    static qint64 Bound();
    // Only the window tests and the benchmark's smoke run set another bound:
    // one that a page reaches in a moment, where the real one takes seconds
    // of allocation on a loaded machine.
    static void SetBound(qint64 aBytes);
    // What a process holds in bytes, resident or swapped out; -1 when it
    // cannot be read.
    static qint64 HeldBytes(qint64 aPid);
    // The same from the text of /proc/<pid>/status; -1 when the text does
    // not tell the resident memory (a process that is ending).
    static qint64 HeldBytesInStatus(const QByteArray& aStatus);
    // The wait before the next look at a process that holds aHeld bytes and
    // grew by aGrowthPerSecond bytes a second since the last look.
    static int NextCheckMs(qint64 aHeld, qint64 aGrowthPerSecond, qint64 aBound);

private:
    struct TLook {
        qint64 held;
        qint64 atMs;
    };

    explicit TPageMemoryGuard(QObject* aParent);
    static TPageMemoryGuard& Instance();
    void Check();

    QTimer fTimer;
    QElapsedTimer fClock;
    QList<QPointer<QWebEnginePage>> fPages;
    QHash<qint64, TLook> fLastLooks;
    qint64 fBound = cBound;
};

#pragma once
// TPageMemoryGuard: holds the engine process of every page the program shows
// (the panels, web documents, the external tab) to a bound of resident
// memory. WebEngine runs a page's scripts in a process of its own, which
// nothing else bounds: a page that allocates without end would take the
// machine's memory, and a panel cannot be closed.
//
// Five times a second the guard reads the resident memory of each watched
// page's process (/proc/<pid>/statm) and ends a process past the bound with
// SIGKILL. Every page in that process then reports renderProcessTerminated,
// and its view shows that it stopped; the engine may put several pages into
// one process, and they all stop with it. The program's own process is never
// ended: with Chromium's --single-process the pages run in it, unbounded.
//
// The guard is made with the first page it watches and freed with the
// application; it forgets a page when the page goes.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEnginePage;

class TPageMemoryGuard : public QObject {
public:
    static constexpr qint64 cBound = qint64(1) << 30;

    static void Watch(QWebEnginePage* aPage);
    static qint64 Bound();
    // Only the window tests and the benchmark's smoke run set another bound:
    // one that a page reaches in a moment, where the real one takes seconds
    // of allocation on a loaded machine.
    static void SetBound(qint64 aBytes);
    // The resident memory of a process in bytes; -1 when it cannot be read.
    static qint64 ResidentBytes(qint64 aPid);

private:
    explicit TPageMemoryGuard(QObject* aParent);
    static TPageMemoryGuard& Instance();
    void Check();

    QTimer fTimer;
    QList<QPointer<QWebEnginePage>> fPages;
    qint64 fBound = cBound;
};

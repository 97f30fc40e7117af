#pragma once
// TIdleWork: work deferred to the next idle moment, when the events already
// waiting have been handled (a click's own handling has ended, a page has
// been painted). Requests made before that moment run the work once.
//
// Local event loops (a modal box, a wait for WebEngine) handle events too;
// while one of them holds a TIdleGuard the work waits, so it never runs in
// the middle of the operation that opened the loop.

#include <QObject>
#include <QTimer>
#include <functional>

class TIdleWork : public QObject {
public:
    TIdleWork(std::function<void()> aWork, QObject* aParent);

    void Request();
    bool Requested() const { return fTimer.isActive(); }

    static bool Guarded() { return gGuards > 0; }

private:
    friend class TIdleGuard;
    void Run();

    std::function<void()> fWork;
    QTimer fTimer;
    static int gGuards;
};

class TIdleGuard {
public:
    TIdleGuard() { ++TIdleWork::gGuards; }
    ~TIdleGuard() { --TIdleWork::gGuards; }
    TIdleGuard(const TIdleGuard&) = delete;
    TIdleGuard& operator=(const TIdleGuard&) = delete;
};

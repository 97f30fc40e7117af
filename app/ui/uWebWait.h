#pragma once
// TWebWait: waits in a local event loop for an asynchronous WebEngine answer
// (a page load, a PDF, a print job), never longer than a time-out. Events go
// on being handled meanwhile, so callers guard their own re-entrance.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

class TWebWait {
public:
    explicit TWebWait(int aTimeoutMs)
    {
        fTimer.setSingleShot(true);
        fTimer.setInterval(aTimeoutMs);
        QObject::connect(&fTimer, &QTimer::timeout, &fLoop, &QEventLoop::quit);
    }

    QEventLoop* Loop() { return &fLoop; }

    template <class Sender, class Signal>
    void QuitOn(const Sender* aSender, Signal aSignal)
    {
        QObject::connect(aSender, aSignal, &fLoop, &QEventLoop::quit);
    }

    // Runs until something quits the loop or the time-out passes.
    void Run()
    {
        fTimer.start();
        fLoop.exec();
        fTimer.stop();
    }

private:
    QEventLoop fLoop;
    QTimer fTimer;
};

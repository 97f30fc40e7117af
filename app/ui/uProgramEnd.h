#pragma once
// TProgramEnd: how the program's main loop ends, at once and for good.
//
// - Its last window closed. Qt's own end for that is an event it posts,
//   and takes back when an event loop begins, or a window is shown, before
//   the event is handled: a close just before a language change, which
//   waits in a loop of its own for its splash page, left the program
//   running without a window. Here the close quits the loop at once.
// - SIGTERM (a logout, a shutdown, kill), SIGHUP (the session or the
//   terminal gone) and SIGINT (Ctrl+C): each ends the program as closing
//   its window does, also while a dialog is open, whose loop is left too.
//   The signal handler, on whatever thread the signal lands, does the one
//   thing a handler may do safely: it writes the signal's number into a
//   socket pair. A thread of this object reads it and has the user-interface
//   thread end the loops, once, whatever number of signals follow. A window
//   stuck in a call that does not return cannot end them: kEndLimit after
//   the first signal, that thread ends the process as the signal ends a
//   program that does not catch it.
//
// One object per process, made once the QApplication is. The program never
// frees it: signals that come while it ends change nothing, and the limit
// holds to its last moment. Freeing it (tests do) gives the signals back
// their former handling.

#include <QObject>
#include <array>
#include <chrono>
#include <csignal>
#include <thread>

class QSocketNotifier;

class TProgramEnd : public QObject {
public:
    // Raises std::system_error when the socket pair or the thread cannot be made.
    explicit TProgramEnd(QObject* aParent = nullptr);
    ~TProgramEnd() override;
    TProgramEnd(const TProgramEnd&) = delete;
    TProgramEnd& operator=(const TProgramEnd&) = delete;

    // One of the signals has come, and every event loop was told to end.
    bool Signalled() const { return fSignalled; }

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};
    // The longest the program's end may take after the first signal.
    static constexpr std::chrono::seconds kEndLimit{10};

private:
    void Watch();
    void TakeSignals();

    // Both ways: the handler writes into [0] and the watching thread reads
    // [1]; that thread writes back into [1] once, and this one hears it at [0].
    int fSockets[2] = {-1, -1};
    QSocketNotifier* fNotifier = nullptr;
    std::thread fWatch;
    std::array<struct sigaction, kSignals.size()> fFormer{};
    bool fSignalled = false;
};

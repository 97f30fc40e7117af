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
//   The signal handler does the one thing a handler may do safely, write a
//   byte into a socket pair; the user-interface thread reads it and ends the
//   loops, once, whatever number of signals follow while the program ends.
//
// One object per process, made once the QApplication is. While it lives,
// the three signals no longer end the process by themselves; freeing it
// gives them back their former handling.

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;

class TProgramEnd : public QObject {
public:
    // Raises std::system_error when the socket pair cannot be made.
    explicit TProgramEnd(QObject* aParent = nullptr);
    ~TProgramEnd() override;
    TProgramEnd(const TProgramEnd&) = delete;
    TProgramEnd& operator=(const TProgramEnd&) = delete;

    // One of the signals has come, and every event loop was told to end.
    bool Signalled() const { return fSignalled; }

private:
    void TakeSignals();

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

    // [0] written by the handler, [1] read here.
    int fSockets[2] = {-1, -1};
    QSocketNotifier* fNotifier = nullptr;
    std::array<struct sigaction, kSignals.size()> fFormer{};
    bool fSignalled = false;
};

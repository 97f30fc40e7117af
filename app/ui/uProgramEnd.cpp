#include "app/ui/uProgramEnd.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The end of the socket pair the handler writes to; -1 while none.
std::atomic<int> gWriteEnd{-1};
// The handlers running now, on any thread: their socket stays open until none is.
std::atomic<int> gHandlersRunning{0};

static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

extern "C" void onEndSignal(int aSignal)
{
    const int savedErrno = errno;
    ++gHandlersRunning;
    const auto number = static_cast<unsigned char>(aSignal);
    // A full socket holds the first signal already; nothing is lost when this one is not written.
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd.load(), &number, 1);
    --gHandlersRunning;
    errno = savedErrno;
}

// The signal's own default action ends the process, so whoever sent it
// learns that it did; a shell shows 128 plus its number.
[[noreturn]] void endAsTheSignalWould(int aSignal)
{
    ::signal(aSignal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, aSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(aSignal);
    // Not reached; the status a shell shows for it all the same.
    ::_exit(128 + aSignal);
}

}  // namespace

TProgramEnd::TProgramEnd(QObject* aParent) : QObject(aParent)
{
    // Quitting runs only in the main loop: a window closed before it runs
    // (a question at the start) ends nothing.
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [] { QCoreApplication::quit(); });
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fSockets) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    fNotifier = new QSocketNotifier(fSockets[0], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &TProgramEnd::TakeSignals);
    try {
        fWatch = std::thread(&TProgramEnd::Watch, this);
    } catch (...) {
        ::close(fSockets[0]);
        ::close(fSockets[1]);
        throw;
    }
    gWriteEnd = fSockets[0];
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &fFormer[i]);
}

// A handler may still run on another thread once the former handling is
// back: the socket stays open until it has returned.
TProgramEnd::~TProgramEnd()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &fFormer[i], nullptr);
    gWriteEnd = -1;
    while (gHandlersRunning > 0)
        std::this_thread::yield();
    ::shutdown(fSockets[0], SHUT_WR);
    fWatch.join();
    delete fNotifier;
    ::close(fSockets[0]);
    ::close(fSockets[1]);
}

// The watching thread: from the first signal on, it gives the program
// kEndLimit to end. It returns once the handler's end of the socket is shut.
void TProgramEnd::Watch()
{
    using namespace std::chrono;
    int firstSignal = 0;
    std::optional<steady_clock::time_point> deadline;
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            const milliseconds left = ceil<milliseconds>(*deadline - steady_clock::now());
            if (left.count() <= 0)
                endAsTheSignalWould(firstSignal);
            waitMs = int(left.count());
        }
        pollfd heard{fSockets[1], POLLIN, 0};
        // Nothing came in time, or a signal for this thread: the deadline decides.
        if (::poll(&heard, 1, waitMs) <= 0)
            continue;
        unsigned char numbers[64];
        const ssize_t got = ::read(fSockets[1], numbers, sizeof numbers);
        if (got == 0)
            return;
        if (got > 0 && !deadline) {
            firstSignal = numbers[0];
            deadline = steady_clock::now() + kEndLimit;
            const char told = 1;
            [[maybe_unused]] const ssize_t written = ::write(fSockets[1], &told, 1);
        }
    }
}

// exit() rather than quit(): it ends the loops of open dialogs too, and also
// before the main loop runs, which then does not start. The watching thread
// tells once.
void TProgramEnd::TakeSignals()
{
    fNotifier->setEnabled(false);
    fSignalled = true;
    QCoreApplication::exit(0);
}

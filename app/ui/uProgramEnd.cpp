#include "app/ui/uProgramEnd.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The end of the socket pair the handler writes to; -1 while none.
std::atomic<int> gWriteEnd{-1};

static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

extern "C" void onEndSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket holds a wake-up already; nothing is lost when this one is not written.
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

}  // namespace

TProgramEnd::TProgramEnd(QObject* aParent) : QObject(aParent)
{
    // Quitting runs only in the main loop: a window closed before it runs
    // (a question at the start) ends nothing.
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [] { QCoreApplication::quit(); });
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fSockets) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    gWriteEnd = fSockets[0];
    fNotifier = new QSocketNotifier(fSockets[1], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &TProgramEnd::TakeSignals);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &fFormer[i]);
}

TProgramEnd::~TProgramEnd()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &fFormer[i], nullptr);
    gWriteEnd = -1;
    delete fNotifier;
    ::close(fSockets[0]);
    ::close(fSockets[1]);
}

// exit() rather than quit(): it ends the loops of open dialogs too, and also
// before the main loop runs, which then does not start.
void TProgramEnd::TakeSignals()
{
    char bytes[64];
    while (::read(fSockets[1], bytes, sizeof bytes) > 0) {
    }
    if (std::exchange(fSignalled, true))
        return;
    QCoreApplication::exit(0);
}

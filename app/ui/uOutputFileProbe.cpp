#include "app/ui/uOutputFileProbe.h"

#include <QByteArray>
#include <QFile>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using TAnswer = TOutputFileProbe::TAnswer;

// What a look and its waiters share; the last of them to let go frees it.
struct TProbeState {
    explicit TProbeState(const QString& aFileName) : fileName(aFileName) {}

    const QString fileName;
    std::mutex lock;
    std::condition_variable answered;
    std::optional<TAnswer> answer;
};

// The look that has not answered yet, if any, and the lock its callers take.
struct TWaitingLook {
    std::mutex lock;
    std::shared_ptr<TProbeState> state;
};

TWaitingLook& WaitingLook()
{
    static TWaitingLook look;
    return look;
}

// Runs on the probe's thread; any of these calls may block.
TAnswer LookAt(const QByteArray& aFileName)
{
    struct stat info {};
    if (::stat(aFileName.constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return TAnswer::Answers;
    if (!S_ISREG(info.st_mode))
        return TAnswer::NoPlainFile;
    const int file = ::open(aFileName.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (file >= 0)
        ::close(file);
    return TAnswer::Answers;
}

bool HasAnswered(TProbeState& aState)
{
    const std::lock_guard lock(aState.lock);
    return aState.answer.has_value();
}

// Raises std::system_error when there is no thread to look with.
std::shared_ptr<TProbeState> StartLook(const QString& aFileName)
{
    auto state = std::make_shared<TProbeState>(aFileName);
    std::thread([state, fileName = QFile::encodeName(aFileName)] {
        const TAnswer answer = LookAt(fileName);
        const std::lock_guard lock(state->lock);
        state->answer = answer;
        state->answered.notify_all();
    }).detach();
    return state;
}

}  // namespace

TOutputFileProbe::TAnswer TOutputFileProbe::Probe(const QString& aFileName, std::chrono::milliseconds aWait)
{
    TWaitingLook& waiting = WaitingLook();
    const std::lock_guard guard(waiting.lock);
    if (waiting.state && HasAnswered(*waiting.state))
        waiting.state.reset();
    if (waiting.state && waiting.state->fileName != aFileName)
        return TAnswer::EarlierLookWaits;
    if (!waiting.state) {
        try {
            waiting.state = StartLook(aFileName);
        } catch (const std::system_error&) {
            // No thread to wait on: nothing may open the file on the window's.
            return TAnswer::NoAnswer;
        }
    }
    const std::shared_ptr<TProbeState> state = waiting.state;
    std::unique_lock lock(state->lock);
    if (!state->answered.wait_for(lock, aWait, [&state] { return state->answer.has_value(); }))
        return TAnswer::NoAnswer;
    waiting.state.reset();
    return *state->answer;
}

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

// What the probe and the window share; the last of the two to let go frees it.
struct TProbeState {
    std::mutex lock;
    std::condition_variable answered;
    std::optional<TAnswer> answer;
};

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

}  // namespace

TOutputFileProbe::TAnswer TOutputFileProbe::Probe(const QString& aFileName, std::chrono::milliseconds aWait)
{
    const auto state = std::make_shared<TProbeState>();
    try {
        std::thread([state, fileName = QFile::encodeName(aFileName)] {
            const TAnswer answer = LookAt(fileName);
            const std::lock_guard lock(state->lock);
            state->answer = answer;
            state->answered.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait on: nothing may open the file on the window's.
        return TAnswer::NoAnswer;
    }
    std::unique_lock lock(state->lock);
    if (!state->answered.wait_for(lock, aWait, [&state] { return state->answer.has_value(); }))
        return TAnswer::NoAnswer;
    return *state->answer;
}

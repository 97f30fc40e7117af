#include "app/ui/uIdleWork.h"

namespace {

// How often guarded work looks again whether the local loop has ended.
constexpr int cGuardedRetryMs = 20;

}  // namespace

int TIdleWork::gGuards = 0;

TIdleWork::TIdleWork(std::function<void()> aWork, QObject* aParent) : QObject(aParent), fWork(std::move(aWork))
{
    fTimer.setSingleShot(true);
    connect(&fTimer, &QTimer::timeout, this, &TIdleWork::Run);
}

void TIdleWork::Request()
{
    if (!fTimer.isActive())
        fTimer.start(0);
}

void TIdleWork::Run()
{
    if (Guarded()) {
        fTimer.start(cGuardedRetryMs);
        return;
    }
    fWork();
}

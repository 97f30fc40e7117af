/*
 * Forwards progress and busy notices to the host's hooks; with no hook installed, each call does
 * nothing.
 */
#include "engine/uKVEng_Callbacks.h"

std::function<void(double)> TKV_Callbacks::gProgressCallback;
std::function<void()> TKV_Callbacks::gBusyCallBack;

void TKV_Callbacks::UpdateStatus(double aRatio)
{
    if (gProgressCallback)
        gProgressCallback(aRatio);
}

void TKV_Callbacks::Busy()
{
    if (gBusyCallBack)
        gBusyCallBack();
}

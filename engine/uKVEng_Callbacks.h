#pragma once
// Hooks through which long engine operations report progress and that they
// are still busy. Empty unless a host installs them.

#include <functional>

class TKV_Callbacks {
public:
    static std::function<void(double)> gProgressCallback;
    static std::function<void()> gBusyCallBack;

    static void UpdateStatus(double aRatio);
    static void Busy();
};

#pragma once
// Calls whose depth the network decides: evaluation, ignore states, data
// needs, change notices, impact and the collecting walks recurse once per
// level of a network, and a network read from outside may be far deeper than
// any stack. Each such recursion passes through Run, which makes the call on
// the current stack while there is room, and otherwise on a fresh stack of
// its own, while the caller waits. The stack thus grows with the network,
// and nothing else changes: the call and its results are the same.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

class TDeepCall {
public:
    template <typename Call>
    static auto Run(Call&& aCall)
    {
        if (!StackIsLow())
            return aCall();
        using Result = decltype(aCall());
        if constexpr (std::is_void_v<Result>) {
            RunOnFreshStack(&Invoke<Call>, &aCall);
        } else {
            std::optional<std::remove_cvref_t<Result>> result;
            auto keep = [&] { result.emplace(aCall()); };
            RunOnFreshStack(&Invoke<decltype(keep)>, &keep);
            return std::remove_cvref_t<Result>(std::move(*result));
        }
    }

    // Whether the current stack is near its end.
    static bool StackIsLow()
    {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        return here < (tLowest != 0 ? tLowest : LowestOfThisThread());
    }

private:
    // The lowest address this thread's calls may reach before moving on; 0
    // until the thread first asks.
    static inline thread_local std::uintptr_t tLowest = 0;
    static std::uintptr_t LowestOfThisThread();

    template <typename Call>
    static void Invoke(void* aCall)
    {
        (*static_cast<std::remove_reference_t<Call>*>(aCall))();
    }
    // Runs aBody(aContext) on a new stack and passes its exception on.
    static void RunOnFreshStack(void (*aBody)(void*), void* aContext);
};

// The clock (SDL's ticks, or a headless run's own) and the random numbers.
#include "kit/kit.h"
#include "kit/core/core_state.h"

#include <chrono>
#include <ctime>
#include <thread>

using namespace kit;
using namespace kit::core;

// ---- Clock and random numbers ----
int KitNowMilliseconds(int) {
    // With the virtual clock, time moves only through KitWaitUntil and KitAdvanceClock, and the
    // 64-bit count is cut to int.
    if (Set().headless && Set().headlessOptions.virtualClock)
        return static_cast<int>(St().virtualMs);
    return static_cast<int>(SDL_GetTicks());
}

void KitWaitUntil(int ms) {
    if (Set().headless && Set().headlessOptions.virtualClock) {
        // A virtual wait jumps the clock forward to ms, never back, and returns at once.
        if (ms > St().virtualMs) St().virtualMs = ms;
        return;
    }
    for (;;) {
        // The time left is measured again after each sleep, since a sleep may end early or late.
        int left = ms - static_cast<int>(SDL_GetTicks());
        if (left <= 0) return;
        // Coarse sleep until close, then short sleeps: no spinning core.
        if (left > 2) std::this_thread::sleep_for(std::chrono::milliseconds(left - 2));
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

KitDateTime KitLocalTime() {
    std::tm t{};
    if (Set().headless && Set().headlessOptions.virtualClock) {
        constexpr std::time_t kVirtualStart = 1767225600;   // 2026-01-01 00:00 UTC
        // Virtual time counts whole seconds from a fixed start and is read as UTC, so the result
        // does not depend on the machine's clock or zone.
        const std::time_t now = kVirtualStart + static_cast<std::time_t>(St().virtualMs / 1000);
        gmtime_r(&now, &t);
    } else {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &t);
    }
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
}

int KitRandom(int n) {
    if (n < 0) return 0;
    // Multiplies and shifts instead of taking a modulo, giving 0 to n inclusive: for n = 5, the
    // largest draw gives (2^32 - 1) * 6 >> 32 = 5.
    std::uint64_t r = static_cast<std::uint64_t>(Rng()()) * (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) + 1u);
    return static_cast<int>(static_cast<std::uint32_t>(r >> 32));
}

void KitSeedRandom(std::uint32_t seed) { Rng().seed(seed); }

void KitAdvanceClock(int ms) {
    // Zero and negative steps are ignored.
    if (ms > 0) St().virtualMs += ms;
}

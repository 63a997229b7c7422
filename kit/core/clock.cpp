// The clock (SDL's ticks, or a headless run's own) and the random numbers.
#include "kit/kit.h"
#include "kit/core/core_state.h"

#include <chrono>
#include <thread>

using namespace kit;
using namespace kit::core;

// ---- Clock and random numbers ----
int KitNowMilliseconds(int) {
    if (Set().headless && Set().headlessOptions.virtualClock)
        return static_cast<int>(St().virtualMs);
    return static_cast<int>(SDL_GetTicks());
}

void KitWaitUntil(int ms) {
    if (Set().headless && Set().headlessOptions.virtualClock) {
        if (ms > St().virtualMs) St().virtualMs = ms;
        return;
    }
    for (;;) {
        int left = ms - static_cast<int>(SDL_GetTicks());
        if (left <= 0) return;
        // Coarse sleep until close, then short sleeps: no spinning core.
        if (left > 2) std::this_thread::sleep_for(std::chrono::milliseconds(left - 2));
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

int KitRandom(int n) {
    if (n < 0) return 0;
    std::uint64_t r = static_cast<std::uint64_t>(Rng()()) * (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) + 1u);
    return static_cast<int>(static_cast<std::uint32_t>(r >> 32));
}

void KitSeedRandom(std::uint32_t seed) { Rng().seed(seed); }

void KitAdvanceClock(int ms) {
    if (ms > 0) St().virtualMs += ms;
}

// The kit started headless for a target whose every file read gives the
// bytes of the input being run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/kit.h"

// The input being run: set at the start of each.
struct FuzzInput {
    static inline const std::uint8_t* data = nullptr;
    static inline std::size_t size = 0;
};

inline void StartKitOverTheInput() {
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    if (KitStartUp() != 0) std::abort();
    KitSetFileReader([](const char16_t*, std::vector<std::uint8_t>& out, std::uint64_t) {
        out.assign(FuzzInput::data, FuzzInput::data + FuzzInput::size);
        return true;
    });
}

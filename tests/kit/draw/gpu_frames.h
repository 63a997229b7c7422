// Frames drawn by SDL's accelerated renderer (OpenGL on a virtual display)
// with the kit's shortcuts on and off, for the tests that hold the GPU's
// roads to the plain one.
#pragma once

#include "tests/common/virtual_display.h"
#include "tests/kit/core_fixture.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace gpu_frames {

inline std::uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

struct Pictures {
    int sky, small, soft;
};

inline Pictures MakePictures() {
    std::vector<std::uint32_t> sky(1280 * 720);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) sky[static_cast<std::size_t>(y) * 1280 + x] = Argb(255, x * 7 % 256, y * 3 % 256, (x ^ y) % 256);
    std::vector<std::uint32_t> small(40 * 30);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = Argb(255, static_cast<int>(i % 256), 80, 200);
    std::vector<std::uint32_t> soft(50 * 50, 0);
    for (int y = 10; y < 40; ++y)
        for (int x = 5; x < 45; ++x) soft[static_cast<std::size_t>(y) * 50 + x] = Argb(x * 5, 200, y * 6, 30);
    return {kit::CreateImageFromPixels(1280, 720, std::move(sky)), kit::CreateImageFromPixels(40, 30, std::move(small)),
            kit::CreateImageFromPixels(50, 50, std::move(soft))};
}

// Points the kit at the virtual display, on one llvmpipe thread so that its
// frames come out the same every run; false when there is no display.
inline bool UseVirtualDisplay(const test_display::VirtualDisplay& display) {
    if (display.name().empty()) return false;
    return setenv("DISPLAY", display.name().c_str(), 1) == 0 && setenv("LP_NUM_THREADS", "1", 0) == 0;
}

using Step = std::function<void(const Pictures&)>;

// The back screen after each step, drawn by the accelerated renderer.
inline std::vector<std::vector<std::uint32_t>> DrawFrames(bool shortcuts, const std::vector<Step>& steps) {
    KitHeadlessOptions options;
    options.accelerated = true;
    KitEnableHeadless(options);
    if (KitStartUp() != 0) return {};
    std::vector<std::vector<std::uint32_t>> frames;
    if (KitRendererName().substr(0, 6) == "opengl") {
        kit::SetDrawShortcuts(shortcuts);
        KitSetDrawTarget(KitBackScreen);
        const Pictures p = MakePictures();
        for (const Step& step : steps) {
            step(p);
            frames.emplace_back();
            EXPECT_TRUE(KitReadBackScreen(frames.back()));
            KitPresent();
        }
    }
    KitShutDown();
    return frames;
}

// Each frame of both roads alike, pixel for pixel.
inline void ExpectSameFrames(const std::vector<std::vector<std::uint32_t>>& plain,
                             const std::vector<std::vector<std::uint32_t>>& fast) {
    ASSERT_EQ(plain.size(), fast.size());
    for (std::size_t f = 0; f < plain.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < plain[f].size(); ++i)
            if (plain[f][i] != fast[f][i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at x " << first % 1280 << " y " << first / 1280;
    }
}

} // namespace gpu_frames

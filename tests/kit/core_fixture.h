// A headless kit started for each test, with pixel probes.
#pragma once

#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class KitCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitHeadlessOptions options;
        KitEnableHeadless(options);
        ASSERT_EQ(KitStartUp(), 0);
        KitSetDrawTarget(KitBackScreen);
    }
    void TearDown() override { KitShutDown(); }

    // A picture filled with one 0xAARRGGBB colour.
    static int Solid(int w, int h, std::uint32_t argb) {
        return kit::CreateImageFromPixels(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb));
    }
    static int FromPixels(int w, int h, std::vector<std::uint32_t> px) {
        return kit::CreateImageFromPixels(w, h, std::move(px));
    }
    // Fills the back screen with an opaque colour, whatever the blend state.
    static void Fill(int r, int g, int b) {
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
        KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(r, g, b), 1);
    }
    std::uint32_t Px(int x, int y) {
        if (!fresh_) {
            EXPECT_TRUE(KitReadBackScreen(back_));
            fresh_ = true;
        }
        return back_[static_cast<std::size_t>(y) * 1280 + x] & 0xffffff;
    }
    // Call after drawing, before probing again.
    void Reread() { fresh_ = false; }

    std::vector<std::uint32_t> back_;
    bool fresh_ = false;
};

// Channel-wise comparison with a small tolerance for rounding.
inline ::testing::AssertionResult NearRgb(std::uint32_t got, std::uint32_t want, int tol = 2) {
    for (int s = 0; s <= 16; s += 8) {
        int a = static_cast<int>((got >> s) & 255), b = static_cast<int>((want >> s) & 255);
        if (a - b > tol || b - a > tol) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "got %06x, want %06x", got & 0xffffff, want & 0xffffff);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

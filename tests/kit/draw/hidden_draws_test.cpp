// Draws left out under a cover: the frame is the one drawn in full, and a
// cover that does not come (or a read over the left-out draws) is counted.
#include "tests/kit/core_fixture.h"

#include <functional>

namespace {

std::vector<std::uint32_t> Pattern(int w, int h, int seed) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | static_cast<std::uint32_t>((x * seed) % 256) << 16 |
                                                      static_cast<std::uint32_t>((y * 3 + seed) % 256) << 8 |
                                                      static_cast<std::uint32_t>((x ^ y) % 256);
    return px;
}

class KitHiddenDrawsTest : public KitCoreTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KitCoreTest::SetUp());
        sky = FromPixels(1280, 720, Pattern(1280, 720, 7));
        std::vector<std::uint32_t> soft(64 * 64);
        for (std::size_t i = 0; i < soft.size(); ++i) soft[i] = static_cast<std::uint32_t>(i % 256) << 24 | 0x30C040u;
        spark = FromPixels(64, 64, std::move(soft));
        small = FromPixels(100, 80, Pattern(100, 80, 3));
    }
    // What a scene under a dialog draws: blends of every mode, a rectangle,
    // and a screen picture drawn on meanwhile.
    void SceneBelow(int screen) {
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(0, 0, small, 0);
        KitSetBlendMode(KitBlendAlpha, 180);
        KitDrawImageRotated(400, 300, 1.7, 0.4, spark, 1);
        KitSetBlendMode(KitBlendSub, 90);
        KitDrawImage(700, 200, spark, 1);
        KitSetBlendMode(KitBlendAdd, 255);
        KitDrawRectangle(100, 100, 600, 500, KitMakeColor(40, 60, 80), 1);
        KitSetDrawTarget(screen);
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(30, 40, small, 0);
        KitSetDrawTarget(KitBackScreen);
    }
    // The dialog: its backdrop over every pixel, then what lies on it.
    void Dialog(int screen) {
        KitSetBlendMode(KitBlendAlpha, 255);
        KitDrawImageStretched(0, 0, 1280, 720, sky, 0);
        KitSetBlendMode(KitBlendAlpha, 128);
        KitDrawImage(0, 0, screen, 1);
        KitDrawImage(500, 500, spark, 1);
        KitSetBlendMode(KitBlendNone, 255);
    }
    std::vector<std::uint32_t> Frame(bool hide) {
        const int screen = KitCreateScreenImage(1280, 720, 1);
        KitClearDrawTarget(nullptr);
        if (hide) KitHideBackScreenDraws(1);
        SceneBelow(screen);
        if (hide) KitHideBackScreenDraws(0);
        Dialog(screen);
        std::vector<std::uint32_t> px;
        EXPECT_TRUE(KitReadBackScreen(px));
        KitReleaseHandle(screen);
        return px;
    }
    int sky = -1, spark = -1, small = -1;
};

TEST_F(KitHiddenDrawsTest, AFrameWithDrawsHiddenUnderItsCoverIsTheFrameDrawnInFull) {
    const auto full = Frame(false);
    const auto hidden = Frame(true);
    EXPECT_TRUE(full == hidden);
    KitPresent();
    EXPECT_TRUE(Frame(true) == full);
    EXPECT_EQ(KitUncoveredHiddenDraws(), 0);
}

TEST_F(KitHiddenDrawsTest, HiddenDrawsLeaveTheBackScreenAsItWas) {
    Fill(10, 20, 30);
    KitHideBackScreenDraws(1);
    KitDrawImage(0, 0, sky, 0);
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(200, 0, 0), 1);
    KitClearDrawTarget(nullptr);
    EXPECT_EQ(Px(5, 5), 0x0A141Eu);
    EXPECT_EQ(Px(1279, 719), 0x0A141Eu);
    KitHideBackScreenDraws(0);
    KitClearDrawTarget(nullptr);  // a full clear is a cover too
    EXPECT_EQ(KitUncoveredHiddenDraws(), 0);
}

// Each way the back screen can be used first once the draws were hidden:
// only a picture or a clear replacing every pixel keeps the promise.
TEST_F(KitHiddenDrawsTest, WhatComesFirstAfterHiddenDrawsIsCheckedToCoverThem) {
    struct Case {
        const char* what;
        std::function<void()> first;
        long counted;
    };
    const std::vector<Case> cases = {
        {"an opaque copy of every pixel", [&] { KitSetBlendMode(KitBlendNone, 255); KitDrawImage(0, 0, sky, 0); }, 0},
        {"a picture at full strength", [&] { KitSetBlendMode(KitBlendAlpha, 255); KitDrawImage(0, 0, sky, 1); }, 0},
        {"a full clear", [] { KitClearDrawTarget(nullptr); }, 0},
        {"a picture at half strength", [&] { KitSetBlendMode(KitBlendAlpha, 128); KitDrawImage(0, 0, sky, 0); }, 1},
        {"a tinted picture", [&] { KitSetBrightness(255, 200, 255); KitDrawImage(0, 0, sky, 0); }, 1},
        {"a picture a pixel short", [&] { KitDrawImageStretched(1, 0, 1280, 720, sky, 0); }, 1},
        {"a picture with its transparency", [&] { KitDrawImageStretched(0, 0, 1280, 720, spark, 1); }, 1},
        {"a rectangle", [] { KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(1, 2, 3), 1); }, 1},
        {"a cleared part", [] { const int r[4] = {0, 0, 1280, 720}; KitClearDrawTarget(r); }, 1},
        {"a copy of the screen", [&] { KitCopyDrawTargetToImage(0, 0, 1280, 720, KitCreateScreenImage(1280, 720, 0)); }, 1},
        {"the present", [] { KitPresent(); }, 1},
    };
    long before = KitUncoveredHiddenDraws();
    for (const Case& c : cases) {
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
        KitHideBackScreenDraws(1);
        KitDrawImage(10, 10, small, 0);
        KitHideBackScreenDraws(0);
        c.first();
        KitSetBrightness(255, 255, 255);
        KitDrawImage(20, 20, small, 0);  // settled: nothing more is counted
        EXPECT_EQ(KitUncoveredHiddenDraws() - before, c.counted) << c.what;
        before = KitUncoveredHiddenDraws();
    }
}

TEST_F(KitHiddenDrawsTest, AReadOrPresentWhileHidingIsCountedAndThePresentEndsIt) {
    KitHideBackScreenDraws(1);
    KitCopyDrawTargetToImage(0, 0, 1280, 720, KitCreateScreenImage(1280, 720, 0));
    EXPECT_EQ(KitUncoveredHiddenDraws(), 1);
    KitPresent();
    EXPECT_EQ(KitUncoveredHiddenDraws(), 2);
    Fill(50, 60, 70);  // the next frame draws again
    EXPECT_EQ(Px(640, 360), 0x323C46u);
}

}  // namespace

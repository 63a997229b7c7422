// On OpenGL a blur reads the screen and sends it back in the order OpenGL
// keeps pixels, not through SDL's: the blurred backdrops match the plain road.
#include "tests/kit/draw/gpu_frames.h"

namespace {

using namespace gpu_frames;

TEST(KitGpuCaptures, BlurredScreensMatchThePlainRoad) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    // The handles live across the steps of one run.
    static int backdrop = 0, withAlpha = 0, odd = 0;
    const std::vector<Step> steps = {
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitDrawImage(600, 300, p.soft, 1);
        },
        // The frame shown blurred onto a screen; a screen with alpha and an
        // odd-sized one blurred in place.
        [](const Pictures& p) {
            backdrop = KitCreateScreenImage(1280, 720, 1);
            withAlpha = KitCreateScreenImage(1280, 720, 1);
            odd = KitCreateScreenImage(301, 199, 0);
            EXPECT_EQ(KitBlurShownFrameToImage(backdrop, 6), 0);
            KitSetDrawTarget(withAlpha);
            KitClearDrawTarget(nullptr);
            KitDrawImage(-200, 100, p.sky, 0);
            KitDrawImage(40, 40, p.soft, 1);
            KitSetDrawTarget(odd);
            KitDrawImage(-50, -70, p.sky, 0);
            KitSetDrawTarget(KitBackScreen);
            EXPECT_EQ(KitBlurImage(withAlpha, 6), 0);
            EXPECT_EQ(KitBlurImage(odd, 3), 0);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, backdrop, 0);
            KitSetBlendMode(KitBlendAlpha, 160);
            KitDrawImage(0, 0, withAlpha, 1);
            KitSetBlendMode(KitBlendNone, 0);
            KitDrawImage(900, 500, odd, 0);
        },
        // Blurred again, from what it holds.
        [](const Pictures&) {
            EXPECT_EQ(KitBlurImage(backdrop, 3), 0);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, backdrop, 0);
            for (int* h : {&backdrop, &withAlpha, &odd}) KitReleaseHandle(*h);
        },
    };
    const auto plain = DrawFrames(false, steps);
    const auto fast = DrawFrames(true, steps);
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
}

} // namespace

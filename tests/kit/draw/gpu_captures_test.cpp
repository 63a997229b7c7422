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

// The rows under the overlays are kept by blits and read back in OpenGL's
// order: the frame shown is blurred as it stood under them, as on the plain
// road, and as the frame under them blurred by itself.
TEST(KitGpuCaptures, TheShownFrameIsBlurredUnderItsOverlaysAsOnThePlainRoad) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    static int backdrop = 0, under = 0;
    const auto frame = [](const Pictures& p, int shift) {
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 0);
        KitDrawImage(0, 0, p.sky, 0);
        KitDrawImage(300 + shift, 200, p.small, 0);
        if (shift > 0) KitCopyDrawTargetToImage(0, 0, 1280, 720, under);
        KitBeginOverlayDraws();
        for (const int y : {0, 560}) {
            KitSetBlendMode(KitBlendAlpha, 170);
            KitDrawRectangle(0, y, 1280, y + 40, KitMakeColor(240, 240, 250), 1);
            KitDrawImageRotated(700, y + 20, 1.0, 0.4, p.soft, 1);
            KitSetBlendMode(KitBlendNone, 0);
        }
        KitEndOverlayDraws();
    };
    const std::vector<Step> steps = {
        [&frame](const Pictures& p) {
            backdrop = KitCreateScreenImage(1280, 720, 0);
            under = KitCreateScreenImage(1280, 720, 0);
            frame(p, 0);
        },
        [&frame](const Pictures& p) { frame(p, 50); },
        [](const Pictures&) {
            EXPECT_EQ(KitShownFrameUnderOverlays(), 1);
            EXPECT_EQ(KitBlurShownFrameToImage(backdrop, 6), 0);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, backdrop, 0);
        },
        [](const Pictures&) {
            EXPECT_EQ(KitBlurImage(under, 6), 0);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, under, 0);
            for (int* h : {&backdrop, &under}) KitReleaseHandle(*h);
        },
    };
    const auto plain = DrawFrames(false, steps);
    const auto fast = DrawFrames(true, steps);
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
    ASSERT_EQ(fast.size(), 4u);
    EXPECT_TRUE(fast[2] == fast[3]) << "the backdrop is not the frame under the overlays";
}

} // namespace

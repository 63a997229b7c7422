// On SDL's accelerated renderer GPU draws wait until something needs the
// target, a later opaque draw covering some drops them, and large copies
// are OpenGL's blits: the frames match the plain road's draw for draw.
#include "tests/kit/draw/gpu_frames.h"

#include <string>

namespace {

using namespace gpu_frames;

TEST(KitGpuDraw, CoveredDrawsAndBlitsMatchThePlainRoad) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    const std::vector<Step> steps = {
        // Draws under a full copy are left out; those over it, and those a
        // cover lies over only in part, stay. Copies partly off the screen,
        // tinted, or stretched over whole pixels.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            for (int i = 0; i < 20; ++i) KitDrawImage(i * 61, i * 33, p.small, 0);
            KitDrawImage(500, 300, p.soft, 1);
            KitDrawImage(0, 0, p.sky, 0);
            KitDrawImage(100, 100, p.soft, 1);
            KitDrawImage(380, 180, p.small, 0); // half under the rectangle below
            KitDrawImage(420, 220, p.small, 0); // wholly under it
            KitDrawRectangle(400, 200, 900, 500, KitMakeColor(40, 60, 200), 1);
            KitDrawImage(300, 250, p.sky, 0);
            KitDrawImageStretched(-40, 600, 520, 780, p.small, 0);
            KitSetBrightness(200, 120, 255);
            KitDrawImage(-700, -400, p.sky, 0);
            KitSetBrightness(255, 255, 255);
            KitSetBlendMode(KitBlendAlpha, 120);
            KitDrawImage(640, 0, p.sky, 0);
            KitSetBlendMode(KitBlendNone, 0);
        },
        // Held draws on a screen picture land before it is drawn from,
        // before a picture they read is let go, and on their own target.
        [](const Pictures& p) {
            const int screen = KitCreateScreenImage(1280, 720, 0);
            const int withAlpha = KitCreateScreenImage(1280, 720, 1);
            const int gone = KitCreateSubImage(0, 0, 640, 360, p.sky);
            KitSetDrawTarget(screen);
            KitDrawImage(200, 100, p.sky, 0);
            KitDrawImage(10, 10, p.soft, 1);
            KitDrawImage(700, 400, gone, 0);
            KitReleaseHandle(gone);
            KitSetDrawTarget(withAlpha);
            KitDrawImage(-300, 50, p.sky, 0);
            KitSetDrawTarget(KitBackScreen);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, screen, 0);
            KitDrawImage(0, 0, withAlpha, 1);
            // A cut of another screen reads it while the back screen's draws wait.
            const int cut = KitCreateSubImage(100, 100, 400, 300, screen);
            KitDrawImage(800, 380, cut, 0);
            KitReleaseHandle(cut);
            KitReleaseHandle(screen);
            KitReleaseHandle(withAlpha);
        },
    };
    const auto plain = DrawFrames(false, steps);
    const auto fast = DrawFrames(true, steps);
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
}

} // namespace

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

// A picture with clear margins stretched a whole number of times is drawn
// over its visible parts alone, each landing on the same pixels and
// sampling the same texels as in the whole stretch; other stretches stay whole.
TEST(KitGpuDraw, StretchedPicturesWithClearPartsMatchThePlainRoad) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    const Step step = [](const Pictures& p) {
        // Beams on clear ground, a few pixels wide, as a title's light is.
        std::vector<std::uint32_t> light(320 * 200, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if ((x / 9) % 5 == 1 || (y > 150 && x > 250))
                    light[static_cast<std::size_t>(y) * 320 + x] = Argb((x * 13 + y) % 256, 250, (y * 5) % 256, x % 256);
        const int beams = kit::CreateImageFromPixels(320, 200, std::move(light));
        KitClearDrawTarget(nullptr);
        KitDrawImage(0, 0, p.sky, 0);
        struct Case {
            int mode, strength, x1, y1, x2, y2;
            int srcX, srcY, srcW, srcH;
        };
        for (const Case& c : {Case{KitBlendAdd, 255, 0, -150, 1280, 650, 0, 0, 320, 200},     // 4 x 4, past the top
                              Case{KitBlendAlpha, 140, 13, 301, 333, 901, 0, 0, 320, 200},    // 1 x 3
                              Case{KitBlendAdd, 200, -7, 500, 1273, 700, 0, 100, 320, 100},   // a part, 4 x 2
                              Case{KitBlendAlpha, 255, 100, 40, 580, 340, 10, 20, 160, 150},  // 3 x 2, a part
                              Case{KitBlendAdd, 255, 700, 10, 1190, 410, 0, 0, 320, 200}}) {  // not whole times
            KitSetBlendMode(c.mode, c.strength);
            KitDrawImagePartStretched(c.x1, c.y1, c.x2, c.y2, c.srcX, c.srcY, c.srcW, c.srcH, beams, 1);
        }
        KitSetBlendMode(KitBlendNone, 0);
        KitReleaseHandle(beams);
    };
    const auto plain = DrawFrames(false, {step});
    const auto fast = DrawFrames(true, {step});
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
}

} // namespace

// On SDL's accelerated renderer GPU draws wait until something needs the
// target, a later opaque draw covering some drops them, and large copies
// are OpenGL's blits, unblended fills its clears, added pictures leave out
// their black and stretched ones their transparent places: the frames match
// the plain road's draw for draw.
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
        // Pictures added without their alpha go over their parts that are
        // not black: one black all over, one with a transparent frame, one
        // opaque and mostly black, with a line of blue alone far from its
        // coloured end and black dots in that, tinted and off the edge.
        // Stretched or turned, one adding only black is left out whole.
        [](const Pictures& p) {
            std::vector<std::uint32_t> px(128 * 48);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 128; ++x)
                    px[static_cast<std::size_t>(y) * 128 + x] = x == 3 && y % 5 == 0     ? Argb(255, 0, 0, 150)
                                                                : x < 96 || (x + y) % 7 == 0 ? Argb(255, 0, 0, 0)
                                                                                             : Argb(255, x * 2, 90, y * 5);
            const int halves = kit::CreateImageFromPixels(128, 48, std::move(px));
            const int black = KitCreateSubImage(0, 0, 50, 8, p.soft);
            const int framed = KitCreateSubImage(0, 0, 50, 30, p.soft);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitSetBlendMode(KitBlendAdd, 200);
            KitDrawImage(100, 100, black, 0);
            KitDrawImage(200, 100, framed, 0);
            KitDrawImage(300, 100, halves, 0);
            KitDrawImage(1250, 700, halves, 0);
            KitSetBrightness(90, 255, 40);
            KitDrawImage(400, 100, framed, 0);
            KitDrawImage(500, 100, halves, 1);
            KitSetBrightness(255, 255, 255);
            // Stretched and turned: black adds nothing, the rest as SDL draws it.
            KitDrawImageStretched(600, 100, 900, 400, black, 0);
            KitDrawImageStretched(600, 420, 900, 700, framed, 0);
            KitDrawImageRotated(1000, 300, 3.0, 0.4, black, 1, 0);
            KitDrawImageRotated(1000, 500, 3.0, 0.4, halves, 0, 1);
            // Blended, a picture transparent all over changes nothing either.
            KitSetBlendMode(KitBlendAlpha, 200);
            KitDrawImageStretched(100, 300, 500, 600, black, 1);
            KitDrawImageStretched(100, 420, 500, 700, framed, 1);
            KitSetBlendMode(KitBlendNone, 0);
            for (const int h : {halves, black, framed}) KitReleaseHandle(h);
        },
        // Unblended fills are clears of their box: over the screen's edge,
        // tinted, on a screen with alpha, and cut by a small hole's clip.
        [](const Pictures& p) {
            const int withAlpha = KitCreateScreenImage(400, 300, 1);
            KitSetDrawTarget(withAlpha);
            KitDrawRectangle(20, 30, 380, 250, KitMakeColor(200, 40, 90), 1);
            KitDrawRectangle(-50, 200, 100, 400, KitMakeColor(3, 250, 128), 1);
            KitSetDrawTarget(KitBackScreen);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitDrawRectangle(1200, 650, 1400, 800, KitMakeColor(17, 99, 201), 1);
            KitSetBrightness(128, 255, 64);
            KitDrawRectangle(100, 100, 300, 180, KitMakeColor(255, 255, 255), 1);
            KitSetBrightness(255, 255, 255);
            KitSetBlendMode(KitBlendAlpha, 200);
            KitDrawImage(600, 100, withAlpha, 1);
            KitSetBlendMode(KitBlendNone, 0);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskFillRectangle(500, 450, 620, 560, 1);
            KitSetMaskTest(1);
            KitDrawRectangle(450, 400, 700, 600, KitMakeColor(250, 200, 10), 1);
            KitSetMaskTest(0);
            KitReleaseHandle(withAlpha);
        },
        // Stretched pictures with transparency, blended or added, go over
        // their visible parts' places: odd scales, mirrored, tinted, off the
        // edge, a picture of scattered dots, and through a small hole's clip.
        [](const Pictures& p) {
            std::vector<std::uint32_t> px(90 * 70, 0);
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 90; ++x)
                    if ((x % 23 < 3 && y % 17 < 4) || (x > 60 && y > 50)) px[static_cast<std::size_t>(y) * 90 + x] = Argb(90 + x, 250 - y, x * 2, 60);
            const int dots = kit::CreateImageFromPixels(90, 70, std::move(px));
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitDrawImageStretched(10, 10, 147, 93, p.soft, 1);
            KitDrawImageStretched(400, 10, 200, 250, p.soft, 1);
            KitDrawImageStretched(450, 300, 1033, 677, dots, 1);
            KitDrawImageStretched(1250, 680, 1301, 719, dots, 1);
            KitSetBlendMode(KitBlendAlpha, 170);
            KitSetBrightness(255, 120, 60);
            KitDrawImageStretched(700, 20, 1170, 290, dots, 1);
            KitSetBrightness(255, 255, 255);
            KitSetBlendMode(KitBlendAdd, 220);
            KitDrawImageStretched(80, 600, 30, 260, dots, 1);
            KitDrawImagePartStretched(100, 300, 380, 520, 20, 5, 60, 60, dots, 1);
            KitSetBlendMode(KitBlendNone, 0);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskFillRectangle(500, 350, 640, 470, 1);
            KitSetMaskTest(1);
            KitDrawImage(500, 350, p.small, 0);
            KitDrawImageStretched(470, 330, 700, 500, dots, 1);
            KitSetMaskTest(0);
            KitReleaseHandle(dots);
        },
    };
    const auto plain = DrawFrames(false, steps);
    const auto fast = DrawFrames(true, steps);
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
}

// Neighbouring bands of a stretched picture with transparency go as one
// draw where their columns differ little: a figure leaning row by row, one
// whose halves swap sides from band to band (never joined), and one with
// clear rows between its parts, stretched, mirrored and cut by the edge.
TEST(KitGpuDraw, StretchedPicturesJoinedBandsMatchThePlainRoad) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    const Step step = [](const Pictures& p) {
        constexpr int kW = 160, kH = 240;
        const auto make = [](auto visible) {
            std::vector<std::uint32_t> px(static_cast<std::size_t>(kW) * kH, 0);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (visible(x, y)) px[static_cast<std::size_t>(y) * kW + x] = Argb(60 + (x + y) % 190, 240 - y % 200, x, 90);
            return kit::CreateImageFromPixels(kW, kH, std::move(px));
        };
        const int leaning = make([](int x, int y) { return x >= y / 3 && x < y / 3 + 60 + y % 7; });
        const int swapping = make([](int x, int y) { return (y / 6) % 2 == 0 ? x < 20 : x >= 140; });
        const int gapped = make([](int x, int y) { return (y / 30) % 3 != 1 && x > 40 + y % 50 && x < 120; });
        KitClearDrawTarget(nullptr);
        KitDrawImage(0, 0, p.sky, 0);
        struct Case {
            int mode, strength, x1, y1, x2, y2, picture;
        };
        for (const Case& c : {Case{KitBlendNone, 0, 20, 20, 262, 501, leaning},
                              Case{KitBlendAdd, 200, 560, 600, 300, 120, leaning},        // mirrored both ways
                              Case{KitBlendAlpha, 255, 330, 30, 650, 510, swapping},
                              Case{KitBlendAlpha, 150, 700, -100, 1001, 450, gapped},     // past the top
                              Case{KitBlendNone, 0, 1100, 400, 1400, 820, gapped}}) {     // past the corner
            KitSetBlendMode(c.mode, c.strength);
            KitDrawImageStretched(c.x1, c.y1, c.x2, c.y2, c.picture, 1);
        }
        KitSetBlendMode(KitBlendNone, 0);
        for (int h : {leaning, swapping, gapped}) KitReleaseHandle(h);
    };
    const auto plain = DrawFrames(false, {step});
    const auto fast = DrawFrames(true, {step});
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

// A picture drawn again right where it was just drawn is left out where
// that changes no pixel: an opaque one blended over its own copy (a
// title's sky at its glow's strength), one of opaque and clear pixels alone
// blended again (a window's frame). Drawn again anywhere else, tinted,
// added, stretched, or with pixels of their own strength, it stays.
TEST(KitGpuDraw, PicturesDrawnAgainInPlaceMatchThePlainRoad) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    const Step step = [](const Pictures& p) {
        // A frame of opaque bars round a clear hole, and the same with its
        // bars half seen.
        const auto frame = [](int alpha) {
            std::vector<std::uint32_t> px(200 * 120, 0);
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 200; ++x)
                    if (x < 20 || x >= 180 || y < 15 || y >= 105) px[static_cast<std::size_t>(y) * 200 + x] = Argb(alpha, x, 255 - y, 90);
            return kit::CreateImageFromPixels(200, 120, std::move(px));
        };
        const int solid = frame(255), seen = frame(130);
        KitClearDrawTarget(nullptr);
        struct Case {
            int mode, strength, image, x, y, tint;
        };
        for (const Case& c : {// An opaque picture blended over its copy; a copy a row off.
                              Case{KitBlendNone, 0, p.sky, 0, 260, 255}, Case{KitBlendAlpha, 90, p.sky, 0, 260, 255},
                              Case{KitBlendNone, 0, p.sky, 0, -460, 255}, Case{KitBlendAlpha, 200, p.sky, 0, -459, 255},
                              // Tinted, or added, over its copy.
                              Case{KitBlendNone, 0, p.small, 300, 300, 255}, Case{KitBlendAlpha, 120, p.small, 300, 300, 90},
                              Case{KitBlendNone, 0, p.small, 400, 300, 255}, Case{KitBlendAdd, 120, p.small, 400, 300, 255},
                              // Opaque and clear pixels twice; half seen ones twice.
                              Case{KitBlendAlpha, 255, solid, 100, 400, 255}, Case{KitBlendAlpha, 255, solid, 100, 400, 255},
                              Case{KitBlendAlpha, 255, seen, 400, 400, 255}, Case{KitBlendAlpha, 255, seen, 400, 400, 255},
                              // Thinned the second time; a row off.
                              Case{KitBlendAlpha, 255, solid, 700, 400, 255}, Case{KitBlendAlpha, 180, solid, 700, 400, 255},
                              Case{KitBlendAlpha, 255, solid, 950, 400, 255}, Case{KitBlendAlpha, 255, solid, 950, 401, 255}}) {
            KitSetBlendMode(c.mode, c.strength);
            KitSetBrightness(c.tint, 255, c.tint);
            KitDrawImage(c.x, c.y, c.image, 1);
        }
        // Stretched alike twice, a frame's clear and opaque texels may
        // still blend at their meeting.
        KitSetBlendMode(KitBlendAlpha, 255);
        KitSetBrightness(255, 255, 255);
        for (int i = 0; i < 2; ++i) KitDrawImageStretched(1000, 50, 1250, 330, seen, 1);
        KitSetBlendMode(KitBlendNone, 0);
        KitReleaseHandle(solid);
        KitReleaseHandle(seen);
    };
    const auto plain = DrawFrames(false, {step});
    const auto fast = DrawFrames(true, {step});
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
}

// Cut pictures drawn in turn, unscaled or a whole number of times
// stretched, take their texels from the sheet they were cut from: the
// pixels are their own, opaque, clear or partly clear, however blended,
// and once the sheet is let go.
TEST(KitGpuDraw, CutPicturesMatchThePlainRoad) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    const Step step = [](const Pictures& p) {
        std::vector<std::uint32_t> tiles(96 * 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 96; ++x) {
                // Left half opaque, right half clear in places and partly clear.
                const int a = x < 48 ? 255 : (x + y) % 7 == 0 ? 0 : (x * 9 + y * 5) % 256;
                tiles[static_cast<std::size_t>(y) * 96 + x] = Argb(a, x * 11 % 256, y * 13 % 256, (x * y) % 256);
            }
        const int sheet = kit::CreateImageFromPixels(96, 48, std::move(tiles));
        std::vector<int> cuts;
        for (int y = 0; y < 48; y += 12)
            for (int x = 0; x < 96; x += 12) cuts.push_back(KitCreateSubImage(x, y, 12, 12, sheet));
        KitClearDrawTarget(nullptr);
        KitDrawImage(0, 0, p.sky, 0);
        struct Case {
            int mode, strength, scale, trans;
        };
        const Case cases[] = {{KitBlendNone, 0, 3, 1}, {KitBlendAlpha, 255, 3, 1}, {KitBlendAlpha, 140, 1, 1},
                              {KitBlendAdd, 200, 2, 0}, {KitBlendNone, 0, 1, 0},    {KitBlendAlpha, 255, 3, 0}};
        int y = 0;
        for (const Case& c : cases) {
            KitSetBlendMode(c.mode, c.strength);
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                const int x = static_cast<int>(i) * 12 * c.scale;
                KitDrawImageStretched(x, y, x + 12 * c.scale, y + 12 * c.scale, cuts[(i * 5) % cuts.size()], c.trans);
            }
            y += 12 * c.scale + 4;
            if (c.scale == 1) KitDrawImageStretched(700, y, 717, y + 30, cuts[3], c.trans); // not whole times
        }
        // The draws held so far are made while the sheet lives.
        kit::FlushPendingDraws();
        KitReleaseHandle(sheet);
        KitSetBlendMode(KitBlendAlpha, 255);
        for (std::size_t i = 0; i < cuts.size(); ++i)
            KitDrawImageStretched(static_cast<int>(i) * 36, 600, static_cast<int>(i) * 36 + 36, 636, cuts[i], 1);
        KitSetBlendMode(KitBlendNone, 0);
        for (int cut : cuts) KitReleaseHandle(cut);
    };
    const auto plain = DrawFrames(false, {step});
    const auto fast = DrawFrames(true, {step});
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
}

} // namespace

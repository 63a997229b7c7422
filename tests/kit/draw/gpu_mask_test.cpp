// On SDL's accelerated renderer the mask keeps its hidden pixels on the GPU,
// and only where draws may change them: the frames match the plain road's,
// which reads the hidden pixels back and puts them back on the CPU.
#include "tests/kit/draw/gpu_frames.h"

#include <string>

namespace {

using namespace gpu_frames;

// A field-like window: hidden all round, shown inside, with a shown notch
// in the hidden frame far from the window.
void WindowMask() {
    KitMaskFillRectangle(0, 0, 1280, 720, 0);
    KitMaskFillRectangle(40, 30, 1000, 690, 1);
    KitMaskFillRectangle(1180, 560, 1240, 640, 1);
}

TEST(KitGpuMask, DrawsUnderTheMaskMatchThePlainRoad) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    const std::vector<Step> steps = {
        // Draws far apart grow the kept pixels draw by draw; a stretched
        // one lifts the clip to the window; a turned one reaches the notch
        // from the hidden frame; a rectangle and an added sky cross the edges.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            WindowMask();
            KitSetMaskTest(1);
            KitDrawImage(20, 15, p.small, 0);
            KitDrawImage(980, 670, p.small, 0);
            KitDrawImageStretched(900, 100, 1100, 260, p.soft, 1);
            KitDrawImageRotated(1175, 600, 2.0, 0.7, p.small, 0, 0);
            KitSetBlendMode(KitBlendAlpha, 160);
            KitDrawRectangle(10, 300, 1270, 340, KitMakeColor(30, 200, 90), 1);
            KitSetBlendMode(KitBlendAdd, 90);
            KitDrawImage(0, 0, p.sky, 1);
            KitSetBlendMode(KitBlendNone, 0);
            KitSetMaskTest(0);
        },
        // The same mask again, kept from the frame before: a turned draw
        // whose corners reach the hidden frame below the notch first, then
        // a lone draw in the notch.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            WindowMask();
            KitSetMaskTest(1);
            KitDrawImageRotated(1210, 650, 2.0, 0.7, p.small, 0, 0);
            KitDrawImage(1190, 590, p.soft, 1);
            KitSetMaskTest(0);
        },
        // A mask shown through pictures, then the window with a line hidden.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskDrawImage(300, 200, p.soft);
            KitMaskDrawImage(700, 500, p.small);
            KitSetMaskTest(1);
            KitDrawImageStretched(250, 150, 800, 560, p.small, 0);
            KitSetMaskTest(0);
            // A hidden line across the window, alone in its rows.
            WindowMask();
            KitMaskFillRectangle(100, 47, 400, 48, 0);
            KitSetMaskTest(1);
            KitDrawRectangle(80, 40, 420, 60, KitMakeColor(10, 10, 220), 1);
            KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(200, 10, 10), 0);
            KitDrawImageRotated(640, 360, 6.0, 2.1, p.soft, 1, 1);
            KitSetMaskTest(0);
        },
        // Large plain copies under the mask, blits on OpenGL: over the
        // window, then through a small hole, where the clip cuts them.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAdd, 120);
            KitDrawImage(0, 0, p.sky, 0);
            KitSetBlendMode(KitBlendNone, 0);
            WindowMask();
            KitSetMaskTest(1);
            KitDrawImage(0, 0, p.sky, 0);
            KitDrawImage(-300, 200, p.sky, 0);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskDrawImage(600, 300, p.soft);
            KitSetMaskTest(1);
            KitDrawImage(-200, -100, p.sky, 0);
            KitSetMaskTest(0);
        },
        // Draws the mask hides whole, or off the screen, are left out: plain,
        // stretched, turned, a rectangle; one reaching the window by two rows
        // is not. A draw crossing the window's edge then reaches where one
        // was left out, and one reaches the notch.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            WindowMask();
            KitSetMaskTest(1);
            KitDrawImage(1050, 100, p.small, 0);
            KitDrawImage(500, 2, p.small, 0); // two rows into the window
            KitDrawImageStretched(1100, 200, 1160, 280, p.soft, 1);
            KitDrawImageRotated(1100, 400, 1.0, 0.5, p.small, 0, 0);
            KitSetBlendMode(KitBlendAlpha, 150);
            KitDrawRectangle(1010, 695, 1170, 715, KitMakeColor(250, 20, 20), 1);
            KitSetBlendMode(KitBlendNone, 0);
            KitDrawImage(-100, -100, p.small, 0);
            KitDrawImage(1300, 800, p.soft, 1);
            KitDrawImageStretched(950, 90, 1120, 140, p.small, 0);
            KitDrawImage(1170, 620, p.soft, 1);
            KitSetMaskTest(0);
        },
    };
    const auto plain = DrawFrames(false, steps);
    const auto fast = DrawFrames(true, steps);
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
}

} // namespace

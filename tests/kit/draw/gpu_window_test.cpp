// On OpenGL the kit keeps its screens and large pictures in the window's order, so that a
// frame reaches the window, and a picture a screen, as a copy of rows: the
// window shows each frame as drawn, and a texture kept in another order is
// still copied by a blit with its pixels as they are.
#include "tests/kit/draw/gpu_frames.h"

#include "kit/draw/draw_state.h"

#include <string>

namespace {

using namespace gpu_frames;

// The back screen of each frame and the window after its present.
struct Shown {
    // Holds one back-screen read per step, taken before the present, and one window read per step,
    // taken after it, so that index f of each belongs to the same step.
    std::vector<std::vector<std::uint32_t>> drawn, window;
};

// Returns an empty Shown when start-up fails or the renderer is not OpenGL, which the test takes
// as its reason to skip.
Shown DrawAndShow(bool shortcuts) {
    KitHeadlessOptions options;
    options.accelerated = true;
    options.copyToWindow = true;
    KitEnableHeadless(options);
    Shown shown;
    if (KitStartUp() != 0) return shown;
    if (KitRendererName().substr(0, 6) == "opengl") {
        kit::SetDrawShortcuts(shortcuts);
        KitSetDrawTarget(KitBackScreen);
        // Checked only once the back screen is the draw target, since the check is on the target's
        // texture.
        EXPECT_TRUE(kit::draw::StoredInWindowOrder(kit::DrawTargetTexture()));
        const Pictures p = MakePictures();
        const std::vector<Step> steps = {
            [](const Pictures& q) {
                KitDrawImage(0, 0, q.sky, 0);
                KitDrawImage(333, 111, q.small, 0);
                KitDrawImage(600, 400, q.soft, 1);
            },
            // A screen picture copied back, and a masked frame.
            [](const Pictures& q) {
                const int screen = KitCreateScreenImage(1280, 720, 0);
                KitSetDrawTarget(screen);
                KitDrawImage(-200, 50, q.sky, 0);
                KitSetDrawTarget(KitBackScreen);
                KitDrawImage(0, 0, screen, 0);
                KitReleaseHandle(screen);
                KitMaskFillRectangle(0, 0, 1280, 720, 0);
                KitMaskFillRectangle(100, 80, 900, 600, 1);
                KitSetMaskTest(1);
                KitDrawImageStretched(-50, -50, 1330, 770, q.small, 0);
                KitSetMaskTest(0);
            },
        };
        for (const Step& step : steps) {
            step(p);
            shown.drawn.emplace_back();
            EXPECT_TRUE(KitReadBackScreen(shown.drawn.back()));
            KitPresent();
            // The window must be 1280 by 720, or the full read below would not line up with the
            // frame, which ExpectSameFrames indexes at 1280 pixels a row.
            int ow = 0, oh = 0;
            SDL_GetRendererOutputSize(kit::Renderer(), &ow, &oh);
            EXPECT_EQ(ow, 1280);
            EXPECT_EQ(oh, 720);
            shown.window.emplace_back(std::size_t{1280} * 720);
            // The window can be read only with no render target set; the kit's target is put back
            // at once, so the next step draws onto its texture again.
            SDL_SetRenderTarget(kit::Renderer(), nullptr);
            const SDL_Rect all{0, 0, 1280, 720};
            EXPECT_EQ(SDL_RenderReadPixels(kit::Renderer(), &all, SDL_PIXELFORMAT_ARGB8888, shown.window.back().data(), 1280 * 4), 0);
            SDL_SetRenderTarget(kit::Renderer(), kit::DrawTargetTexture());
            // Every window pixel is made opaque, so the comparison rests on the colour channels
            // alone.
            for (auto& px : shown.window.back()) px |= 0xff000000u;
        }
    }
    KitShutDown();
    return shown;
}

TEST(KitGpuDraw, TheWindowShowsEachFrameAsDrawn) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    // Both roads run in full before either is checked, each starting and shutting the kit down on
    // its own.
    const Shown plain = DrawAndShow(false), fast = DrawAndShow(true);
    if (plain.drawn.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    {
        SCOPED_TRACE("the plain road's window");
        // Each road's window is held to its own back screen, then the two back screens to each
        // other.
        ExpectSameFrames(plain.drawn, plain.window);
    }
    {
        SCOPED_TRACE("the window");
        ExpectSameFrames(fast.drawn, fast.window);
    }
    ExpectSameFrames(plain.drawn, fast.drawn);
}

TEST(KitGpuDraw, ATextureInSdlsOrderIsBlittedAsItIs) {
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    KitHeadlessOptions options;
    options.accelerated = true;
    KitEnableHeadless(options);
    // Start-up must succeed here, since the test needs a renderer of its own rather than frames to
    // compare.
    ASSERT_EQ(KitStartUp(), 0);
    if (KitRendererName().substr(0, 6) != "opengl") {
        KitShutDown();
        GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    }
    KitSetDrawTarget(KitBackScreen);
    KitClearDrawTarget(nullptr);
    // Made by SDL alone, as the font's pages are.
    std::vector<std::uint32_t> px(std::size_t{1280} * 720);
    // Red repeats every 251 pixels, which does not divide 1280, so no two rows start alike; for
    // example, pixel 1280 has red 25 and green 1.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = Argb(255, static_cast<int>(i % 251), static_cast<int>(i / 1280 % 256), 90);
    // The texture is made straight through SDL, so it is kept in SDL's order and not the kit's.
    SDL_Texture* tex = SDL_CreateTexture(kit::Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1280, 720);
    ASSERT_NE(tex, nullptr);
    ASSERT_EQ(SDL_UpdateTexture(tex, nullptr, px.data(), 1280 * 4), 0);
    // A box of the whole screen, then a small one away from the corner.
    const SDL_Rect boxes[] = {{0, 0, 1280, 720}, {40, 30, 200, 100}};
    for (const SDL_Rect& box : boxes) {
        SCOPED_TRACE("box " + std::to_string(box.w) + "x" + std::to_string(box.h));
        KitClearDrawTarget(nullptr);
        // The held clear is made before the blit writes the target.
        ASSERT_TRUE(kit::FlushPendingDraws());
        ASSERT_TRUE(kit::draw::BlitBoxesOntoTarget(tex, &box, 1));
        std::vector<std::uint32_t> back;
        ASSERT_TRUE(KitReadBackScreen(back));
        std::size_t differ = 0;
        // Only pixels inside the box are compared, each at the same index, since the texture and
        // the screen are both 1280 wide.
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 1280 + x;
                differ += back[i] != px[i];
            }
        EXPECT_EQ(differ, 0u);
    }
    // The texture belongs to the kit's renderer, so it goes before the shutdown.
    SDL_DestroyTexture(tex);
    KitShutDown();
}

} // namespace

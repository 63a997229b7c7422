// The drawing shortcuts (opaque pictures copied, clears left out under a
// covering copy, pictures drawn over their visible box, only the letterbox
// bars cleared) give exactly the pixels of the plain road.
#include "core_fixture.h"

#include <cmath>
#include <functional>

namespace {

std::uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// A full-screen picture with no transparent pixel, like a sky.
std::vector<std::uint32_t> Sky() {
    std::vector<std::uint32_t> px(1280 * 720);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            px[static_cast<std::size_t>(y) * 1280 + x] = Argb(255, x * 7 % 256, y * 3 % 256, (x ^ y) % 256);
    return px;
}

// A full-screen picture that is transparent but for a soft band, like a logo.
std::vector<std::uint32_t> Logo() {
    std::vector<std::uint32_t> px(1280 * 720, 0);
    for (int y = 250; y < 420; ++y)
        for (int x = 200; x < 1100; ++x)
            px[static_cast<std::size_t>(y) * 1280 + x] = Argb((x + y) % 256, 255 - x % 200, y % 256, 90);
    return px;
}

struct Pictures {
    int sky, logo, small, soft;
};

Pictures MakePictures() {
    Pictures p;
    p.sky = kit::CreateImageFromPixels(1280, 720, Sky());
    p.logo = kit::CreateImageFromPixels(1280, 720, Logo());
    std::vector<std::uint32_t> small(40 * 30);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = Argb(255, static_cast<int>(i % 256), 80, 200);
    p.small = kit::CreateImageFromPixels(40, 30, std::move(small));
    std::vector<std::uint32_t> soft(50 * 50, 0);
    for (int y = 10; y < 40; ++y)
        for (int x = 5; x < 45; ++x) soft[static_cast<std::size_t>(y) * 50 + x] = Argb(x * 5, 200, y * 6, 30);
    p.soft = kit::CreateImageFromPixels(50, 50, std::move(soft));
    return p;
}

// The back screen after each step of a frame sequence, drawn one way.
std::vector<std::vector<std::uint32_t>> DrawFrames(bool shortcuts, const std::vector<std::function<void(const Pictures&)>>& steps) {
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    EXPECT_EQ(KitStartUp(), 0);
    kit::SetDrawShortcuts(shortcuts);
    KitSetDrawTarget(KitBackScreen);
    const Pictures p = MakePictures();
    std::vector<std::vector<std::uint32_t>> frames;
    for (const auto& step : steps) {
        step(p);
        frames.emplace_back();
        EXPECT_TRUE(KitReadBackScreen(frames.back()));
    }
    KitShutDown();
    return frames;
}

void ExpectSameFrames(const std::vector<std::function<void(const Pictures&)>>& steps) {
    const auto plain = DrawFrames(false, steps);
    const auto fast = DrawFrames(true, steps);
    ASSERT_EQ(plain.size(), fast.size());
    for (std::size_t f = 0; f < plain.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(plain[f].size(), fast[f].size());
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < plain[f].size(); ++i)
            if (plain[f][i] != fast[f][i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at x " << first % 1280 << " y " << first / 1280;
    }
}

TEST(KitDrawShortcuts, TitleLikeFramesMatchThePlainRoad) {
    ExpectSameFrames({
        // The title: a clear, the sky over all of it, the logo, a pulsing fade.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImageStretched(0, 0, 1280, 720, p.sky, 1);
            KitDrawImageStretched(0, 0, 1280, 720, p.logo, 1);
            KitSetBlendMode(KitBlendAlpha, 140);
            KitDrawImage(600, 100, p.soft, 1);
        },
        // The logo fading in and added, the sky at half brightness.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitSetBrightness(128, 200, 255);
            KitDrawImage(0, 0, p.sky, 1);
            KitSetBrightness(255, 255, 255);
            KitSetBlendMode(KitBlendAlpha, 77);
            KitDrawImage(0, 0, p.logo, 1);
            KitSetBlendMode(KitBlendAdd, 200);
            KitDrawImage(-30, 40, p.logo, 1);
            KitDrawImage(1260, 700, p.soft, 1);
        },
        // A clear that no picture covers, partly covering and moved pictures.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(5, 7, p.sky, 1);
            KitDrawImage(100, 100, p.small, 1);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(300, 100, p.small, 0);
            KitDrawImage(400, 100, p.soft, 1);
            KitDrawImage(500, 100, p.soft, 0);
        },
        // Opaque drawing of a picture with transparency, stretched and turned pictures.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.soft, 0);
            KitDrawImageStretched(100, 100, 260, 200, p.soft, 1);
            KitDrawImageStretched(400, 300, 300, 200, p.small, 1);
            KitDrawImageRotated(700, 400, 1.5, 0.7, p.soft, 1, 0);
            KitDrawImageRotated(900, 400, 2.0, 0.3, p.small, 1, 1);
            KitSetBlendMode(KitBlendMul, 255);
            KitDrawImage(0, 0, p.logo, 1);
            KitSetBlendMode(KitBlendSub, 255);
            KitDrawImage(50, 300, p.soft, 1);
        },
        // A covering copy drawn while the mask hides part of the screen.
        [](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            KitMaskFillRectangle(100, 100, 300, 300, 0);
            KitSetMaskTest(1);
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.sky, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
        },
        // A screen picture with alpha: cleared, drawn on, then drawn.
        [](const Pictures& p) {
            const int screen = KitCreateScreenImage(1280, 720, 1);
            KitSetDrawTarget(screen);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.sky, 1);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.logo, 1);
            KitDrawImage(200, 200, p.small, 1);
            KitSetDrawTarget(KitBackScreen);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 1);
            KitSetBlendMode(KitBlendAlpha, 180);
            KitDrawImage(0, 0, screen, 1);
            KitReleaseHandle(screen);
        },
        // A clear then a present, with nothing drawn between.
        [](const Pictures& p) {
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.sky, 1);
            KitPresent();
            KitClearDrawTarget(nullptr);
            KitPresent();
        },
    });
}

// What the window shows, letterbox bars included, after a present.
std::vector<std::uint32_t> PresentedWindow(bool shortcuts, int w, int h) {
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    EXPECT_EQ(KitStartUp(), 0);
    kit::SetDrawShortcuts(shortcuts);
    SDL_SetWindowSize(kit::Window(), w, h);
    SDL_PumpEvents();
    std::vector<std::uint32_t> px;
    const int sky = kit::CreateImageFromPixels(1280, 720, Sky());
    for (int frame = 0; frame < 2; ++frame) {
        KitClearDrawTarget(nullptr);
        KitSetDrawTarget(KitBackScreen);
        KitSetBlendMode(KitBlendAlpha, 255);
        KitDrawImage(frame * 10, 0, sky, 1);
        KitPresent();
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(kit::Renderer(), &ow, &oh);
    EXPECT_GT(ow, 0);
    px.assign(static_cast<std::size_t>(ow) * oh, 0);
    SDL_SetRenderTarget(kit::Renderer(), nullptr);
    const SDL_Rect all{0, 0, ow, oh};
    EXPECT_EQ(SDL_RenderReadPixels(kit::Renderer(), &all, SDL_PIXELFORMAT_ARGB8888, px.data(), ow * 4), 0);
    KitShutDown();
    return px;
}

TEST(KitDrawShortcuts, PresentShowsTheSameWindowWithAndWithoutBars) {
    for (const auto& size : {std::pair{1280, 720}, std::pair{1400, 720}, std::pair{1280, 900}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        const auto plain = PresentedWindow(false, size.first, size.second);
        const auto fast = PresentedWindow(true, size.first, size.second);
        EXPECT_TRUE(plain == fast);
    }
}

}  // namespace

// The drawing shortcuts (opaque pictures copied, clears left out under a
// covering copy, pictures drawn over their visible box, only the letterbox
// bars cleared) give exactly the pixels of the plain road.
#include "tests/kit/core_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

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

struct ShortcutPictures {
    int sky, logo, small, soft, spark, wide, frame;
};

// A window frame: a border with soft inner edges and scattered specks
// around a transparent hole, like the field view's frame pictures.
std::vector<std::uint32_t> Frame() {
    std::vector<std::uint32_t> px(600 * 400, 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            const int edge = std::min({x, y, 599 - x, 399 - y});
            int a = edge < 20 ? 255 : edge < 28 ? 255 - (edge - 19) * 28 : 0;
            if (a == 0 && (x * 31 + y * 17) % 997 == 0) a = 120;
            if (a > 0) px[static_cast<std::size_t>(y) * 600 + x] = Argb(a, x % 256, 140, y % 256);
        }
    return px;
}

ShortcutPictures MakeShortcutPictures() {
    ShortcutPictures p;
    p.sky = kit::CreateImageFromPixels(1280, 720, Sky());
    p.logo = kit::CreateImageFromPixels(1280, 720, Logo());
    std::vector<std::uint32_t> small(40 * 30);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = Argb(255, static_cast<int>(i % 256), 80, 200);
    p.small = kit::CreateImageFromPixels(40, 30, std::move(small));
    std::vector<std::uint32_t> soft(50 * 50, 0);
    for (int y = 10; y < 40; ++y)
        for (int x = 5; x < 45; ++x) soft[static_cast<std::size_t>(y) * 50 + x] = Argb(x * 5, 200, y * 6, 30);
    p.soft = kit::CreateImageFromPixels(50, 50, std::move(soft));
    // A soft round spark and a wide glow, as the effects draw them.
    std::vector<std::uint32_t> spark(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            spark[static_cast<std::size_t>(y) * 32 + x] = Argb(d2 >= 256 ? 0 : 255 - d2, 255 - x * 4, 240 - y * 3, 192);
        }
    p.spark = kit::CreateImageFromPixels(32, 32, std::move(spark));
    std::vector<std::uint32_t> wide(320 * 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) wide[static_cast<std::size_t>(y) * 320 + x] = Argb((x + 2 * y) % 256, y, x * 3 % 256, 200);
    p.wide = kit::CreateImageFromPixels(320, 180, std::move(wide));
    p.frame = kit::CreateImageFromPixels(600, 400, Frame());
    return p;
}

// The back screen after each step of a frame sequence, drawn one way.
std::vector<std::vector<std::uint32_t>> DrawShortcutFrames(bool shortcuts, const std::vector<std::function<void(const ShortcutPictures&)>>& steps) {
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    EXPECT_EQ(KitStartUp(), 0);
    kit::SetDrawShortcuts(shortcuts);
    KitSetDrawTarget(KitBackScreen);
    const ShortcutPictures p = MakeShortcutPictures();
    std::vector<std::vector<std::uint32_t>> frames;
    for (const auto& step : steps) {
        step(p);
        frames.emplace_back();
        EXPECT_TRUE(KitReadBackScreen(frames.back()));
    }
    KitShutDown();
    return frames;
}

void ExpectSameShortcutFrames(const std::vector<std::function<void(const ShortcutPictures&)>>& steps) {
    const auto plain = DrawShortcutFrames(false, steps);
    const auto fast = DrawShortcutFrames(true, steps);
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

// Turned pictures are sampled at pixel centres by the shortcut and by SDL's
// own rotation on the plain road: pixels along the edges and where a turned
// texel boundary falls may take the neighbouring texel. At most maxShare of
// the drawn pixels may differ by more than maxLevels in a channel, and the
// frame's mean colour stays within maxMean of a level per channel.
void ExpectNearShortcutFrames(const std::vector<std::function<void(const ShortcutPictures&)>>& steps, int maxLevels, double maxShare, double maxMean) {
    const auto plain = DrawShortcutFrames(false, steps);
    const auto fast = DrawShortcutFrames(true, steps);
    ASSERT_EQ(plain.size(), fast.size());
    for (std::size_t f = 0; f < plain.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(plain[f].size(), fast[f].size());
        std::size_t differ = 0, drawn = 0;
        double sum[2][3] = {};
        for (std::size_t i = 0; i < plain[f].size(); ++i) {
            const std::uint32_t a = plain[f][i], b = fast[f][i];
            if ((a & 0xffffffu) != 0 || (b & 0xffffffu) != 0) ++drawn;
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(static_cast<int>((a >> (8 * c)) & 255) - static_cast<int>((b >> (8 * c)) & 255)));
            if (most > maxLevels) ++differ;
            for (int c = 0; c < 3; ++c) {
                sum[0][c] += (a >> (8 * c)) & 255;
                sum[1][c] += (b >> (8 * c)) & 255;
            }
        }
        ASSERT_GT(drawn, 0u);
        EXPECT_LE(static_cast<double>(differ) / static_cast<double>(drawn), maxShare) << differ << " of " << drawn;
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(sum[0][c] - sum[1][c]) / static_cast<double>(plain[f].size()), maxMean) << "channel " << c;
    }
}

TEST(KitDrawShortcuts, TitleLikeFramesMatchThePlainRoad) {
    ExpectSameShortcutFrames({
        // The title: a clear, the sky over all of it, the logo, a pulsing fade.
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImageStretched(0, 0, 1280, 720, p.sky, 1);
            KitDrawImageStretched(0, 0, 1280, 720, p.logo, 1);
            KitSetBlendMode(KitBlendAlpha, 140);
            KitDrawImage(600, 100, p.soft, 1);
        },
        // The logo fading in and added, the sky at half brightness.
        [](const ShortcutPictures& p) {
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
        [](const ShortcutPictures& p) {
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
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.soft, 0);
            KitDrawImageStretched(100, 100, 260, 200, p.soft, 1);
            KitDrawImageStretched(400, 300, 300, 200, p.small, 1);
            KitSetBlendMode(KitBlendMul, 255);
            KitDrawImage(0, 0, p.logo, 1);
            KitSetBlendMode(KitBlendSub, 255);
            KitDrawImage(50, 300, p.soft, 1);
        },
        // A covering copy drawn while the mask hides part of the screen.
        [](const ShortcutPictures& p) {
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
        // A small hole in a hidden screen (a face in its frame): draws over
        // all of it, a captured screen thinned over it and a subtract batch
        // (both drawn in the target's pixels), then a draw with the mask off.
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.sky, 1);
            const int screen = KitCreateScreenImage(1280, 720, 0);
            KitSetDrawTarget(screen);
            KitDrawImageStretched(0, 0, 1280, 720, p.logo, 1);
            KitSetDrawTarget(KitBackScreen);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskFillRectangle(200, 150, 360, 330, 1);
            KitMaskDrawImage(600, 400, p.small);
            KitSetMaskTest(1);
            KitDrawImageStretched(0, 0, 1280, 720, p.logo, 1);
            KitDrawImage(150, 100, p.soft, 1);
            const int cut = KitCreateSubImage(0, 0, 64, 64, screen);
            KitDrawImage(0, 0, p.logo, 1);
            KitReleaseHandle(cut);
            KitSetDrawTarget(KitBackScreen);
            KitDrawImageStretched(0, 0, 1280, 720, p.soft, 1);
            KitSetBlendMode(KitBlendAdd, 160);
            KitDrawImage(580, 380, p.soft, 1);
            KitSetBlendMode(KitBlendAlpha, 120);
            KitDrawImage(0, 0, screen, 0);
            KitSetBlendMode(KitBlendSub, 200);
            KitDrawImage(180, 120, p.soft, 1);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(250, 200, p.small, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            KitDrawImage(900, 50, p.small, 1);
            KitReleaseHandle(screen);
        },
        // A window-shaped mask: a hidden frame round a window, a hidden
        // post in it, a notch in the frame and picture-shaped holes, edges
        // off the compose's bands of 16 rows; the window filled by pictures
        // stretched over all of it.
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.sky, 1);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskFillRectangle(37, 21, 1243, 699, 1);
            KitMaskFillRectangle(600, 101, 640, 603, 0); // a wide gap beside the frame's edges
            KitMaskFillRectangle(80, 40, 90, 333, 0);    // a narrow gap from the left edge
            KitMaskFillRectangle(1100, 0, 1130, 45, 1);  // a notch through the top edge
            KitMaskDrawImage(5, 690, p.small);           // pictures show through the frame
            KitMaskDrawImage(1230, 300, p.small);
            KitSetMaskTest(1);
            KitSetBrightness(90, 160, 255);
            KitDrawImageStretched(0, 0, 1280, 720, p.sky, 1);
            KitSetBrightness(255, 255, 255);
            KitDrawImageStretched(0, 0, 1280, 720, p.logo, 1);
            KitSetBlendMode(KitBlendAdd, 180);
            KitDrawImageStretched(500, 200, 900, 520, p.soft, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            KitSetBlendMode(KitBlendAlpha, 255);
        },
        // Only GPU draws through the hole, and nothing visible at all.
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.sky, 1);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskFillRectangle(40, 500, 240, 700, 1);
            KitSetMaskTest(1);
            KitDrawImageStretched(0, 0, 1280, 720, p.logo, 1);
            KitSetBlendMode(KitBlendAdd, 200);
            KitDrawImage(60, 520, p.soft, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitSetMaskTest(1);
            KitDrawImage(0, 0, p.logo, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(300, 300, p.small, 1);
        },
        // A screen picture with alpha: cleared, drawn on, then drawn.
        [](const ShortcutPictures& p) {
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
        [](const ShortcutPictures& p) {
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, p.sky, 1);
            KitPresent();
            KitClearDrawTarget(nullptr);
            KitPresent();
        },
    });
}

// Stretched and plain copies drawn into the target's own pixels on the
// software renderer give SDL's pixels exactly.
TEST(KitDrawShortcuts, StretchedEffectFramesMatchThePlainRoad) {
    ExpectSameShortcutFrames({
        // Full-screen glows added over a sky, one dimmed and tinted.
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(0, 0, p.sky, 0);
            KitSetBlendMode(KitBlendAdd, 255);
            KitDrawImageStretched(0, 0, 1280, 720, p.wide, 1);
            KitSetBlendMode(KitBlendAdd, 90);
            KitSetBrightness(200, 120, 255);
            KitDrawImageStretched(0, 0, 1280, 720, p.wide, 1);
            KitSetBrightness(255, 255, 255);
        },
        // Stretched part way off every edge, blended and added, then plain
        // copies drawn while the batch is open, some off the edges too.
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitSetBlendMode(KitBlendAlpha, 170);
            KitDrawImageStretched(-100, -40, 500, 333, p.soft, 1);
            KitDrawImageStretched(1100, 600, 1377, 799, p.wide, 1);
            KitSetBlendMode(KitBlendAdd, 255);
            KitDrawImagePartStretched(-7, 300, 93, 345, 5, 10, 40, 30, p.soft, 1);
            KitDrawImageStretched(600, 200, 603, 211, p.spark, 1);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(-10, -10, p.spark, 1);
            KitDrawImage(1270, 700, p.small, 1);
            KitSetBlendMode(KitBlendNone, 255);
            KitSetBrightness(100, 255, 30);
            KitDrawImage(700, 500, p.soft, 0);
            KitDrawImage(760, 500, p.soft, 1);
            KitSetBrightness(255, 255, 255);
            KitSetBlendMode(KitBlendAlpha, 40);
            KitDrawImageStretched(0, 0, 1280, 720, p.small, 0);
        },
        // A stretched draw under the mask, then a stretch into a screen picture.
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            KitMaskFillRectangle(100, 100, 300, 300, 0);
            KitSetMaskTest(1);
            KitSetBlendMode(KitBlendAdd, 255);
            KitDrawImageStretched(0, 0, 1280, 720, p.wide, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            const int screen = KitCreateScreenImage(640, 360, 0);
            KitSetDrawTarget(screen);
            KitSetBlendMode(KitBlendAlpha, 200);
            KitDrawImageStretched(0, 0, 640, 360, p.wide, 1);
            KitSetDrawTarget(KitBackScreen);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImageStretched(0, 0, 1280, 720, screen, 0);
            KitReleaseHandle(screen);
        },
    });
}

// Unscaled pictures with a large transparent hole are drawn only over the
// parts that hold their pixels, in every mode that leaves a hidden pixel be.
// The sky under a mask hiding a strip at the left, tested.
void BeginSideStrip(const ShortcutPictures& p) {
    KitClearDrawTarget(nullptr);
    KitDrawImage(0, 0, p.sky, 0);
    KitMaskFillRectangle(0, 0, 1280, 720, 1);
    KitMaskFillRectangle(0, 0, 300, 720, 0);
    KitSetMaskTest(1);
}

// The sky under a mask like the field's: a panel hidden at the right, and
// corners; not tested yet.
void BeginFieldMask(const ShortcutPictures& p) {
    KitClearDrawTarget(nullptr);
    KitDrawImage(0, 0, p.sky, 0);
    KitMaskFillRectangle(0, 0, 1280, 720, 1);
    KitMaskFillRectangle(1000, 0, 1270, 550, 0);
    KitMaskFillRectangle(0, 0, 30, 20, 0);
    KitMaskFillRectangle(0, 700, 40, 720, 0);
}

TEST(KitDrawShortcuts, FramePicturesMatchThePlainRoad) {
    ExpectSameShortcutFrames({
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(40, 30, p.frame, 1);
            KitSetBlendMode(KitBlendAlpha, 150);
            KitDrawImage(700, 300, p.frame, 1);
            KitSetBlendMode(KitBlendAdd, 200);
            KitSetBrightness(144, 144, 144);
            KitDrawImage(-250, 500, p.frame, 1);
            KitSetBrightness(255, 255, 255);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImagePartStretched(900, 10, 1150, 160, 10, 5, 250, 150, p.frame, 1);
        },
        // A window in the mask: stretched copies, a subtracted rectangle and
        // a turned subtract crossing its edges, drawn on the CPU in one batch.
        [](const ShortcutPictures& p) {
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskFillRectangle(200, 100, 900, 600, 1);
            KitMaskDrawImage(150, 50, p.spark);
            KitSetMaskTest(1);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImageStretched(100, 50, 400, 350, p.small, 0);
            KitSetBlendMode(KitBlendAlpha, 120);
            KitDrawImageStretched(700, 400, 1100, 700, p.wide, 1);
            KitSetBlendMode(KitBlendSub, 200);
            KitDrawRectangle(850, 80, 950, 200, KitMakeColor(90, 40, 200), 1);
            KitDrawImageRotated(880, 560, 3.0, 0.7, p.soft, 1);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(880, 300, p.small, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
        },
        [](const ShortcutPictures& p) {
            BeginSideStrip(p);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(100, 100, p.frame, 1);
            KitDrawImage(100, 100, p.frame, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
        },
        // A strip hidden beside the shown part, as a side panel's: draws
        // clipped to the shown part, then a turned one that reaches into
        // the strip, then more.
        [](const ShortcutPictures& p) {
            BeginSideStrip(p);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(270, 100, p.small, 1);
            KitDrawImageStretched(250, 200, 420, 300, p.soft, 1);
            KitSetBlendMode(KitBlendMul, 255);
            KitDrawImageRotated(300, 420, 2.0, 0.5, p.soft, 1);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(200, 500, p.frame, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
        },
        // The field's mask: a panel hidden at the right, and corners. A CPU
        // batch still open when the mask ends drew over some of the hidden
        // runs whole, some in part and not over the rest.
        [](const ShortcutPictures& p) {
            BeginFieldMask(p);
            KitMaskDrawImage(1100, 100, p.small);
            KitSetMaskTest(1);
            KitSetBlendMode(KitBlendAlpha, 200);
            KitDrawImageStretched(950, 0, 1280, 200, p.wide, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
        },
        // The same with a second draw far from the first, which reads the
        // whole screen into the batch.
        [](const ShortcutPictures& p) {
            BeginFieldMask(p);
            KitSetMaskTest(1);
            KitSetBlendMode(KitBlendAlpha, 200);
            KitDrawImageStretched(950, 0, 1280, 200, p.wide, 1);
            KitDrawImageStretched(0, 650, 120, 720, p.wide, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
        },
    });
}

// Pictures with transparency blended unmodulated and unscaled while a CPU
// batch is open (a stretched picture opens one), or alone when they hold
// more blended pixels than clear ones, go through the kit's own loop, which
// must give SDL's per-pixel-alpha blit exactly:
// random alpha (0, 255 and all between) over random target pixels, odd
// widths, every edge clipped, parts of pictures, draws in a row and far
// apart, and under a mask, across its window's edges.
// A picture of random colours; unless opaque, clear and solid pixels
// beside every level between (when `blended`, mostly levels between),
// inside `margin` clear rows and columns.
int RandomPicture(std::mt19937& rng, int w, int h, bool opaque, bool blended = false, int margin = 0) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0);
    for (int y = margin; y < h - margin; ++y)
        for (int x = margin; x < w - margin; ++x) {
            const std::uint32_t v = rng();
            const std::uint32_t kind = (v >> 24) % (blended ? 16 : 4);
            const std::uint32_t a = opaque ? 255 : kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256;
            px[static_cast<std::size_t>(y) * w + x] = a << 24 | (v & 0x00ffffffu);
        }
    return kit::CreateImageFromPixels(w, h, std::move(px));
}

// Each case's picture (mostly blended pixels when asked, with the case's
// clear margin if it has one) drawn by `draw` over a random opaque screen,
// under a mask when asked, with a stretched speck first to open the CPU
// batch when asked.
template <class Case, std::size_t N, class Draw>
void DrawCasesOverAScreen(unsigned seed, const Case (&cases)[N], bool masked, bool batchOpen, Draw draw,
                          bool blended = false) {
    std::mt19937 rng(seed);
    KitClearDrawTarget(nullptr);
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawImage(0, 0, RandomPicture(rng, 1280, 720, true), 0);
    if (masked) {
        KitMaskFillRectangle(0, 0, 1280, 720, 0);
        KitMaskFillRectangle(90, 40, 700, 500, 1);
        KitSetMaskTest(1);
    }
    const int speck = RandomPicture(rng, 2, 2, true);
    for (const Case& c : cases) {
        int margin = 0;
        if constexpr (requires { c.margin; }) margin = c.margin;
        const int img = RandomPicture(rng, c.w, c.h, false, blended, margin);
        KitSetBlendMode(KitBlendNone, 255);
        // On the target, where the picture runs off it too.
        const int sx = std::clamp(c.x + 1, 0, 1274), sy = std::clamp(c.y + 1, 0, 716);
        if (batchOpen) KitDrawImageStretched(sx, sy, sx + 5, sy + 3, speck, 0);
        KitSetBlendMode(c.mode, 255);
        draw(c, img);
    }
    KitSetBlendMode(KitBlendNone, 255);
    if (masked) {
        KitSetMaskTest(0);
        KitMaskFillRectangle(0, 0, 1280, 720, 1);
    }
}

TEST(KitDrawShortcuts, UnmodulatedBlendsMatchSdlsBlit) {
    struct Case {
        int w, h, x, y;            // picture size and place
        int srcX, srcY, srcW, srcH; // the part drawn; srcW 0 for the whole
        int mode;                  // KitBlendNone or KitBlendAlpha at 255
    };
    const Case cases[] = {
        {1, 1, 640, 360, 0, 0, 0, 0, KitBlendNone},        {3, 5, 11, 13, 0, 0, 0, 0, KitBlendNone},
        {37, 19, 101, 57, 0, 0, 0, 0, KitBlendAlpha},      {257, 129, 300, 200, 0, 0, 0, 0, KitBlendNone},
        {90, 70, -41, -23, 0, 0, 0, 0, KitBlendNone},      {90, 70, 1227, 671, 0, 0, 0, 0, KitBlendAlpha},
        {333, 41, 1000, -7, 0, 0, 0, 0, KitBlendNone},     {120, 80, 500, 420, 13, 9, 61, 33, KitBlendNone},
        {64, 64, 1210, 100, 3, 0, 61, 64, KitBlendAlpha},  {1280, 720, 0, 0, 0, 0, 0, 0, KitBlendNone},
        {45, 45, 0, 700, 0, 0, 0, 0, KitBlendNone},        {400, 300, 500, 300, 0, 0, 0, 0, KitBlendNone},
        {200, 150, -60, 600, 0, 0, 0, 0, KitBlendAlpha},   {300, 100, 1100, -30, 0, 0, 0, 0, KitBlendNone},
        {300, 100, 1100, 70, 0, 0, 0, 0, KitBlendNone},    {260, 200, 60, 20, 0, 0, 0, 0, KitBlendNone},
    };
    const auto drawAll = [&](bool masked, bool batchOpen, bool blended) {
        DrawCasesOverAScreen(
            11, cases, masked, batchOpen,
            [](const Case& c, int img) {
                if (c.srcW == 0) KitDrawImage(c.x, c.y, img, 1);
                else KitDrawImagePartStretched(c.x, c.y, c.x + c.srcW, c.y + c.srcH, c.srcX, c.srcY, c.srcW, c.srcH, img, 1);
            },
            blended);
    };
    std::vector<std::function<void(const ShortcutPictures&)>> steps;
    for (const bool masked : {false, true})
        for (const bool batchOpen : {true, false})
            for (const bool blended : {false, true})
                steps.push_back([=](const ShortcutPictures&) { drawAll(masked, batchOpen, blended); });
    ExpectSameShortcutFrames(steps);
}

// Stretched, such a picture is blended as SDL stretches it when it lies
// wholly on the target, and as SDL blits a stretched copy of it when it
// runs off an edge: both give SDL's pixels, between the CPU batch's draws
// and on their own, with and without a mask.
TEST(KitDrawShortcuts, StretchedUnmodulatedBlendsMatchSdlsBlit) {
    struct Case {
        int w, h;   // picture size
        int x, y, x2, y2;   // where it is stretched to
        int mode;   // KitBlendNone or KitBlendAlpha at 255
    };
    const Case cases[] = {
        {48, 64, 100, 100, 172, 172, KitBlendNone},   {48, 64, 300, 80, 372, 176, KitBlendAlpha},
        {7, 5, 640, 360, 661, 380, KitBlendNone},     {100, 90, 900, 500, 937, 531, KitBlendAlpha},
        {64, 96, -20, 300, 52, 408, KitBlendNone},    {64, 96, 1240, 650, 1312, 746, KitBlendAlpha},
        {33, 17, 0, 0, 1280, 720, KitBlendNone},      {72, 72, 1208, 648, 1280, 720, KitBlendNone},
    };
    const auto drawAll = [&](bool masked, bool batchOpen) {
        DrawCasesOverAScreen(5, cases, masked, batchOpen,
                             [](const Case& c, int img) { KitDrawImageStretched(c.x, c.y, c.x2, c.y2, img, 1); });
    };
    ExpectSameShortcutFrames({[&](const ShortcutPictures&) { drawAll(false, true); }, [&](const ShortcutPictures&) { drawAll(true, true); },
                      [&](const ShortcutPictures&) { drawAll(false, false); }, [&](const ShortcutPictures&) { drawAll(true, false); }});
}

// Pictures stretched part way off the target, larger and smaller, whole
// and in parts, with clear margins (one whose shown part falls wholly off),
// in every mode, strength and tint the kit draws softly: SDL stretches each
// into a copy of its own first and blits that, and the kit's roads give its
// pixels exactly, between the CPU batch's draws and on their own, with and
// without a mask.
TEST(KitDrawShortcuts, StretchedPicturesOffTheEdgesMatchSdlsBlit) {
    struct Case {
        int w, h, margin;            // picture size; clear rows and columns round it
        int x, y, x2, y2;            // where it is stretched to
        int srcX, srcY, srcW, srcH;  // the part drawn; srcW 0 for the whole
        int mode;                    // set by each frame's mode instead
    };
    const Case cases[] = {
        {1280, 720, 0, 0, -680, 1280, 920, 0, 0, 0, 0, 0},  {128, 100, 0, 0, -137, 1280, 263, 0, 0, 0, 0, 0},
        {90, 70, 10, -41, -23, 139, 117, 0, 0, 0, 0, 0},     {90, 70, 10, 1227, 671, 1301, 731, 0, 0, 0, 0, 0},
        {333, 41, 0, 1000, -7, 1400, 50, 0, 0, 0, 0, 0},     {300, 200, 5, -100, 600, 50, 700, 0, 0, 0, 0, 0},
        {7, 5, 0, -3, 300, 20, 337, 0, 0, 0, 0, 0},          {50, 30, 0, -11, -13, 1293, 735, 0, 0, 0, 0, 0},
        {120, 80, 0, -20, 690, 200, 760, 13, 9, 61, 33, 0},  {64, 64, 24, -100, 100, 60, 260, 0, 0, 0, 0, 0},
        {200, 300, 30, 1100, -250, 1333, 90, 0, 0, 0, 0, 0}, {640, 360, 0, -640, -360, 1920, 1080, 0, 0, 0, 0, 0},
    };
    struct Mode {
        int mode, param, r, g, b, trans;
    };
    const Mode modes[] = {
        {KitBlendNone, 255, 255, 255, 255, 1},  {KitBlendAlpha, 255, 255, 255, 255, 1},
        {KitBlendNone, 255, 255, 255, 255, 0},  {KitBlendAlpha, 170, 255, 255, 255, 1},
        {KitBlendAlpha, 255, 200, 120, 255, 1}, {KitBlendAdd, 255, 255, 255, 255, 1},
        {KitBlendAdd, 90, 255, 200, 120, 1},    {KitBlendMul, 200, 140, 255, 200, 1},
        {KitBlendNone, 255, 100, 255, 30, 1},
    };
    const auto drawAll = [&](const Mode& m, bool masked, bool batchOpen) {
        DrawCasesOverAScreen(17, cases, masked, batchOpen, [&m](const Case& c, int img) {
            KitSetBlendMode(m.mode, m.param);
            KitSetBrightness(m.r, m.g, m.b);
            if (c.srcW == 0) KitDrawImageStretched(c.x, c.y, c.x2, c.y2, img, m.trans);
            else KitDrawImagePartStretched(c.x, c.y, c.x2, c.y2, c.srcX, c.srcY, c.srcW, c.srcH, img, m.trans);
            KitSetBrightness(255, 255, 255);
            KitReleaseHandle(img);
        });
    };
    std::vector<std::function<void(const ShortcutPictures&)>> steps;
    for (const Mode& m : modes)
        for (const bool batchOpen : {true, false}) {
            steps.push_back([&, m, batchOpen](const ShortcutPictures&) { drawAll(m, false, batchOpen); });
            if (m.mode == KitBlendNone || m.mode == KitBlendAlpha)
                steps.push_back([&, m, batchOpen](const ShortcutPictures&) { drawAll(m, true, batchOpen); });
        }
    ExpectSameShortcutFrames(steps);
}

// The particles' unturned draws on the software renderer (scaled at whole
// and fractional places, multiplied, tinted, thinned, added, off every
// edge) join one CPU batch and give SDL's pixels exactly, with the batch
// opened first by a subtract and without it.
// A closing dialog's capture faded over the screen, frame after frame and
// again once drawn anew: a copy of the opaque screen, and a screen picture
// with soft and clear parts of its own.
TEST(KitDrawShortcuts, FadingCapturesMatchSdlsBlend) {
    int copy = -1, layered = -1;
    const auto fade = [&](int picture, int strength) {
        KitSetBlendMode(KitBlendAlpha, strength);
        KitDrawImageStretched(0, 0, 1280, 720, picture, 1);
        KitSetBlendMode(KitBlendNone, 255);
    };
    ExpectSameShortcutFrames({[&](const ShortcutPictures& p) {
                          KitSetBlendMode(KitBlendNone, 255);
                          KitDrawImage(0, 0, p.sky, 0);
                          KitDrawImage(300, 200, p.frame, 1);
                          copy = KitCreateBlankImage(1280, 720);
                          KitCopyDrawTargetToImage(0, 0, 1280, 720, copy);
                          layered = KitCreateScreenImage(1280, 720, 1);
                          KitSetDrawTarget(layered);
                          KitDrawImage(0, 0, p.logo, 1);
                          KitDrawImage(500, 100, p.frame, 1);
                          KitSetDrawTarget(KitBackScreen);
                          KitDrawImage(0, 0, p.sky, 0);
                          fade(copy, 230);
                      },
                      [&](const ShortcutPictures& p) {
                          KitDrawImage(0, 0, p.wide, 0);
                          fade(copy, 128);
                          fade(layered, 200);
                      },
                      [&](const ShortcutPictures& p) {
                          KitSetDrawTarget(layered);
                          KitSetBlendMode(KitBlendAlpha, 255);
                          KitDrawImageStretched(100, 300, 600, 500, p.small, 1);
                          KitSetDrawTarget(KitBackScreen);
                          KitDrawImage(0, 0, p.sky, 0);
                          fade(layered, 77);
                          fade(copy, 1);
                      }});
}

// A blend mode and strength, a brightness and whether the picture's own
// alpha counts.
struct TintCase {
    int mode, param, r, g, b, trans;
};

// A scene fading in: its first picture over the whole cleared screen drawn
// with a strength, a tint, an add or a multiply, then more pictures over it.
TEST(KitDrawShortcuts, ScenesFadingInOverAClearMatchSdlsBlit) {
    const TintCase cases[] = {{KitBlendAlpha, 100, 255, 255, 255, 0}, {KitBlendAlpha, 37, 255, 255, 255, 1},
                          {KitBlendAlpha, 255, 200, 150, 255, 1}, {KitBlendNone, 255, 90, 255, 40, 0},
                          {KitBlendAdd, 180, 255, 255, 255, 1},   {KitBlendMul, 200, 255, 128, 255, 1}};
    std::vector<std::function<void(const ShortcutPictures&)>> frames;
    for (const TintCase& c : cases)
        for (const bool logo : {false, true})
            frames.push_back([c, logo](const ShortcutPictures& p) {
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(0, 0, p.wide, 0);
                KitClearDrawTarget(nullptr);
                KitSetBlendMode(c.mode, c.param);
                KitSetBrightness(c.r, c.g, c.b);
                KitDrawImage(0, 0, logo ? p.logo : p.sky, c.trans);
                KitDrawImage(300, 200, p.frame, 1);
                KitSetBrightness(255, 255, 255);
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(100, 50, p.soft, 1);
            });
    ExpectSameShortcutFrames(frames);
}

// The same large pictures over a screen already drawn on (the title's
// layers glowing in), at whole pixels and partly off the screen, with and
// without a CPU copy of the target already open.
TEST(KitDrawShortcuts, LargePicturesBlendedOverADrawnScreenMatchSdlsBlit) {
    const TintCase cases[] = {{KitBlendAlpha, 100, 255, 255, 255, 0}, {KitBlendAlpha, 37, 255, 255, 255, 1},
                          {KitBlendAlpha, 255, 200, 150, 255, 1}, {KitBlendNone, 255, 90, 255, 40, 0},
                          {KitBlendAdd, 255, 255, 255, 255, 1},   {KitBlendAdd, 180, 255, 255, 255, 0},
                          {KitBlendMul, 200, 255, 128, 255, 1}};
    std::vector<std::function<void(const ShortcutPictures&)>> frames;
    for (const TintCase& c : cases)
        for (const bool logo : {false, true})
            for (const bool open : {false, true})
                frames.push_back([c, logo, open](const ShortcutPictures& p) {
                    KitSetBlendMode(KitBlendNone, 255);
                    KitDrawImage(0, 0, p.sky, 0);
                    KitDrawImage(200, 100, p.wide, 1);
                    if (open) KitDrawImageStretched(10, 10, 90, 70, p.soft, 1);
                    KitSetBlendMode(c.mode, c.param);
                    KitSetBrightness(c.r, c.g, c.b);
                    KitDrawImage(0, 0, logo ? p.logo : p.sky, c.trans);
                    KitDrawImage(-300, 250, logo ? p.sky : p.logo, c.trans);
                    KitSetBrightness(255, 255, 255);
                    KitSetBlendMode(KitBlendNone, 255);
                    KitDrawImage(100, 50, p.soft, 1);
                });
    ExpectSameShortcutFrames(frames);
}

// Pictures placed unscaled with a tint or a strength, added or
// multiplied, inside the screen and cut at each of its sides, with and
// without a CPU copy of the target already open, give the pixels of SDL's
// modulated blits.
TEST(KitDrawShortcuts, TintedPicturesMatchSdlsBlit) {
    const TintCase cases[] = {{KitBlendAlpha, 100, 255, 255, 255, 1}, {KitBlendAlpha, 255, 200, 150, 255, 1},
                          {KitBlendAlpha, 1, 255, 0, 90, 0},      {KitBlendNone, 255, 90, 255, 40, 0},
                          {KitBlendNone, 255, 90, 255, 40, 1},    {KitBlendAdd, 255, 255, 255, 255, 1},
                          {KitBlendAdd, 180, 30, 255, 255, 0},    {KitBlendMul, 200, 255, 128, 255, 1},
                          {KitBlendMul, 255, 255, 255, 255, 0}};
    const int places[][2] = {{300, 200}, {-20, 100}, {500, -13}, {1262, 400}, {700, 705}};
    std::vector<std::function<void(const ShortcutPictures&)>> frames;
    for (const TintCase& c : cases)
        for (const auto& at : places)
            for (const bool open : {false, true})
                frames.push_back([c, at, open](const ShortcutPictures& p) {
                    KitSetBlendMode(KitBlendNone, 255);
                    KitDrawImage(0, 0, p.sky, 0);
                    if (open) KitDrawImageStretched(10, 10, 90, 70, p.soft, 1);
                    KitSetBlendMode(c.mode, c.param);
                    KitSetBrightness(c.r, c.g, c.b);
                    KitDrawImage(at[0], at[1], p.wide, c.trans);
                    KitDrawImage(at[0] + 20, at[1] + 5, p.frame, c.trans);
                    KitDrawImage(at[0] - 7, at[1] + 11, p.small, c.trans);
                    KitSetBrightness(255, 255, 255);
                    KitSetBlendMode(KitBlendNone, 255);
                    KitDrawImage(100, 50, p.soft, 1);
                });
    ExpectSameShortcutFrames(frames);
}

// Pictures thinned untinted (a scene's frame fading in) at every strength
// that is not full, whole screen, large with an odd width, and smaller, cut
// at the screen's edges, over a drawn screen and over a clear, with and
// without a CPU copy of the target already open: opaque pictures, pictures
// with clear, solid and blended pixels, and mostly blended ones, drawn with
// and without their transparency, give the pixels of SDL's modulated blit.
TEST(KitDrawShortcuts, FadedPicturesMatchSdlsBlit) {
    struct Place { int w, h, x, y; };
    const Place places[] = {{1280, 720, 0, 0}, {1001, 500, -37, 250}, {333, 211, 950, 600}, {77, 65, 11, 13}};
    // Content 0 opaque, 1 mixed, 2 mostly blended; start 0 a drawn screen,
    // 1 a clear, 2 a batch open.
    struct Look { int content, trans; };
    const Look looks[] = {{0, 1}, {1, 1}, {1, 0}, {2, 1}};
    std::vector<std::function<void(const ShortcutPictures&)>> frames;
    unsigned seed = 40;
    for (const int strength : {0, 1, 127, 128, 254})
        for (const Look& look : looks) {
            const int content = look.content, trans = look.trans, start = static_cast<int>(++seed % 3);
            frames.push_back([=](const ShortcutPictures& p) {
                std::mt19937 rng(seed);
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(0, 0, p.sky, 0);
                if (start == 1) KitClearDrawTarget(nullptr);
                if (start == 2) KitDrawImageStretched(10, 10, 90, 70, p.soft, 1);
                KitSetBlendMode(KitBlendAlpha, strength);
                // Twice, as the layout draws a picture that is not opaque.
                for (const Place& at : places) {
                    const int img = RandomPicture(rng, at.w, at.h, content == 0, content == 2);
                    KitDrawImage(at.x, at.y, img, trans);
                    KitDrawImage(at.x, at.y, img, trans);
                    KitReleaseHandle(img);
                }
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(100, 50, p.soft, 1);
            });
        }
    ExpectSameShortcutFrames(frames);
}

// After a present the back screen holds the frame before last until it is
// needed: a copy over the whole screen makes it moot, a smaller one or a
// blend over it still finds the last frame under it.
TEST(KitDrawShortcuts, DrawsAfterAPresentFindTheFrameShownUnderThem) {
    ExpectSameShortcutFrames({[](const ShortcutPictures& p) {
                          KitSetBlendMode(KitBlendNone, 255);
                          KitDrawImage(0, 0, p.sky, 0);
                          KitPresent();
                          KitDrawImage(0, 0, p.logo, 1);
                          KitPresent();
                          KitDrawImage(100, 100, p.small, 0);
                      },
                      [](const ShortcutPictures& p) {
                          KitPresent();
                          KitDrawImage(0, 0, p.logo, 1);
                      },
                      [](const ShortcutPictures& p) {
                          KitPresent();
                          KitDrawImage(0, 0, p.sky, 0);
                          KitDrawImage(200, 150, p.soft, 1);
                      },
                      [](const ShortcutPictures& p) {
                          KitPresent();
                          KitDrawImage(-1, 0, p.sky, 0);
                      }});
}

// Frames, each presented before the next, that start with a copy of the
// same full-screen picture, with every kind of draw over it, a picture whose
// pixels change in between, a screen picture drawn on anew, a frame that
// keeps the last one. Each present swaps the two screens: a frame's draws
// are met again two frames on.
std::vector<std::function<void(const ShortcutPictures&)>> SamePictureFrames(int& work) {
    const auto open = [](int picture) {
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(0, 0, picture, 0);
    };
    const auto fillWork = [&work](const ShortcutPictures& p, int x) {
        KitSetDrawTarget(work);
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(0, 0, p.sky, 0);
        KitDrawImage(x, 200, p.small, 0);
        KitSetDrawTarget(KitBackScreen);
    };
    return {
        [=, &work](const ShortcutPictures& p) {
            work = KitCreateScreenImage(1280, 720, 0);
            fillWork(p, 500);
            open(p.sky);
            KitDrawImage(40, 30, p.small, 0);
            KitDrawRectangle(200, 200, 300, 260, 0xff3366ccu, 1);
        },
        // Tinted pictures and a subtracted rectangle: drawn on the CPU copy.
        [=](const ShortcutPictures& p) {
            open(p.sky);
            KitDrawImage(600, 400, p.small, 0);
            KitSetBrightness(100, 200, 50);
            KitDrawImage(700, 100, p.wide, 1);
            KitSetBrightness(255, 255, 255);
            KitSetBlendMode(KitBlendSub, 200);
            KitDrawRectangle(50, 500, 400, 650, 0xff808080u, 1);
        },
        [=](const ShortcutPictures& p) {
            open(p.sky);
        },
        [=](const ShortcutPictures& p) {
            open(p.sky);
            const int box[4] = {10, 10, 200, 100};
            KitClearDrawTarget(box);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(900, 500, p.soft, 1);
            KitDrawImage(-20, 690, p.wide, 1);
        },
        [=, &work](const ShortcutPictures& p) {
            open(work);
            KitDrawImage(1000, 40, p.small, 0);
        },
        [=](const ShortcutPictures& p) {
            open(p.sky);
        },
        [=, &work](const ShortcutPictures&) { open(work); },
        // The sky's own pixels change: the next copy of it goes over all.
        [=](const ShortcutPictures& p) {
            open(p.sky);
            KitDrawImage(300, 300, p.small, 0);
            KitCopyDrawTargetToImage(300, 300, 340, 330, p.sky);
        },
        // So does a copy of the screen picture once it is drawn on anew.
        [=, &work](const ShortcutPictures& p) {
            open(work);
            fillWork(p, 540);
            open(work);
        },
        [=](const ShortcutPictures& p) {
            open(p.sky);
        },
        [=](const ShortcutPictures& p) {
            open(p.sky);
            KitDrawImage(1100, 600, p.small, 0);
        },
        // No clear: the frame shown is brought back, then the sky over it.
        [=](const ShortcutPictures& p) {
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(100, 600, p.soft, 1);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(0, 0, p.sky, 0);
        },
        // More draws than the boxes kept: joined.
        [=](const ShortcutPictures& p) {
            open(p.sky);
            KitSetBlendMode(KitBlendAlpha, 255);
            for (int i = 0; i < 12; ++i) KitDrawImage(90 * i, 55 * i, p.soft, 1);
        },
        [=](const ShortcutPictures& p) {
            open(p.sky);
            KitDrawImage(5, 5, p.small, 0);
        },
        [=](const ShortcutPictures& p) {
            open(p.sky);
        },
        [=](const ShortcutPictures& p) {
            open(p.sky);
        },
    };
}

// A frame that starts with a copy of the full-screen picture the frame
// before last started with is copied only over what that frame drew on top.
TEST(KitDrawShortcuts, FramesStartedWithTheSamePictureMatchThePlainRoad) {
    int work = -1;
    std::vector<std::function<void(const ShortcutPictures&)>> frames;
    for (const auto& frame : SamePictureFrames(work))
        frames.push_back([frame, first = frames.empty()](const ShortcutPictures& p) {
            if (!first) KitPresent();
            frame(p);
        });
    ExpectSameShortcutFrames(frames);
}

// The window keeps the frame presented before: where a frame differs from it
// only in a few boxes, only those are sent. The window shows every frame whole.
TEST(KitDrawShortcuts, TheWindowShowsEachFrameWhenOnlyItsChangesAreSent) {
    KitHeadlessOptions options;
    options.copyToWindow = true;
    KitEnableHeadless(options);
    ASSERT_EQ(KitStartUp(), 0);
    KitSetDrawTarget(KitBackScreen);
    const ShortcutPictures p = MakeShortcutPictures();
    int work = -1;
    std::vector<std::uint32_t> drawn, window(std::size_t{1280} * 720);
    int f = 0;
    for (const auto& frame : SamePictureFrames(work)) {
        SCOPED_TRACE("frame " + std::to_string(f++));
        frame(p);
        ASSERT_TRUE(KitReadBackScreen(drawn));
        KitPresent();
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(kit::Renderer(), &ow, &oh);
        ASSERT_EQ(ow, 1280);
        ASSERT_EQ(oh, 720);
        SDL_SetRenderTarget(kit::Renderer(), nullptr);
        const SDL_Rect all{0, 0, ow, oh};
        ASSERT_EQ(SDL_RenderReadPixels(kit::Renderer(), &all, SDL_PIXELFORMAT_ARGB8888, window.data(), ow * 4), 0);
        SDL_SetRenderTarget(kit::Renderer(), kit::DrawTargetTexture());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < window.size(); ++i) differ += (window[i] | 0xff000000u) != drawn[i];
        EXPECT_EQ(differ, 0u);
    }
    KitShutDown();
}

// Filled rectangles blended or added with a strength (the veils the
// screen effects lay over a captured screen) or opaque (the menus'
// backings), inside, over and beside what a batch holds, tinted by
// the brightness, partly off the screen, with and without a CPU copy of the
// target already open, give the pixels of SDL's blended fill.
TEST(KitDrawShortcuts, BlendedRectanglesMatchSdlsFill) {
    struct Case {
        int mode, param, r, g, b;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {{KitBlendAlpha, 5, 255, 255, 255, 0, 0, 1280, 720},
                          {KitBlendAlpha, 5, 255, 0, 0, 0, 0, 1280, 720},
                          {KitBlendAlpha, 131, 90, 200, 30, -40, 100, 1000, 800},
                          {KitBlendAlpha, 254, 255, 255, 255, 1290, 700, 3, 3},
                          {KitBlendAdd, 77, 255, 255, 255, 0, 0, 1280, 720},
                          {KitBlendAdd, 255, 40, 255, 120, 100, 30, 1203, 517},
                          {KitBlendAlpha, 60, 255, 255, 255, 500, 400, 531, 417},
                          {KitBlendNone, 0, 255, 255, 255, 5, 5, 95, 75},
                          {KitBlendNone, 255, 90, 200, 30, -40, 100, 1000, 800},
                          {KitBlendNone, 0, 255, 255, 255, 1270, 710, 1290, 730}};
    std::vector<std::function<void(const ShortcutPictures&)>> frames;
    for (const Case& c : cases)
        for (const bool open : {false, true})
            frames.push_back([c, open](const ShortcutPictures& p) {
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(0, 0, p.sky, 0);
                KitDrawImage(200, 100, p.wide, 1);
                if (open) { // a large veil opens the batch
                    KitSetBlendMode(KitBlendAlpha, 100);
                    KitDrawRectangle(0, 0, 700, 400, KitMakeColor(20, 40, 60), 1);
                }
                KitSetBlendMode(c.mode, c.param);
                KitSetBrightness(c.r, c.g, c.b);
                KitDrawRectangle(c.x1, c.y1, c.x2, c.y2, KitMakeColor(250, 120, 200), 1);
                KitSetBrightness(255, 255, 255);
                KitDrawRectangle(c.x1 + 10, c.y1 + 10, c.x2 - 10, c.y2 - 10, KitMakeColor(250, 255, 255), 1);
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(100, 50, p.soft, 1);
            });
    ExpectSameShortcutFrames(frames);
}

// A fade's first frames draw at strength 0: the shortcut leaves them out,
// plain, turned and stretched, over a clear still waiting too; a multiply
// or a subtract at 0 is still drawn.
TEST(KitDrawShortcuts, PicturesAtStrengthZeroLeaveTheTargetAsItWas) {
    std::vector<std::function<void(const ShortcutPictures&)>> frames;
    for (const int mode : {KitBlendAlpha, KitBlendAdd, KitBlendMul, KitBlendSub})
        for (const bool cleared : {false, true})
            frames.push_back([mode, cleared](const ShortcutPictures& p) {
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(0, 0, p.sky, 0);
                KitDrawImage(200, 100, p.wide, 1);
                if (cleared) KitClearDrawTarget(nullptr);
                KitSetBlendMode(mode, 0);
                KitSetBrightness(255, 180, 90);
                KitDrawImage(0, 0, p.sky, 0);
                KitDrawImage(0, 0, p.logo, 1);
                KitDrawImageStretched(100, 80, 700, 500, p.soft, 1);
                KitDrawImageRotated(640, 360, 1.5, 33.0, p.spark, 1, 0);
                KitSetBrightness(255, 255, 255);
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(900, 500, p.small, 0);
            });
    ExpectSameShortcutFrames(frames);
}

TEST(KitDrawShortcuts, UnturnedParticlesMatchSdlsBlit) {
    enum Pic { Spark, Soft, Small, Odd, Wide };
    struct Case {
        int mode, param, r, g, b;
        int x, y;                 // the pivot's place; the pivot is the picture's centre
        double scaleX, scaleY;
        Pic pic;
        int trans;
    };
    const Case cases[] = {
        {KitBlendMul, 255, 255, 255, 255, 100, 100, 1, 1, Spark, 1},
        {KitBlendMul, 128, 200, 120, 60, 300, 140, 1.37, 1.37, Soft, 1},
        {KitBlendMul, 255, 255, 255, 255, 340, 150, 1, 1, Soft, 0},
        {KitBlendMul, 200, 255, 90, 255, 5, 3, 2.5, 2.5, Spark, 1},
        {KitBlendMul, 230, 140, 255, 200, 1275, 715, 2.5, 1.3, Odd, 1},
        {KitBlendMul, 255, 40, 40, 40, 700, 400, 0.45, 0.45, Wide, 1},
        {KitBlendMul, 255, 255, 255, 255, 620, 380, 1, 1, Odd, 1},
        {KitBlendMul, 0, 255, 255, 255, 660, 380, 1, 1, Small, 1},
        {KitBlendAlpha, 200, 255, 255, 255, 500, 300, 1.5, 1.5, Odd, 1},
        {KitBlendAlpha, 255, 180, 255, 220, 520, 310, 1.23, 0.77, Spark, 1},
        {KitBlendAlpha, 1, 255, 255, 255, 530, 320, 3.1, 3.1, Soft, 1},
        {KitBlendAlpha, 140, 255, 200, 255, -3, 360, 1.9, 1.9, Small, 0},
        {KitBlendAdd, 90, 200, 120, 255, 800, 500, 1.1, 1.1, Spark, 1},
        {KitBlendAdd, 255, 255, 255, 255, 810, 505, 1.5, 2.5, Odd, 1},
        {KitBlendAdd, 60, 255, 255, 255, 1279, 0, 2.7, 2.7, Soft, 1},
        {KitBlendNone, 255, 100, 255, 30, 900, 200, 1.7, 1.7, Soft, 1},
        {KitBlendNone, 255, 255, 255, 255, 950, 220, 1.5, 1.5, Small, 0},
        {KitBlendMul, 255, 255, 255, 255, 1000, 600, -1.5, 1.5, Spark, 1},
    };
    const auto frame = [&](const ShortcutPictures& p, bool subtractFirst) {
        std::mt19937 rng(3);
        std::vector<std::uint32_t> odd(7 * 5);
        for (auto& px : odd) {
            const std::uint32_t v = rng();
            const std::uint32_t a = v % 4 == 0 ? 0 : v % 4 == 1 ? 255 : (v >> 8) % 256;
            px = a << 24 | (rng() & 0x00ffffffu);
        }
        const int oddPic = kit::CreateImageFromPixels(7, 5, std::move(odd));
        const int pictures[] = {p.spark, p.soft, p.small, oddPic, p.wide};
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(0, 0, p.sky, 0);
        if (subtractFirst) {
            KitSetBlendMode(KitBlendSub, 100);
            KitDrawImage(20, 20, p.spark, 1);
        }
        for (const Case& c : cases) {
            KitSetBlendMode(c.mode, c.param);
            KitSetBrightness(c.r, c.g, c.b);
            int w = 0, h = 0;
            KitQueryImageSize(pictures[c.pic], &w, &h);
            KitDrawImageRotatedAtPivotXY(c.x, c.y, w / 2, h / 2, c.scaleX, c.scaleY, 0.0, pictures[c.pic], c.trans, 0);
        }
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
        KitReleaseHandle(oddPic);
    };
    ExpectSameShortcutFrames({[&](const ShortcutPictures& p) { frame(p, true); }, [&](const ShortcutPictures& p) { frame(p, false); }});
}

// Pictures blended or added at most twice their size each way are tinted
// as they are put, alone and as a glow's pair (the same picture added at a
// third of the strength right after, over the same pixels): tints and
// strengths low and high, mirrored each way, parts of a wider picture,
// with and without their own alpha, cut by the screen's edges, give the
// pixels of SDL's blit of a tinted copy.
TEST(KitDrawShortcuts, PicturesTintedAsPutMatchSdlsBlit) {
    enum Pic { Spark, Soft, WidePart };
    struct Case {
        int mode, param, r, g, b, trans, mirror;
        Pic pic;
        double scaleX, scaleY;
        int x, y;
        bool glow;
    };
    const Case cases[] = {
        {KitBlendAlpha, 255, 255, 255, 255, 1, 0, Spark, 1.0, 1.0, 100, 100, false},
        {KitBlendAlpha, 200, 130, 250, 180, 1, 1, Spark, 1.5, 1.5, 300, 120, true},
        {KitBlendAlpha, 1, 255, 0, 128, 1, 2, Spark, 2.0, 2.0, 500, 140, true},
        {KitBlendAlpha, 254, 128, 128, 255, 1, 3, Soft, 1.3, 0.8, 700, 160, true},
        {KitBlendAlpha, 90, 200, 120, 60, 0, 1, Soft, 1.9, 1.1, 900, 180, false},
        {KitBlendAlpha, 170, 250, 140, 90, 1, 0, WidePart, 2.0, 1.5, 1100, 200, true},
        {KitBlendAdd, 255, 255, 255, 255, 1, 0, Spark, 2.0, 1.0, 100, 400, true},
        {KitBlendAdd, 60, 140, 255, 200, 1, 2, Spark, 1.1, 1.7, 300, 420, false},
        {KitBlendAdd, 128, 0, 0, 0, 1, 1, Soft, 1.5, 1.5, 500, 440, true},
        {KitBlendAdd, 200, 180, 90, 255, 0, 0, WidePart, 1.0, 2.0, 700, 460, false},
        {KitBlendAlpha, 230, 150, 210, 255, 1, 3, Spark, 1.6, 1.6, 3, 715, true},
        {KitBlendAdd, 99, 255, 130, 40, 1, 1, Soft, 2.0, 2.0, 1278, 2, true},
    };
    const auto frame = [&](const ShortcutPictures& p, bool over) {
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(0, 0, p.sky, 0);
        for (const Case& c : cases)
            for (int k = 0; k < (over ? 3 : 1); ++k) {
                const int x = c.x + k * 9, y = c.y + k * 7;
                KitSetBrightness(c.r, c.g, c.b);
                for (int put = 0; put < (c.glow ? 2 : 1); ++put) {
                    KitSetBlendMode(put == 0 ? c.mode : KitBlendAdd, put == 0 ? c.param : c.param / 3);
                    if (c.pic == WidePart) {
                        const int w = static_cast<int>(60 * c.scaleX), h = static_cast<int>(40 * c.scaleY);
                        KitDrawImagePartStretched(x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h, 130, 70, 60, 40, p.wide,
                                                  c.trans);
                    } else {
                        const int img = c.pic == Spark ? p.spark : p.soft;
                        int w = 0, h = 0;
                        KitQueryImageSize(img, &w, &h);
                        KitDrawImageRotatedAtPivotXY(x, y, w / 2, h / 2, c.scaleX, c.scaleY, 0.0, img, c.trans, c.mirror);
                    }
                }
            }
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
    };
    ExpectSameShortcutFrames({[&](const ShortcutPictures& p) { frame(p, false); }, [&](const ShortcutPictures& p) { frame(p, true); }});
}

// A picture's tinted pixels are kept between draws of the same picture,
// tint and strength: a picture changed by a copy of the screen, or let go
// and another made in its place, is drawn with its new pixels.
TEST(KitDrawShortcuts, KeptPicturePartsFollowThePicture) {
    const auto stretched = [](int img, int x) {
        KitSetBlendMode(KitBlendAlpha, 180);
        KitSetBrightness(255, 200, 120);
        KitDrawImageRotatedAtPivotXY(x, 300, 16, 16, 1.5, 1.5, 0.0, img, 1, 0);
    };
    ExpectSameShortcutFrames({[&](const ShortcutPictures& p) {
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(0, 0, p.sky, 0);
        std::vector<std::uint32_t> px(32 * 32, 0xc0ff2040u);
        int img = kit::CreateImageFromPixels(32, 32, std::move(px));
        stretched(img, 100);
        KitSetBlendMode(KitBlendNone, 255);
        KitCopyDrawTargetToImage(0, 0, 16, 16, img); // part of it: it keeps its transparency
        stretched(img, 200);
        KitReleaseHandle(img);
        img = kit::CreateImageFromPixels(32, 32, std::vector<std::uint32_t>(32 * 32, 0x8020ff90u));
        stretched(img, 300);
        KitReleaseHandle(img);
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
    }});
}

// A picture readied ahead of its first draw leaves the draw nothing to
// make and draws the same: the sky's copy in the screen's format, the
// frame's visible parts.
TEST(KitDrawShortcuts, AReadiedPictureLeavesItsFirstDrawNothingToMake) {
    const auto draw = [](const ShortcutPictures& p) {
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(0, 0, p.sky, 0);
        KitDrawImage(40, 30, p.frame, 1);
    };
    const auto drawn = DrawShortcutFrames(true, {draw, [](const ShortcutPictures& p) {
                                             EXPECT_EQ(KitReadyImage(p.sky), 0);
                                             EXPECT_EQ(KitReadyImage(p.frame), 0);
                                         }});
    const auto readied = DrawShortcutFrames(true, {[](const ShortcutPictures& p) {
                                               EXPECT_EQ(KitReadyImage(p.sky), 1);
                                               EXPECT_EQ(KitReadyImage(p.frame), 1);
                                               EXPECT_EQ(KitReadyImage(p.frame), 0);
                                               EXPECT_EQ(KitReadyImage(KitCreateBlankImage(8, 8)), -1);
                                               EXPECT_EQ(KitReadyImage(0), -1);
                                           },
                                           draw});
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(readied.size(), 2u);
    EXPECT_TRUE(drawn[0] == readied[1]);
}

// A CPU copy started from a waiting clear goes back over what was drawn
// before the clear, not under it, on every kind of target.
TEST(KitDrawShortcuts, AFrameStartedFromAClearCoversWhatCameBefore) {
    ExpectSameShortcutFrames({[](const ShortcutPictures& p) {
        for (const int alpha : {0, 1}) {
            const int screen = KitCreateScreenImage(1280, 720, alpha);
            for (const int target : {KitBackScreen, screen}) {
                KitSetDrawTarget(target);
                KitSetBlendMode(KitBlendNone, 255);
                KitDrawImage(0, 0, p.sky, 0);
                KitClearDrawTarget(nullptr);
                KitSetBlendMode(KitBlendSub, 120);
                KitDrawImage(300, 200, p.spark, 1);
                KitSetBlendMode(KitBlendAdd, 200);
                KitDrawImageRotatedAtPivotXY(500, 300, 16, 16, 2.5, 2.5, 0.0, p.spark, 1, 0);
            }
            KitSetDrawTarget(KitBackScreen);
            KitSetBlendMode(KitBlendAlpha, 128);
            KitDrawImage(0, 0, screen, 1);
            KitReleaseHandle(screen);
        }
        KitSetBlendMode(KitBlendNone, 255);
    }});
}

// Plain copies go in as uploads of the picture's rows on the software
// renderer: cut at each edge of the target, to a mask's clip, over a masked
// target, into screens with and without alpha, and from a screen picture
// whose rows are kept across copies until it changes.
TEST(KitDrawShortcuts, PlainCopiesMatchSdlsCopy) {
    const auto copyAround = [](int picture, int w, int h) {
        for (const auto& [x, y] : {std::pair{-w / 3, 50}, std::pair{1280 - 2 * w / 3, 60}, std::pair{70, -h / 3},
                                   std::pair{80, 720 - 2 * h / 3}, std::pair{-w / 2, -h / 2}, std::pair{1000, 600}})
            KitDrawImage(x, y, picture, 0);
    };
    int screen = -1, screenWithAlpha = -1;
    ExpectSameShortcutFrames({
        [&](const ShortcutPictures& p) {
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(0, 0, p.sky, 0);
            copyAround(p.small, 40, 30);
            KitDrawImage(-200, -100, p.sky, 0);
            KitDrawImagePartStretched(333, 444, 333 + 500, 444 + 200, 100, 90, 500, 200, p.sky, 0);
        },
        // A small hole: the draws are cut to its box.
        [&](const ShortcutPictures& p) {
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskFillRectangle(200, 150, 360, 330, 1);
            KitSetMaskTest(1);
            KitDrawImage(-37, -21, p.sky, 0);
            KitDrawImage(190, 140, p.small, 0);
            KitSetMaskTest(0);
        },
        // A hidden frame round a window: the draws go over the whole target.
        [&](const ShortcutPictures& p) {
            KitMaskFillRectangle(0, 0, 1280, 720, 0);
            KitMaskFillRectangle(30, 30, 1250, 690, 1);
            KitMaskFillRectangle(500, 300, 700, 400, 0);
            KitSetMaskTest(1);
            KitDrawImage(11, 13, p.sky, 0);
            copyAround(p.small, 40, 30);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
        },
        // Screens of both kinds: a screen copied again and again, changed
        // between its copies; pictures copied into a screen with alpha.
        [&](const ShortcutPictures& p) {
            screen = KitCreateScreenImage(1280, 720, 0);
            screenWithAlpha = KitCreateScreenImage(1280, 720, 1);
            KitSetDrawTarget(screen);
            KitDrawImage(0, 0, p.sky, 0);
            KitSetDrawTarget(screenWithAlpha);
            KitDrawImage(100, 50, p.sky, 0);
            copyAround(p.logo, 1280, 720);
            KitSetDrawTarget(KitBackScreen);
            for (int i = 0; i < 3; ++i) KitDrawImage(i * 10, i * 7, screen, 0);
        },
        [&](const ShortcutPictures& p) {
            KitDrawImage(0, 0, screen, 0);
            KitSetDrawTarget(screen);
            KitDrawImage(400, 300, p.small, 0);
            KitSetDrawTarget(KitBackScreen);
            KitDrawImage(-5, 0, screen, 0);
            KitDrawImage(0, 0, screen, 0);
        },
        [&](const ShortcutPictures& p) {
            KitCopyDrawTargetToImage(0, 0, 640, 360, screen);
            KitDrawImage(0, 0, screen, 0);
            KitDrawImage(0, 0, screen, 0);
            KitSetDrawTarget(screenWithAlpha);
            KitDrawImage(0, 0, screen, 0);
            KitDrawImage(500, 200, p.wide, 0);
            KitSetDrawTarget(KitBackScreen);
            KitSetBlendMode(KitBlendAlpha, 255);
            KitDrawImage(0, 0, screenWithAlpha, 1);
            KitSetBlendMode(KitBlendNone, 255);
            KitReleaseHandle(screen);
            KitReleaseHandle(screenWithAlpha);
        },
    });
}

// A clear still waiting when a mask is set and tested without a draw (a
// panel's draws left out under a dialog's cover) keeps waiting, and the
// copy over the whole screen that follows makes it moot; a masked draw
// after it still finds the screen cleared.
TEST(KitDrawShortcuts, AWaitingClearOutlivesMaskChanges) {
    std::vector<int> cleared; // the plain road clears at once
    const auto maskWithoutDraws = [] {
        KitMaskFillRectangle(0, 0, 1280, 720, 1);
        KitMaskFillRectangle(0, 0, 300, 720, 0);
        KitSetMaskTest(1);
        KitSetMaskTest(0);
        KitMaskFillRectangle(0, 0, 1280, 720, 1);
    };
    ExpectSameShortcutFrames({
        [&](const ShortcutPictures& p) {
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(0, 0, p.sky, 0);
            KitClearDrawTarget(nullptr);
            maskWithoutDraws();
            cleared.push_back(KitDrawTargetIsCleared());
            KitDrawImage(0, 0, p.logo, 0);
            KitDrawImage(200, 100, p.soft, 1);
        },
        [&](const ShortcutPictures& p) {
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(0, 0, p.sky, 0);
            KitClearDrawTarget(nullptr);
            maskWithoutDraws();
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            KitMaskFillRectangle(100, 100, 400, 300, 0);
            KitSetMaskTest(1);
            KitSetBlendMode(KitBlendAlpha, 160);
            KitDrawImageStretched(0, 0, 1280, 720, p.wide, 1);
            KitSetMaskTest(0);
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            KitSetBlendMode(KitBlendNone, 255);
        },
    });
    EXPECT_EQ(cleared, (std::vector<int>{0, 1}));
}

// The dungeon's frame: a backdrop without transparency copied over the
// whole screen under the field's mask, tiles drawn over it, a figure
// blended, then the mask ended. The backdrop goes into the CPU copy and the
// tiles find it there: the screen is not read back under them. With
// `sdlDraws`, pictures SDL blends and a turned one over the hidden panel
// come between the tiles, so the copy is sent before the mask ends.
void DungeonLikeFrame(const ShortcutPictures& p, bool sdlDraws = false) {
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawImage(0, 0, p.logo, 0);
    KitMaskFillRectangle(0, 0, 1280, 720, 1);
    KitMaskFillRectangle(1000, 0, 1270, 550, 0);
    KitMaskFillRectangle(0, 0, 30, 20, 0);
    KitSetMaskTest(1);
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImageStretched(0, 0, 1280, 720, p.sky, 1);
    for (int i = 0; i < 40; ++i) {
        const int x = i % 8 * 160 - 20, y = i / 8 * 150 - 10;
        KitDrawImageStretched(x, y, x + 72, y + 72, p.small, 1);
        if (sdlDraws && i == 20) {
            KitDrawImage(900, 100, p.frame, 1);
            KitDrawImageRotated(1010, 300, 2.0, 30.0, p.spark, 1, 0);
        }
    }
    KitDrawImage(600, 300, p.soft, 1);
    KitSetMaskTest(0);
    KitMaskFillRectangle(0, 0, 1280, 720, 1);
    KitSetBlendMode(KitBlendNone, 255);
}

// A headless kit drawing on the back screen; false when it does not start.
bool StartHeadless() {
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    if (KitStartUp() != 0) return false;
    KitSetDrawTarget(KitBackScreen);
    return true;
}

TEST(KitDrawShortcuts, ABackdropUnderTheMaskGoesIntoTheCpuCopy) {
    const auto plain = [](const ShortcutPictures& p) { DungeonLikeFrame(p); };
    const auto withSdlDraws = [](const ShortcutPictures& p) { DungeonLikeFrame(p, true); };
    ExpectSameShortcutFrames({plain, plain, withSdlDraws, withSdlDraws});
    ASSERT_TRUE(StartHeadless());
    const ShortcutPictures p = MakeShortcutPictures();
    DungeonLikeFrame(p);
    KitPresent();
    const long before = KitReadBacksSinceStart();
    DungeonLikeFrame(p);
    EXPECT_LE(KitReadBacksSinceStart() - before, 3);
    KitShutDown();
}

// A frame started with a plain copy of a picture over the whole screen:
// the copy waits, and the draws after it find its pixels. Drawn twice, the
// second time over the frame before last (only what was drawn over the
// picture is copied again), with a draw SDL makes between the CPU ones.
void CopyStartedFrame(const ShortcutPictures& p) {
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImage(0, 0, p.sky, 1);
    for (int i = 0; i < 30; ++i) {
        const int x = i * 173 % 1200, y = i * 97 % 660;
        KitDrawImageStretched(x, y, x + 64, y + 48, p.small, 1);
    }
    KitDrawImage(300, 200, p.frame, 1);
    KitDrawImageStretched(900, 500, 1000, 600, p.soft, 1);
    KitPresent();
}

TEST(KitDrawShortcuts, DrawsAfterACopyOverTheScreenFindItsPixels) {
    ExpectSameShortcutFrames({CopyStartedFrame, CopyStartedFrame, CopyStartedFrame});
    ASSERT_TRUE(StartHeadless());
    const ShortcutPictures p = MakeShortcutPictures();
    const long before = KitReadBacksSinceStart();
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawImage(0, 0, p.sky, 0);
    for (int i = 0; i < 30; ++i) KitDrawImageStretched(i * 40, i * 20, i * 40 + 64, i * 20 + 48, p.small, 1);
    KitPresent();
    EXPECT_EQ(KitReadBacksSinceStart() - before, 0);
    KitShutDown();
}

// A panel's frame: pictures drawn on the CPU one at a time, each sent back
// alone, with draws SDL makes between them, beside and over them, a clear
// of a box, a picture drawn on another screen and a mask. Each CPU draw
// starts from what the one before sent, reading back only what was drawn
// over it since.
void PanelFrame(const ShortcutPictures& p) {
    KitClearDrawTarget(nullptr);
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImage(0, 0, p.sky, 1);
    const int screen = KitCreateScreenImage(1280, 720, 0);
    for (int i = 0; i < 6; ++i) {
        const int x = 100 + i * 150;
        KitDrawImageStretched(x, 100, x + 140, 220, p.small, 1);
        // SDL's outline ends the batch: beside the place drawn, then over it.
        KitDrawRectangle(x + 40 * (i % 3) + 30, 150, x + 40 * (i % 3) + 200, 260, KitMakeColor(250, 40, 90), 0);
        if (i == 2) {
            const int box[4] = {x + 20, 120, x + 60, 180};
            KitClearDrawTarget(box);
        }
        if (i == 3) {
            // A screen picture drawn on, captured over and drawn on again.
            KitSetDrawTarget(screen);
            KitDrawImageStretched(0, 0, 640, 360, p.small, 1);
            KitSetDrawTarget(KitBackScreen);
            KitCopyDrawTargetToImage(0, 0, 1280, 720, screen);
            KitSetDrawTarget(screen);
            KitDrawImageStretched(10, 10, 630, 350, p.soft, 1);
            KitSetDrawTarget(KitBackScreen);
            KitDrawImage(0, 400, screen, 1);
        }
        if (i == 4) {
            KitMaskFillRectangle(0, 0, 1280, 720, 1);
            KitMaskFillRectangle(x, 100, x + 70, 220, 0);
            KitSetMaskTest(1);
            KitDrawImageStretched(x, 90, x + 140, 230, p.small, 1);
            KitSetMaskTest(0);
        }
        KitDrawImageStretched(x + 10, 110, x + 130, 210, p.soft, 1);
    }
    KitReleaseHandle(screen);
    KitSetBlendMode(KitBlendNone, 255);
}

TEST(KitDrawShortcuts, ACpuBatchStartsFromWhatTheLastSent) {
    ExpectSameShortcutFrames({PanelFrame, PanelFrame});
    ASSERT_TRUE(StartHeadless());
    const ShortcutPictures p = MakeShortcutPictures();
    KitClearDrawTarget(nullptr);
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImage(0, 0, p.sky, 1);
    KitDrawImageStretched(100, 100, 300, 300, p.small, 1);
    // Beside the place the CPU drew, SDL's draws leave it as sent.
    const long before = KitReadBacksSinceStart();
    for (int i = 0; i < 8; ++i) {
        KitDrawRectangle(700, 100 + 60 * i, 900, 150 + 60 * i, KitMakeColor(250, 40, 90), 0);
        KitDrawImageStretched(120 + i, 120, 280, 280, p.soft, 1);
    }
    EXPECT_EQ(KitReadBacksSinceStart() - before, 0);
    KitShutDown();
}

// A frame of particles of every mode, subtract among them, spread over the
// screen, reads the target back about once.
TEST(KitDrawShortcuts, ParticlesOfEveryModeReadTheScreenBackOnce) {
    ASSERT_TRUE(StartHeadless());
    const ShortcutPictures p = MakeShortcutPictures();
    KitClearDrawTarget(nullptr);
    KitDrawImage(0, 0, p.sky, 0);
    const long before = KitReadBacksSinceStart();
    const int modes[] = {KitBlendAlpha, KitBlendSub, KitBlendAdd, KitBlendMul};
    for (int i = 0; i < 200; ++i) {
        KitSetBlendMode(modes[i % 4], 40 + i);
        KitSetBrightness(255, 128 + i % 128, 200);
        KitDrawImageRotatedAtPivotXY(i * 157 % 1280, i * 89 % 720, 16, 16, 1 + i % 3 * 0.35, 1 + i % 3 * 0.35, 0.0, p.spark, 1, 0);
    }
    KitPresent();
    EXPECT_LE(KitReadBacksSinceStart() - before, 2);
    KitShutDown();
}

// Hundreds of small turned, scaled and mirrored sparks, as the particles
// draw them, blended and added at many strengths and tints.
TEST(KitDrawShortcuts, TurnedSparksStayNearThePlainRoad) {
    const auto sparks = [](const ShortcutPictures& p, int blend, int seed) {
        KitClearDrawTarget(nullptr);
        for (int i = 0; i < 400; ++i) {
            const int k = i * 7919 + seed;
            KitSetBlendMode(blend, 60 + k % 196);
            KitSetBrightness(128 + k % 128, 255 - k % 100, 128 + (k / 3) % 128);
            const double scale = 0.5 + (k % 31) / 10.0;
            const double angle = (k % 628) / 100.0;
            KitDrawImageRotatedAtPivotXY(k % 1400 - 60, (k / 1400) % 800 - 40, 16, 16, scale, scale * (i % 3 ? 1 : 0.7),
                                         angle, p.spark, 1, i % 5 == 0);
        }
        KitSetBlendMode(KitBlendAlpha, 255);
        KitSetBrightness(255, 255, 255);
        KitDrawImageRotated(700, 400, 1.5, 0.7, p.soft, 1, 0);
        KitDrawImageRotated(900, 400, 2.0, 0.3, p.small, 1, 1);
        KitDrawImageRotated(640, 360, 2.8, 0.4, p.soft, 1, 0);
        KitDrawImageRotated(200, 600, -1.5, 2.0, p.small, 0, 1);
    };
    ExpectNearShortcutFrames({[&](const ShortcutPictures& p) { sparks(p, KitBlendAlpha, 1); },
                      [&](const ShortcutPictures& p) { sparks(p, KitBlendAdd, 5); }},
                     8, 0.15, 0.5);
}

// A picture drawn turned, stretched or mirrored is drawn over its visible
// part only: the pixels are those of the same picture with one more pixel
// of alpha 1 in two corners, whose visible part is the whole picture, and
// which at strengths below 255 draw nothing more.
TEST(KitDrawShortcuts, PicturesWithClearMarginsDrawAsTheWholePictureDoes) {
    constexpr int kW = 60, kH = 40;
    std::vector<std::uint32_t> margins(kW * kH, 0);
    for (int y = 9; y < 30; ++y)
        for (int x = 21; x < 45; ++x)
            margins[static_cast<std::size_t>(y) * kW + x] = Argb(30 + (x * 7 + y * 3) % 226, x * 5 % 256, 255 - y * 4, (x ^ y) * 9 % 256);
    std::vector<std::uint32_t> whole = margins;
    whole.front() = whole.back() = Argb(1, 255, 255, 255);
    struct Case {
        int mode, param, r, g, b;
        int x, y;
        double scaleX, scaleY, angle;
        int flip;
    };
    const Case cases[] = {
        {KitBlendAlpha, 200, 255, 255, 255, 200, 150, 1, 1, 0.3, 0},
        {KitBlendAlpha, 120, 255, 180, 90, 400, 150, 1.7, 1.7, 1.1, 0},
        {KitBlendAlpha, 254, 255, 255, 255, 600, 150, 2.3, 1.2, 2.6, 1},
        {KitBlendAlpha, 90, 200, 255, 255, 800, 150, 0.6, 0.6, 4.4, 0},
        {KitBlendAdd, 150, 255, 255, 255, 200, 400, 1, 1, 1.5707963267948966, 0},
        {KitBlendAdd, 200, 120, 255, 200, 400, 400, 3.1, 3.1, 3.14159265358979, 1},
        {KitBlendAdd, 80, 255, 255, 255, 600, 400, 1.4, 0.8, 5.9, 0},
        {KitBlendAlpha, 160, 255, 255, 255, 1000, 400, 2, 2, 0, 0},
        {KitBlendAdd, 100, 255, 255, 255, 1100, 600, -1.8, 1.8, 0, 0},
        {KitBlendAlpha, 230, 255, 255, 255, 3, 700, 4, 4, 0.8, 0},
        {KitBlendAdd, 230, 255, 255, 255, 1270, 10, 4, 2.5, 0, 0},
        {KitBlendAlpha, 230, 255, 255, 255, 1276, 715, 3.5, 3.5, 2.2, 1},
    };
    const auto frame = [&](const std::vector<std::uint32_t>& pixels) {
        KitHeadlessOptions options;
        KitEnableHeadless(options);
        EXPECT_EQ(KitStartUp(), 0);
        KitSetDrawTarget(KitBackScreen);
        const int sky = kit::CreateImageFromPixels(1280, 720, Sky());
        const int pic = kit::CreateImageFromPixels(kW, kH, std::vector<std::uint32_t>(pixels));
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 255);
        KitDrawImage(0, 0, sky, 0);
        for (const Case& c : cases) {
            KitSetBlendMode(c.mode, c.param);
            KitSetBrightness(c.r, c.g, c.b);
            KitDrawImageRotatedAtPivotXY(c.x, c.y, kW / 2, kH / 2, c.scaleX, c.scaleY, c.angle, pic, 1, c.flip);
        }
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
        std::vector<std::uint32_t> out;
        EXPECT_TRUE(KitReadBackScreen(out));
        KitShutDown();
        return out;
    };
    const auto trimmed = frame(margins), plain = frame(whole);
    ASSERT_EQ(trimmed.size(), plain.size());
    const auto sky = Sky();
    std::size_t drawn = 0, differ = 0, first = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        drawn += (plain[i] & 0xffffffu) != (sky[i] & 0xffffffu);
        if (plain[i] != trimmed[i] && differ++ == 0) first = i;
    }
    EXPECT_GT(drawn, 20000u);
    EXPECT_EQ(differ, 0u) << "first at x " << first % 1280 << " y " << first / 1280;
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

// The backdrop blur: flat areas stay, a fine mesh disappears, edges hold,
// and the kit blurs the frame that was last shown, not the one in progress.
#include "kit/draw/blur.h"

#include "tests/kit/core_fixture.h"

#include <algorithm>

namespace {

using kit::BoxBlur;
using kit::HalfBlur;

// Both blurs, as one call: the plain one and the one at half size.
using Blur = void (*)(std::uint32_t*, int, int, int, kit::BlurWork&);
void Box3(std::uint32_t* px, int w, int h, int radius, kit::BlurWork& work) { BoxBlur(px, w, h, radius, 3, work); }
constexpr Blur kBlurs[] = {Box3, HalfBlur};

std::vector<std::uint32_t> Checker(int w, int h, std::uint32_t a, std::uint32_t b) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = (x + y) % 2 ? a : b;
    return px;
}

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255); }

TEST(Blur, AFlatPictureOfAnySizeKeepsItsColourAndBecomesOpaque) {
    struct Case { int w, h, radius; };
    for (Blur blur : kBlurs)
        for (const Case c : {Case{1, 1, 6}, Case{3, 2, 6}, Case{17, 5, 1}, Case{64, 40, 6}, Case{7, 9, 127}}) {
            std::vector<std::uint32_t> px(static_cast<std::size_t>(c.w) * c.h, 0x00ff8001u);
            kit::BlurWork work;
            blur(px.data(), c.w, c.h, c.radius, work);
            for (std::uint32_t p : px) ASSERT_EQ(p, 0xffff8001u) << c.w << "x" << c.h << " r" << c.radius;
        }
}

// The box blur as written plainly, one channel at a time: each pass takes
// every row's window mean, then every column's, rounded, the edge pixels
// repeated outward.
std::vector<std::uint32_t> PlainBoxBlur(std::vector<std::uint32_t> px, int w, int h, int radius, int passes) {
    const int n = 2 * radius + 1;
    std::vector<std::uint32_t> tmp(px.size());
    const auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    for (int pass = 0; pass < passes; ++pass)
        for (int way = 0; way < 2; ++way) {
            const std::vector<std::uint32_t>& in = way == 0 ? px : tmp;
            std::vector<std::uint32_t>& out = way == 0 ? tmp : px;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint32_t p = 0xff000000u;
                    for (int s : {0, 8, 16}) {
                        int sum = 0;
                        for (int d = -radius; d <= radius; ++d)
                            sum += way == 0 ? Channel(in[index(std::clamp(x + d, 0, w - 1), y)], s)
                                            : Channel(in[index(x, std::clamp(y + d, 0, h - 1))], s);
                        p |= static_cast<std::uint32_t>((sum + n / 2) / n) << s;
                    }
                    out[index(x, y)] = p;
                }
        }
    return px;
}

std::vector<std::uint32_t> Noise(int w, int h, std::uint32_t& seed) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& p : px) p = seed = seed * 1664525u + 1013904223u;
    return px;
}

TEST(Blur, TheBoxBlurGivesThePixelsOfItsPlainPasses) {
    // Widths and heights off the four-pixel steps, windows wider than the
    // picture, and the widest window that rounds exactly.
    struct Case { int w, h, radius, passes; };
    std::uint32_t seed = 777;
    for (const Case c : {Case{1, 1, 1, 1}, Case{5, 3, 1, 3}, Case{7, 9, 3, 3}, Case{13, 6, 6, 2}, Case{64, 37, 6, 3},
                         Case{3, 11, 10, 1}, Case{300, 5, 10, 2}, Case{2, 2, 4, 3}}) {
        std::vector<std::uint32_t> px = Noise(c.w, c.h, seed);
        const std::vector<std::uint32_t> want = PlainBoxBlur(px, c.w, c.h, c.radius, c.passes);
        kit::BlurWork work;
        BoxBlur(px.data(), c.w, c.h, c.radius, c.passes, work);
        ASSERT_EQ(px, want) << c.w << "x" << c.h << " r" << c.radius << " x" << c.passes;
    }
    // White everywhere under the largest radius: every lane at its largest sum.
    std::vector<std::uint32_t> white(300 * 5, 0xffffffffu);
    kit::BlurWork work;
    BoxBlur(white.data(), 300, 5, 127, 3, work);
    for (std::uint32_t p : white) ASSERT_EQ(p, 0xffffffffu);
}

// The half-size blur step by step, one channel at a time, as written
// plainly: each 2 x 2 block's mean, the box blur, and each pixel back from
// its four nearest half-size pixels weighted 9:3:3:1.
std::vector<std::uint32_t> PlainHalfBlur(std::vector<std::uint32_t> px, int w, int h, int radius) {
    const int hw = w / 2, hh = h / 2;
    std::vector<std::uint32_t> half(static_cast<std::size_t>(hw) * hh);
    const auto at = [](const std::vector<std::uint32_t>& v, int stride, int x, int y, int s) {
        return Channel(v[static_cast<std::size_t>(y) * stride + x], s);
    };
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x) {
            std::uint32_t p = 0xff000000u;
            for (int s : {0, 8, 16}) {
                const int sum = at(px, w, 2 * x, 2 * y, s) + at(px, w, 2 * x + 1, 2 * y, s) +
                                at(px, w, 2 * x, 2 * y + 1, s) + at(px, w, 2 * x + 1, 2 * y + 1, s);
                p |= static_cast<std::uint32_t>((sum + 2) / 4) << s;
            }
            half[static_cast<std::size_t>(y) * hw + x] = p;
        }
    kit::BlurWork work;
    BoxBlur(half.data(), hw, hh, (radius + 1) / 2, 3, work);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int ny = y / 2, fy = std::clamp(y & 1 ? ny + 1 : ny - 1, 0, hh - 1);
            const int nx = x / 2, fx = std::clamp(x & 1 ? nx + 1 : nx - 1, 0, hw - 1);
            std::uint32_t p = 0xff000000u;
            for (int s : {0, 8, 16}) {
                const int sum = 9 * at(half, hw, nx, ny, s) + 3 * at(half, hw, fx, ny, s) +
                                3 * at(half, hw, nx, fy, s) + at(half, hw, fx, fy, s);
                p |= static_cast<std::uint32_t>((sum + 8) / 16) << s;
            }
            px[static_cast<std::size_t>(y) * w + x] = p;
        }
    return px;
}

TEST(Blur, TheHalfSizeBlurGivesThePixelsOfItsPlainSteps) {
    struct Case { int w, h, radius; };
    std::uint32_t seed = 12345;
    for (const Case c : {Case{4, 4, 6}, Case{6, 10, 1}, Case{18, 8, 6}, Case{128, 72, 6}, Case{40, 30, 11},
                         Case{14, 22, 3}, Case{10, 6, 6}}) {
        std::vector<std::uint32_t> px = Noise(c.w, c.h, seed);
        const std::vector<std::uint32_t> want = PlainHalfBlur(px, c.w, c.h, c.radius);
        kit::BlurWork work;
        HalfBlur(px.data(), c.w, c.h, c.radius, work);
        ASSERT_EQ(px, want) << c.w << "x" << c.h << " r" << c.radius;
    }
}

TEST(Blur, AOnePixelMeshBecomesItsMeanColour) {
    // Black and white pixels in turn: what a shifted-copies blur left as a
    // mesh. Away from the edges (which repeat outward) it is one grey.
    const int w = 96, h = 64, margin = 3 * 6;
    for (Blur blur : kBlurs) {
        auto px = Checker(w, h, 0xffffffffu, 0xff000000u);
        kit::BlurWork work;
        blur(px.data(), w, h, 6, work);
        for (int y = margin; y < h - margin; ++y)
            for (int x = margin; x < w - margin; ++x)
                for (int s : {0, 8, 16}) {
                    const int c = Channel(px[static_cast<std::size_t>(y) * w + x], s);
                    ASSERT_GE(c, 126) << x << "," << y;
                    ASSERT_LE(c, 129) << x << "," << y;
                }
    }
}

TEST(Blur, AnEdgeBecomesARampThatOnlyRisesAndStaysSymmetric) {
    const int w = 80, h = 4;
    for (Blur blur : kBlurs) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = x < w / 2 ? 0xff000000u : 0xff00c8ffu;
        kit::BlurWork work;
        blur(px.data(), w, h, 6, work);
        const std::uint32_t* row = px.data() + w;
        EXPECT_EQ(row[0], 0xff000000u);           // far from the edge nothing moves
        EXPECT_EQ(row[w - 1], 0xff00c8ffu);
        EXPECT_GT(Channel(row[w / 2 - 1], 8), 0); // both sides of the edge are mixed
        EXPECT_LT(Channel(row[w / 2], 8), 200);
        for (int x = 1; x < w; ++x) ASSERT_GE(Channel(row[x], 0), Channel(row[x - 1], 0)) << x;
        // Blue mirrors itself about the edge: 255 - left == right, within rounding.
        for (int d = 0; d < 20; ++d)
            EXPECT_NEAR(255 - Channel(row[w / 2 - 1 - d], 0), Channel(row[w / 2 + d], 0), 1) << d;
    }
}

TEST_F(KitCoreTest, TheShownFrameIsCopiedNotTheOneBeingDrawn) {
    const int capture = KitCreateBlankImage(1280, 720);
    ASSERT_GT(capture, 0);
    EXPECT_EQ(KitCopyShownFrameToImage(capture), -1); // nothing shown yet
    Fill(20, 120, 220);
    ASSERT_EQ(KitPresent(), 0);
    KitClearDrawTarget(nullptr);
    Fill(200, 10, 10); // half of the next frame
    ASSERT_EQ(KitCopyShownFrameToImage(capture), 0);
    KitSetBlendMode(KitBlendNone, 0);
    KitDrawImage(0, 0, capture, 0);
    Reread();
    EXPECT_EQ(Px(0, 0), 0x1478dcu);
    EXPECT_EQ(Px(1279, 719), 0x1478dcu);
}

TEST_F(KitCoreTest, ABlurredCaptureSoftensAnEdgeAndKeepsFlatAreas) {
    const int capture = KitCreateBlankImage(1280, 720);
    ASSERT_GT(capture, 0);
    Fill(0, 0, 0);
    KitDrawRectangle(640, 0, 1280, 720, KitMakeColor(240, 240, 240), 1);
    ASSERT_EQ(KitCopyDrawTargetToImage(0, 0, 1280, 720, capture), 0);
    ASSERT_EQ(KitBlurImage(capture, 6), 0);
    Fill(255, 0, 0);
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImageStretched(0, 0, 1280, 720, capture, 0);
    KitSetBlendMode(KitBlendNone, 0);
    Reread();
    EXPECT_EQ(Px(100, 360), 0x000000u);
    EXPECT_EQ(Px(1200, 0), 0xf0f0f0u);
    const int left = Channel(Px(637, 360), 8), right = Channel(Px(642, 360), 8);
    EXPECT_GT(left, 0);
    EXPECT_LT(right, 240);
    EXPECT_LT(left, right);
}

// The shown frame blurred in one call is the copy blurred after it, pixel
// for pixel; nothing before the first present, and never into the target.
TEST_F(KitCoreTest, TheShownFrameBlurredInOneStepIsItsCopyBlurred) {
    const int capture = KitCreateBlankImage(1280, 720), copy = KitCreateBlankImage(1280, 720);
    ASSERT_GT(capture, 0);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(KitBlurShownFrameToImage(capture, 6), -1); // nothing shown yet
    Fill(0, 0, 0);
    KitDrawRectangle(500, 100, 900, 600, KitMakeColor(240, 200, 30), 1);
    KitDrawRectangle(0, 700, 1280, 720, KitMakeColor(10, 90, 250), 1);
    ASSERT_EQ(KitPresent(), 0);
    Fill(200, 10, 10); // half of the next frame
    ASSERT_EQ(KitBlurShownFrameToImage(capture, 6), 0);
    ASSERT_EQ(KitCopyShownFrameToImage(copy), 0);
    ASSERT_EQ(KitBlurImage(copy, 6), 0);
    std::vector<std::vector<std::uint32_t>> seen;
    for (const int image : {capture, copy}) {
        KitSetBlendMode(KitBlendAlpha, 255);
        KitDrawImageStretched(0, 0, 1280, 720, image, 0);
        KitSetBlendMode(KitBlendNone, 0);
        seen.emplace_back();
        ASSERT_TRUE(KitReadBackScreen(seen.back()));
    }
    EXPECT_EQ(seen[0], seen[1]);
    const int small = KitCreateBlankImage(640, 360);
    EXPECT_EQ(KitBlurShownFrameToImage(small, 6), -1);
    const int screen = KitCreateScreenImage(1280, 720, 0);
    ASSERT_EQ(KitSetDrawTarget(screen), 0);
    EXPECT_EQ(KitBlurShownFrameToImage(screen, 6), -1);
    KitSetDrawTarget(KitBackScreen);
    EXPECT_EQ(KitBlurShownFrameToImage(screen, 6), 0);
}

} // namespace

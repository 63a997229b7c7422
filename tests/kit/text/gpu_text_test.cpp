// On SDL's accelerated renderer a text's glyphs of one atlas page and one
// pass (edge, fill) go as one draw: the frames match the plain road's, a
// copy a glyph, in every blend mode and colour, with glyphs overlapping
// and lines spread over several pages.
#include "tests/kit/draw/gpu_frames.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace gpu_frames;

const char* const kCjkFontPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char16_t* const kGpuFontFile = u"font\\gpu_text.otf";

struct GpuFonts {
    int small = -1, edged = -1, large = -1;
};

// Registers the font with the kit just started and makes the test's fonts.
GpuFonts MakeGpuFonts() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream f(kCjkFontPath, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
    }();
    KitSetFileReader([](const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t) {
        if (std::u16string(path) != kGpuFontFile) return false;
        out = bytes;
        return true;
    });
    GpuFonts f;
    if (KitRegisterFontFile(kGpuFontFile) != 0) return f;
    f.small = KitCreateFont(u"NotoSansCJK", 16, 10, 1);
    f.edged = KitCreateFont(u"NotoSansCJK", 34, 10, 4); // wide edges overlap their neighbours'
    f.large = KitCreateFont(u"NotoSansCJK", 90, 10, 3); // a page holds a few dozen of its glyphs
    return f;
}

// CJK characters from `first` on, `count` of them.
std::u16string CjkRun(char16_t first, int count) {
    std::u16string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char16_t>(first + i));
    return s;
}

TEST(KitGpuText, GlyphsDrawnAsOneMatchACopyAGlyph) {
    ASSERT_TRUE(std::ifstream(kCjkFontPath).good()) << "install fonts-noto-cjk";
    test_display::VirtualDisplay display;
    if (!UseVirtualDisplay(display)) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    static GpuFonts fonts;
    struct TextCase {
        int mode, param, color, edge;
    };
    const TextCase cases[] = {{KitBlendNone, 255, 0xFFFFFF, -1},         {KitBlendNone, 255, 0xFFFFFF, 0x000000},
                          {KitBlendAlpha, 255, 0xFFE080, 0x202060},  {KitBlendAlpha, 128, 0xFFFFFF, -1},
                          {KitBlendAlpha, 1, 0x40C0FF, 0xFF0000},    {KitBlendAlpha, 254, 0x000000, 0xFFFFFF},
                          {KitBlendAlpha, 77, 0x13579B, 0xF0E0D0},   {KitBlendAdd, 255, 0xFFFFFF, -1},
                          {KitBlendAdd, 90, 0x80FF20, 0x3030FF},     {KitBlendMul, 200, 0xFF8040, 0x00FF00},
                          {KitBlendMul, 255, 0x7F7F7F, 0xC08000}};
    const std::vector<Step> steps = {
        // Every mode and colour, small and with wide overlapping edges, the
        // lines crossing each other and the screen's edges.
        [&](const Pictures& p) {
            fonts = MakeGpuFonts();
            ASSERT_GT(fonts.edged, 0);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            int y = -12;
            for (const TextCase& c : cases) {
                KitSetBlendMode(c.mode, c.param);
                KitSetBrightness(90, 200, 255); // text ignores brightness
                KitDrawText(-20, y, u"Galvorne: gold 1234 \u5B9D\u7BB1 WAVAW ffi", c.color, fonts.edged, c.edge);
                KitDrawText(700, y + 20, u"HP 999/999 MP 12 \u6226\u95D8 jyq", c.color ^ 0x5A5A5A, fonts.small,
                            c.edge);
                KitDrawText(1100, y + 8, u"\u5B9D\u7BB1WWW", c.color, fonts.edged, c.edge);
                y += 66;
            }
            KitSetBrightness(255, 255, 255);
            KitSetBlendMode(KitBlendNone, 0);
        },
        // Lines whose glyphs lie on several pages, one after the other in
        // the line, in two colours over each other.
        [&](const Pictures& p) {
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitSetBlendMode(KitBlendAlpha, 200);
            for (int row = 0; row < 8; ++row) {
                const std::u16string line = CjkRun(static_cast<char16_t>(0x4E00 + row * 14), 14) + CjkRun(0x4E00, 3);
                KitDrawText(-30, row * 90 - 20, line, 0xF0F0F0 - row * 0x101010, fonts.large, 0x400000 + row * 0x20);
                KitDrawText(-10, row * 90, line, 0x2080FF, fonts.large, -1);
            }
            KitSetBlendMode(KitBlendNone, 0);
        },
        // Onto a screen picture with alpha, drawn back over the back screen.
        [&](const Pictures& p) {
            const int screen = KitCreateScreenImage(1280, 720, 1);
            KitSetDrawTarget(screen);
            KitSetBlendMode(KitBlendAlpha, 180);
            KitDrawText(40, 100, CjkRun(0x4E10, 12), 0xFFC040, fonts.large, 0x000080);
            KitDrawText(60, 300, u"Galvorne WAVAW \u5B9D\u7BB1", 0x80FFFF, fonts.edged, 0x800000);
            KitSetDrawTarget(KitBackScreen);
            KitSetBlendMode(KitBlendNone, 0);
            KitClearDrawTarget(nullptr);
            KitDrawImage(0, 0, p.sky, 0);
            KitDrawImage(0, 0, screen, 1);
            KitReleaseHandle(screen);
        },
        // The sky alone, to see the texts were drawn.
        [](const Pictures& p) { KitDrawImage(0, 0, p.sky, 0); },
    };
    const auto plain = DrawFrames(false, steps);
    const auto fast = DrawFrames(true, steps);
    if (plain.empty()) GTEST_SKIP() << "no OpenGL renderer on the virtual display";
    ExpectSameFrames(plain, fast);
    for (std::size_t f = 0; f + 1 < fast.size(); ++f) {
        std::size_t drawn = 0;
        for (std::size_t i = 0; i < fast[f].size(); ++i) drawn += fast[f][i] != fast.back()[i];
        EXPECT_GT(drawn, 20000u) << "frame " << f;
    }
}

} // namespace

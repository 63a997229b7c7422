// Fonts, text drawing and measuring on the headless kit (software renderer),
// with the CJK font the game data ships as "font\SourceHanSans-Medium.otf".
#include "kit/text/font.h"
#include "kit/text/font_registry.h"
#include "kit/kit.h"
#include "kit/kit_gfx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const kFontPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char16_t* const kGameFont = u"font\\SourceHanSans-Medium.otf";

const std::vector<std::uint8_t>& FontBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream f(kFontPath, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
    }();
    return bytes;
}

struct Box {
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
    int count = 0;
    void Add(int x, int y) {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
        ++count;
    }
};

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(FontBytes().empty()) << "install fonts-noto-cjk";
        KitHeadlessOptions options;
        KitEnableHeadless(options);
        ASSERT_EQ(KitStartUp(), 0);
        KitSetFileReader([](const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t) {
            if (std::u16string(path) == kGameFont) {
                out = FontBytes();
                return true;
            }
            if (std::u16string(path) == u"font\\not_a_font.otf") {
                out.assign(5000, 0x33);
                return true;
            }
            return false;
        });
        ASSERT_EQ(KitRegisterFontFile(kGameFont), 0);
        KitSetDrawTarget(KitBackScreen);
        ClearBlack();
    }
    void TearDown() override {
        KitSetPresentHook(nullptr);
        KitSetFileReader(nullptr);
        KitShutDown();
    }

    static void ClearBlack() {
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
        KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(0, 0, 0), 1);
        KitSetBlendMode(KitBlendAlpha, 255);
    }
    static std::vector<std::uint32_t> Back() {
        std::vector<std::uint32_t> px;
        EXPECT_TRUE(KitReadBackScreen(px));
        for (auto& p : px) p &= 0xFFFFFF;
        return px;
    }
    // Pixels in a region matching a test.
    template <class Pred>
    static Box Find(const std::vector<std::uint32_t>& px, int x1, int y1, int x2, int y2, Pred pred) {
        Box b;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (pred(px[size_t(y) * 1280 + x])) b.Add(x, y);
        return b;
    }
    static int R(std::uint32_t p) { return int(p >> 16) & 255; }
    static int G(std::uint32_t p) { return int(p >> 8) & 255; }
    static int B(std::uint32_t p) { return int(p) & 255; }
};

TEST_F(TextTest, EmptyTextAndMissingFont) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 24, 10, 1);
    ASSERT_GT(font, 0);
    EXPECT_EQ(KitMeasureText(u"", 0, font), 0);
    EXPECT_EQ(KitMeasureText(u"abc", 3, -1), 0);
    EXPECT_EQ(KitMeasureText(u"abc", 3, 0), 0);

    std::vector<std::uint32_t> before = Back();
    EXPECT_EQ(KitDrawText(10, 10, u"abc", 0xFFFFFF, -1, 0), -1);
    EXPECT_EQ(KitDrawText(10, 10, u"", 0xFFFFFF, font, 0), 0);
    EXPECT_EQ(Back(), before);
}

TEST_F(TextTest, FortyFontHandlesAtMost) {
    std::vector<int> fonts;
    for (int i = 0; i < 40; ++i) {
        fonts.push_back(KitCreateFont(u"SourceHanSans-Medium", 12 + i % 5, 8, 1));
        ASSERT_GT(fonts.back(), 0) << i;
    }
    EXPECT_EQ(KitCreateFont(u"SourceHanSans-Medium", 20, 8, 1), -1);
    EXPECT_EQ(KitMeasureText(u"abc", 3, -1), 0);
    ASSERT_EQ(KitReleaseHandle(fonts[0]), 0);
    EXPECT_GT(KitCreateFont(u"SourceHanSans-Medium", 20, 8, 1), 0);
}

TEST_F(TextTest, FaceNamesAndFallback) {
    std::shared_ptr<const kit::text::FontFile> file;
    int index = -1;
    // The collection's faces answer to their own names.
    ASSERT_TRUE(kit::text::FindFace("NotoSansCJKkr-Regular", &file, &index));
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(kit::text::FindFace("Noto Sans CJK SC", &file, &index));
    EXPECT_EQ(index, 2);
    // The game's face name matches nothing here: the first registered font.
    ASSERT_TRUE(kit::text::FindFace("SourceHanSans-Medium", &file, &index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(kit::text::FindFace("", &file, &index));
    EXPECT_EQ(index, 0);
    EXPECT_GT(KitCreateFont(u"", 0, 0, -1), 0);   // an unfilled table row still gets a font

    EXPECT_EQ(KitRegisterFontFile(u"font\\missing.otf"), -1);
    EXPECT_EQ(KitRegisterFontFile(u"font\\not_a_font.otf"), -1);
}

// A font file refused is named once however often it is asked for, and
// fonts that then find no file are not named one by one (the game makes
// 120); without a refusal, fonts without a file are named once.
TEST_F(TextTest, ARefusedFontFileIsNamedOnceAndItsFontsNotAtAll) {
    struct Case {
        const char16_t* file;   // registered first, twice; null for none
        std::string named;
    };
    const Case cases[] = {
        {u"font\\missing.otf", "kit: font file \"font\\missing.otf\" not found\n"},
        {u"font\\not_a_font.otf", "kit: font file \"font\\not_a_font.otf\" is not a font FreeType can read\n"},
        {u"font\\no_room.otf", "kit: font file \"font\\no_room.otf\" not read: out of memory\n"},
        {nullptr, "kit: no font file registered; font \"SourceHanSans-Medium\" not made\n"},
    };
    for (const Case& c : cases) {
        // A kit with no font file registered.
        KitShutDown();
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        KitSetFileReader([](const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t) {
            // Memory that runs out while the file is read.
            if (std::u16string(path) == u"font\\no_room.otf") throw std::bad_alloc();
            if (std::u16string(path) != u"font\\not_a_font.otf") return false;
            out.assign(5000, 0x33);
            return true;
        });
        ::testing::internal::CaptureStderr();
        if (c.file != nullptr) {
            EXPECT_EQ(KitRegisterFontFile(c.file), -1);
            EXPECT_EQ(KitRegisterFontFile(c.file), -1);
        }
        for (int i = 0; i < 120; ++i) EXPECT_EQ(KitCreateFont(u"SourceHanSans-Medium", 20, 8, 1), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.named);
    }
}

TEST_F(TextTest, EdgeSurroundsTheFill) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 48, 10, 3);
    ASSERT_GT(font, 0);
    ASSERT_EQ(KitDrawText(100, 100, u"O", 0xFFFFFF, font, KitMakeColor(255, 0, 0)), 0);
    std::vector<std::uint32_t> px = Back();
    Box white = Find(px, 80, 80, 200, 200, [](std::uint32_t p) { return R(p) > 230 && G(p) > 230 && B(p) > 230; });
    Box red = Find(px, 80, 80, 200, 200, [](std::uint32_t p) { return R(p) > 200 && G(p) < 40 && B(p) < 40; });
    ASSERT_GT(white.count, 50);
    ASSERT_GT(red.count, 50);
    EXPECT_LT(red.x1, white.x1);
    EXPECT_GT(red.x2, white.x2);
    EXPECT_LT(red.y1, white.y1);
    EXPECT_GT(red.y2, white.y2);
    // Across the middle row: black, then edge, then fill.
    int row = (white.y1 + white.y2) / 2;
    int x = 80;
    while (x < 200 && px[size_t(row) * 1280 + x] == 0) ++x;
    ASSERT_LT(x, 200);
    EXPECT_GT(R(px[size_t(row) * 1280 + x + 1]), 200);
    EXPECT_LT(G(px[size_t(row) * 1280 + x + 1]), 40);
    // Anti-aliased: partial coverage exists between edge and fill.
    Box blended = Find(px, 80, 80, 200, 200, [](std::uint32_t p) { return R(p) > 200 && G(p) > 60 && G(p) < 200; });
    EXPECT_GT(blended.count, 0);

    // Without an edge colour only the fill is drawn.
    ClearBlack();
    ASSERT_EQ(KitDrawText(100, 100, u"O", 0xFFFFFF, font, -1), 0);
    px = Back();
    EXPECT_EQ(Find(px, 80, 80, 200, 200, [](std::uint32_t p) { return R(p) > 200 && G(p) < 40; }).count, 0);
}

TEST_F(TextTest, TopOfLineAndMeasureAgree) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 32, 8, 0);
    ASSERT_GT(font, 0);
    std::u16string text = u"Hamlet";
    int width = KitMeasureText(text.c_str(), int(text.size()), font);
    ASSERT_EQ(KitDrawText(200, 300, text, 0xFFFFFF, font, 0), 0);
    Box ink = Find(Back(), 150, 250, 500, 400, [](std::uint32_t p) { return p != 0; });
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.y1, 300);          // y is the top of the line, not the baseline
    EXPECT_LT(ink.y1, 300 + 16);
    EXPECT_GE(ink.x1, 200);
    EXPECT_LE(ink.x2, 200 + width);
    EXPECT_GT(ink.x2, 200 + width - 8);
    // Measuring sums advances, and a length counts units.
    EXPECT_EQ(KitMeasureText(text.c_str(), 3, font) + KitMeasureText(text.c_str() + 3, 3, font), width);
}

// The watch sees each drawn text where it lands, so a check can tell a text
// that runs off the screen.
TEST_F(TextTest, TheWatchSeesWhereEachTextLands) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 32, 8, 0);
    ASSERT_GT(font, 0);
    std::vector<KitTextExtent> seen;
    KitSetTextWatch([&seen](const KitTextExtent& e) { seen.push_back(e); });
    const std::u16string text = u"Hamlet";
    const int width = KitMeasureText(text.c_str(), int(text.size()), font);
    ASSERT_EQ(KitDrawText(1280 - width / 2, 700, text, 0xFFFFFF, font, 0), 0);
    ASSERT_EQ(KitDrawText(10, 10, u"", 0xFFFFFF, font, 0), 0);   // nothing drawn, nothing seen
    KitSetTextWatch(nullptr);
    ASSERT_EQ(KitDrawText(10, 10, text, 0xFFFFFF, font, 0), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 1280 - width / 2);
    EXPECT_EQ(seen[0].y, 700);
    EXPECT_EQ(seen[0].width, width);
    EXPECT_GE(seen[0].height, 32);
    EXPECT_EQ(seen[0].target, KitBackScreen);
    EXPECT_EQ(seen[0].text, text);
}

// A text drawn while a box is set carries that box to the watch, so a check
// can tell a text that leaves its panel; once the box ends, texts carry none.
TEST_F(TextTest, TheWatchSeesTheBoxATextBelongsTo) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 20, 8, 0);
    ASSERT_GT(font, 0);
    std::vector<KitTextExtent> seen;
    KitSetTextWatch([&seen](const KitTextExtent& e) { seen.push_back(e); });
    KitSetTextBox(100, 50, 300, 40);
    ASSERT_EQ(KitDrawText(110, 55, u"Brann", 0xFFFFFF, font, 0), 0);
    KitSetTextBox(0, 0, 0, 0);
    ASSERT_EQ(KitDrawText(110, 55, u"Brann", 0xFFFFFF, font, 0), 0);
    KitSetTextWatch(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].boxX, 100);
    EXPECT_EQ(seen[0].boxY, 50);
    EXPECT_EQ(seen[0].boxWidth, 300);
    EXPECT_EQ(seen[0].boxHeight, 40);
    EXPECT_EQ(seen[1].boxWidth, 0);
    EXPECT_EQ(seen[1].boxHeight, 0);
}

TEST_F(TextTest, SurrogatePairIsOneGlyph) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 30, 10, 1);
    ASSERT_GT(font, 0);
    const char16_t pair[] = u"\xD842\xDF9F";   // U+20B9F, outside the basic plane
    EXPECT_EQ(KitMeasureText(pair, 2, font), 30);   // one full-width glyph
    EXPECT_EQ(KitMeasureText(u"\x6F22", 1, font), 30);
    EXPECT_EQ(KitMeasureText(pair, 1, font), KitMeasureText(u"\xFFFD", 1, font));   // a cut pair
    std::int64_t misses = kit::text::GlyphCacheMisses();
    ASSERT_EQ(KitDrawText(10, 10, pair, 0xFFFFFF, font, 0), 0);
    EXPECT_EQ(kit::text::GlyphCacheMisses(), misses + 1);
}

TEST_F(TextTest, RepeatedDrawsComeFromTheCache) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 24, 10, 2);
    ASSERT_GT(font, 0);
    const std::u16string text = u"Gold 1234 金貨";
    std::int64_t before = kit::text::GlyphCacheMisses();
    KitMeasureText(text.c_str(), int(text.size()), font);
    EXPECT_EQ(kit::text::GlyphCacheMisses(), before);   // measuring renders nothing
    ASSERT_EQ(KitDrawText(10, 10, text, 0xFFFFFF, font, 0), 0);
    std::int64_t afterFirst = kit::text::GlyphCacheMisses();
    EXPECT_EQ(afterFirst - before, 11);   // distinct characters, the blank too
    std::vector<std::uint32_t> first = Back();
    ClearBlack();
    ASSERT_EQ(KitDrawText(10, 10, text, 0xFFFFFF, font, 0), 0);
    EXPECT_EQ(kit::text::GlyphCacheMisses(), afterFirst);
    EXPECT_EQ(Back(), first);
}

// Readying a text renders its glyphs and draws nothing; the draw after it
// renders none and gives the pixels of a font drawing it cold.
TEST_F(TextTest, ReadiedTextDrawsFromTheCacheAlike) {
    const std::u16string text = u"Press a key 金貨";
    int cold = KitCreateFont(u"SourceHanSans-Medium", 24, 10, 2);
    int readied = KitCreateFont(u"SourceHanSans-Medium", 24, 10, 2);
    ASSERT_GT(cold, 0);
    ASSERT_GT(readied, 0);
    ASSERT_EQ(KitDrawText(10, 10, text, 0xFFFF00, cold, 0), 0);
    const std::vector<std::uint32_t> coldPixels = Back();
    ClearBlack();
    const std::vector<std::uint32_t> black = Back();
    const std::int64_t before = kit::text::GlyphCacheMisses();
    ASSERT_EQ(KitReadyText(text, readied), 0);
    EXPECT_EQ(kit::text::GlyphCacheMisses() - before, 10);   // distinct characters, the blank too
    EXPECT_EQ(Back(), black);
    ASSERT_EQ(KitDrawText(10, 10, text, 0xFFFF00, readied, 0), 0);
    EXPECT_EQ(kit::text::GlyphCacheMisses() - before, 10);
    EXPECT_EQ(Back(), coldPixels);
    EXPECT_EQ(KitReadyText(text, 9999), -1);
}

// A font that draws a line holds memory for the rows of its page the
// line's glyphs reach, not a whole page; as more glyphs come the page
// grows and then a second opens, and the glyphs placed before still draw
// the same pixels.
TEST_F(TextTest, AGlyphPageHoldsTheRowsItsGlyphsReach) {
    constexpr std::int64_t kFullPage = 512 * 512 * 4 * 2; // pixels and texture
    const std::int64_t before = kit::text::GlyphPageBytes();
    const int font = KitCreateFont(u"SourceHanSans-Medium", 24, 10, 2);
    ASSERT_GT(font, 0);
    const std::u16string line = u"Gold 1234 \u91D1\u8CA8";
    ASSERT_EQ(KitDrawText(10, 10, line, 0xFFE080, font, 0x202060), 0);
    const std::vector<std::uint32_t> first = Back();
    const std::int64_t held = kit::text::GlyphPageBytes() - before;
    EXPECT_GT(held, 0);
    EXPECT_LE(held, kFullPage / 8);

    // Some 1,400 more glyphs, fill and edge each, a few lines at a time.
    for (char16_t c = 0x4E00; c < 0x4E00 + 700; c += 35) {
        std::u16string many;
        for (char16_t k = 0; k < 35; ++k) many += char16_t(c + k);
        ASSERT_EQ(KitDrawText(0, 300, many, 0xFFFFFF, font, 0x000000), 0);
    }
    EXPECT_GT(kit::text::GlyphPageBytes() - before, kFullPage);
    ClearBlack();
    const std::int64_t misses = kit::text::GlyphCacheMisses();
    ASSERT_EQ(KitDrawText(10, 10, line, 0xFFE080, font, 0x202060), 0);
    EXPECT_EQ(kit::text::GlyphCacheMisses(), misses);
    EXPECT_EQ(Back(), first);
}

// Fonts of one face in every size and edge open the face once and draw
// at their own sizes, whichever drew last: a font's new glyphs after a
// larger font's draw are the pixels a fresh font of its size draws.
TEST_F(TextTest, FontsOfOneFaceShareItAtTheirOwnSizes) {
    const int faces = kit::text::OpenFaces();
    const int small = KitCreateFont(u"SourceHanSans-Medium", 22, 10, 2);
    const int large = KitCreateFont(u"SourceHanSans-Medium", 40, 10, 0);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    const std::u16string line = u"Gold \u91D1\u8CA8 Wy";
    ASSERT_EQ(KitDrawText(10, 10, u"Go", 0xFFFFFF, small, 0x4020A0), 0);
    ASSERT_EQ(KitDrawText(10, 200, line, 0xFFFFFF, large, -1), 0);
    ClearBlack();
    ASSERT_EQ(KitDrawText(10, 10, line, 0xFFE080, small, 0x4020A0), 0);
    const std::vector<std::uint32_t> shared = Back();
    ClearBlack();
    const int fresh = KitCreateFont(u"SourceHanSans-Medium", 22, 10, 2);
    ASSERT_GT(fresh, 0);
    ASSERT_EQ(KitDrawText(10, 10, line, 0xFFE080, fresh, 0x4020A0), 0);
    EXPECT_EQ(Back(), shared);
    EXPECT_EQ(kit::text::OpenFaces() - faces, faces == 0 ? 1 : 0);
}

TEST_F(TextTest, LatinJapaneseChineseDraw) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 28, 10, 1);
    ASSERT_GT(font, 0);
    const std::u16string texts[] = {u"The Galvorne Guild", u"ギルドへようこそ", u"欢迎来到公会", u"歡迎來到公會"};
    int y = 20;
    for (const auto& t : texts) {
        int width = KitMeasureText(t.c_str(), int(t.size()), font);
        EXPECT_GT(width, int(t.size()) * 8);
        ASSERT_EQ(KitDrawText(20, y, t, KitMakeColor(255, 255, 0), font, 0), 0);
        Box ink = Find(Back(), 0, y, 1280, y + 40, [](std::uint32_t p) { return R(p) > 200 && G(p) > 200 && B(p) < 50; });
        EXPECT_GT(ink.count, 100) << kit::Utf16ToUtf8(t);
        EXPECT_GT(ink.x2 - ink.x1, width / 2) << kit::Utf16ToUtf8(t);
        y += 60;
    }
}

TEST_F(TextTest, BlendAlphaCountsBrightnessDoesNot) {
    int font = KitCreateFont(u"SourceHanSans-Medium", 40, 10, 0);
    ASSERT_GT(font, 0);
    auto brightest = [](const std::vector<std::uint32_t>& px) {
        int m = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) m = std::max(m, G(px[size_t(y) * 1280 + x]));
        return m;
    };
    KitSetBrightness(60, 60, 60);   // callers set it to the text colour: no darkening twice
    KitDrawText(10, 10, u"H", 0xFFFFFF, font, -1);
    EXPECT_GE(brightest(Back()), 250);
    ClearBlack();
    KitSetBlendMode(KitBlendAlpha, 128);
    KitDrawText(10, 10, u"H", 0xFFFFFF, font, -1);
    int half = brightest(Back());
    EXPECT_GE(half, 124);
    EXPECT_LE(half, 132);
}

// ---- Modal text entry ----

// Text on the software renderer is drawn by the kit's own loops: every
// blend mode, strength and colour, with and without an edge, over a
// picture, cut at each side of the screen and over a CPU copy of the target
// already open, gives the pixels of SDL's own blits (the plain road).
TEST_F(TextTest, TextGivesSdlsPixelsInEveryMode) {
    const int font = KitCreateFont(u"SourceHanSans-Medium", 30, 10, 2);
    ASSERT_GT(font, 0);
    std::vector<std::uint32_t> sky(1280 * 720);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            sky[size_t(y) * 1280 + x] = 0xFF000000u | std::uint32_t(x * 7 % 256) << 16 | std::uint32_t(y * 3 % 256) << 8 |
                                        std::uint32_t((x ^ y) % 256);
    const int back = kit::CreateImageFromPixels(1280, 720, std::move(sky));
    ASSERT_GT(back, 0);
    struct Case {
        int mode, param, color, edge;
    };
    const Case cases[] = {{KitBlendNone, 255, 0xFFFFFF, -1},        {KitBlendNone, 255, 0xFFFFFF, 0x000000},
                          {KitBlendAlpha, 255, 0xFFE080, 0x202060}, {KitBlendAlpha, 128, 0xFFFFFF, -1},
                          {KitBlendAlpha, 1, 0x40C0FF, 0xFF0000},   {KitBlendAlpha, 254, 0x000000, 0xFFFFFF},
                          {KitBlendAlpha, 0, 0xFFFFFF, 0xFFFFFF},   {KitBlendAdd, 255, 0xFFFFFF, -1},
                          {KitBlendAdd, 90, 0x80FF20, 0x3030FF},    {KitBlendMul, 200, 0xFF8040, 0x00FF00},
                          {KitBlendSub, 150, 0xFFFFFF, 0x808080}};
    // The line's top left: inside, and cut at the left, top, right and bottom.
    const int places[][2] = {{100, 200}, {-37, 300}, {400, -21}, {1180, 500}, {600, 700}};
    const std::u16string line = u"Galvorne: gold 1234 \u5B9D\u7BB1 Wy";
    auto frame = [&](bool shortcuts, const Case& c, const int* at, bool open) {
        kit::SetDrawShortcuts(shortcuts);
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
        KitDrawImage(0, 0, back, 0);
        // A stretched picture opens the CPU copy first.
        if (open) KitDrawImageStretched(10, 10, 300, 90, back, 1);
        KitSetBlendMode(c.mode, c.param);
        KitSetBrightness(90, 200, 255); // text ignores brightness
        KitDrawText(at[0], at[1], line, c.color, font, c.edge);
        KitDrawText(at[0] + 5, at[1] + 9, line, c.color ^ 0x5A5A5A, font, c.edge);
        KitSetBrightness(255, 255, 255);
        KitSetBlendMode(KitBlendNone, 255);
        return Back();
    };
    for (const Case& c : cases)
        for (const auto& at : places)
            for (const bool open : {false, true}) {
                SCOPED_TRACE("mode " + std::to_string(c.mode) + " param " + std::to_string(c.param) + " at " +
                             std::to_string(at[0]) + "," + std::to_string(at[1]) + (open ? " open" : ""));
                const auto plain = frame(false, c, at, open);
                const auto fast = frame(true, c, at, open);
                ASSERT_EQ(plain.size(), fast.size());
                std::size_t differ = 0, first = 0;
                for (std::size_t i = 0; i < plain.size(); ++i)
                    if (plain[i] != fast[i] && differ++ == 0) first = i;
                EXPECT_EQ(differ, 0u) << "first at x " << first % 1280 << " y " << first / 1280;
            }
    kit::SetDrawShortcuts(true);
}

class TextInputTest : public TextTest {
protected:
    // Runs the entry with a script keyed by presented frame.
    int Run(int maxChars, char16_t* buffer, int cancelAllowed,
            std::function<void(int step)> script) {
        int step = 0;
        KitSetPresentHook([&](int) { script(step++); });
        int r = KitInputTextModal(340, 143, maxChars, buffer, cancelAllowed);
        KitSetPresentHook(nullptr);
        return r;
    }
};

TEST_F(TextInputTest, StopsAtTheLimit) {
    char16_t buffer[8] = {};
    int r = Run(7, buffer, 0, [](int step) {
        if (step == 2) KitInjectText(u"ABCDEFGHIJ");
        if (step == 4) KitInjectKey(KitKey::Return, true);
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(std::u16string(buffer), u"ABCDEFG");
}

TEST_F(TextInputTest, EscapeOnlyWhenAllowed) {
    char16_t buffer[17] = u"XY";
    int r = Run(16, buffer, 0, [](int step) {
        if (step == 1) KitInjectText(u"AB");
        if (step == 2) KitInjectKey(KitKey::Escape, true);
        if (step == 3) KitInjectKey(KitKey::Backspace, true);
        if (step == 4) KitInjectText(u"\xD842\xDF9F" u"C");
        if (step == 5) KitInjectKey(KitKey::Return, true);
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(std::u16string(buffer), u"XYA\xD842\xDF9F" u"C");

    char16_t kept[17] = u"Name";
    r = Run(16, kept, 1, [](int step) {
        if (step == 1) KitInjectText(u"Other");
        if (step == 2) KitInjectKey(KitKey::Escape, true);
    });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(std::u16string(kept), u"Name");
}

TEST_F(TextInputTest, PairNotSplitAtTheLimitAndQuitConfirms) {
    char16_t buffer[4] = {};
    int r = Run(3, buffer, 1, [](int step) {
        if (step == 1) KitInjectText(u"AB\xD842\xDF9F");
        if (step == 2) KitInjectQuit();
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(std::u16string(buffer), u"AB");
    EXPECT_EQ(KitPumpMessages(), -1);   // the game still sees the quit
}

TEST_F(TextInputTest, DrawsTheTypedTextOverTheStill) {
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(0, 0, 90), 1);
    char16_t buffer[8] = {};
    std::vector<std::uint32_t> shown;
    Run(7, buffer, 0, [&](int step) {
        if (step == 1) KitInjectText(u"WWW");
        if (step == 3) {
            ASSERT_TRUE(KitReadBackScreen(shown));
            KitInjectKey(KitKey::Return, true);
        }
    });
    ASSERT_FALSE(shown.empty());
    Box ink = Find(shown, 0, 0, 1280, 720, [](std::uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; });
    EXPECT_GT(ink.count, 30);
    EXPECT_GE(ink.x1, 340);
    EXPECT_GE(ink.y1, 143);
    EXPECT_EQ(shown[10] & 0xFFFFFF, 0x00005Au);   // the still behind
}

} // namespace

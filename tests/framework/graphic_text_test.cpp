// Texts, picture-digit numbers and layout placement of the graphics manager.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphic_fixture.h"

namespace {

class TextTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        ASSERT_TRUE(InstallFont()) << "needs fonts-dejavu-core";
        FontRow& row = *data_->Font.Edit(kFont);
        row.valid = 1;
        row.size = 24;
        row.faceEnglish = u"DejaVu Sans";
        row.faceJapanese = u"DejaVu Sans";
        SetupGraphic();
        graphic_->language = 1;
    }
    // Columns holding any lit pixel in rows y0..y1.
    std::pair<int, int> LitColumns(int y0, int y1) {
        const auto s = Screen();
        int left = 1280, right = -1;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < 1280; ++x)
                if (s[static_cast<std::size_t>(y) * 1280 + x] != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }
    static constexpr int kFont = 2;
};

// Measuring with draw off returns the width without drawing, and every placement below is
// predicted from that width: centring is done by the caller, with x1 moved left by width / 2,
// while right alignment passes x1 = 640 as the right edge, so the ink should end near 640.
TEST_F(TextTest, AlignmentPlacesTheMeasuredText) {
    const std::u16string text = u"HHHH";
    graphic_->x1 = 640;
    graphic_->y1 = 300;
    const int width = graphic_->DrawString(kFont, text, false, false);
    // A width of 20 or less would make the tolerances below meaningless for four 24-pixel glyphs.
    ASSERT_GT(width, 20);
    EXPECT_EQ(LitColumns(290, 340).second, -1);   // measuring draws nothing

    struct Case { const char* name; int x1; bool right; int wantLeft, wantRight; } cases[] = {
        {"left", 640, false, 640, 640 + width},
        {"centre", 640 - width / 2, false, 640 - width / 2, 640 - width / 2 + width},
        {"right", 640, true, 640 - width, 640},
    };
    for (const Case& c : cases) {
        ClearScreen();
        graphic_->x1 = c.x1;
        graphic_->y1 = 300;
        EXPECT_EQ(graphic_->DrawString(kFont, text, true, c.right), width) << c.name;
        // Rows 290..340 cover the glyphs drawn from y1 = 300 at size 24.
        const auto [left, right] = LitColumns(290, 340);
        // Glyph bearings keep the ink a few pixels inside the advance box.
        EXPECT_GE(left, c.wantLeft - 1) << c.name;
        // Ink may start up to 5 pixels right of the box and end up to 6 pixels short of it.
        EXPECT_LE(left, c.wantLeft + 5) << c.name;
        EXPECT_LE(right, c.wantRight + 1) << c.name;
        EXPECT_GE(right, c.wantRight - 6) << c.name;
        // DrawString leaves x1 as it found it, even when it right-aligns, so callers can draw
        // again from the same origin.
        EXPECT_EQ(graphic_->x1, c.x1) << c.name;
    }
}

// Each case must agree in two ways: a positive width, and at least one lit column. An empty text
// and a lone "-" both give width 0 and no pixels, while a dash with anything beside it, even a
// space, is drawn.
TEST_F(TextTest, EmptyAndDashTextsDrawNothing) {
    graphic_->x1 = 100;
    graphic_->y1 = 100;
    struct Case { std::u16string text; bool drawn; } cases[] = {
        {u"", false}, {u"-", false}, {u" -", true}, {u"--", true}};
    for (const Case& c : cases) {
        ClearScreen();
        const int width = graphic_->DrawString(kFont, c.text, true, false);
        EXPECT_EQ(width > 0, c.drawn);
        EXPECT_EQ(LitColumns(90, 140).second != -1, c.drawn);
    }
}

// The same row and text are measured in languages 0 to 4, with draw off, so only the widths are
// compared.
TEST_F(TextTest, LanguageChoosesTheRowsFonts) {
    const std::u16string text = u"Galvorne";
    int widths[5];
    for (int lang = 0; lang < 5; ++lang) {
        graphic_->language = lang;
        widths[lang] = graphic_->DrawString(kFont, text, false, false);
    }
    EXPECT_GT(widths[1], 0);
    EXPECT_LT(widths[0], widths[1]);   // Japanese fonts are made 2 smaller
    EXPECT_EQ(widths[2], widths[3]);   // Simplified measures as Traditional draws
    EXPECT_EQ(widths[4], 0);
    // Rows past the kit's 40 font handles have no fonts: nothing is measured.
    data_->Font.Edit(12)->valid = 1;
    graphic_->language = 1;
    EXPECT_EQ(graphic_->DrawString(12, text, true, false), 0);
    EXPECT_EQ(graphic_->DrawString(99, text, true, false), 0);
    EXPECT_EQ(graphic_->DrawString(-1, text, true, false), 0);
}

// A line too wide for its box breaks at spaces, a word that fills a line
// alone breaks between characters, and a text without spaces (CJK) breaks
// anywhere; no line is wider than the box and nothing is lost but spaces.
TEST_F(TextTest, WrappedLinesFitTheirWidth) {
    // Box widths are given in multiples of the width of "Nobody", so the cases hold whatever exact
    // advances the installed font has.
    const int word = graphic_->DrawString(kFont, u"Nobody", false, false);
    struct Case {
        const char* name;
        std::u16string text;
        int width;
        std::size_t fewestLines, mostLines;
    } cases[] = {
        {"fits", u"Nobody remembers", 1000, 1, 1},
        {"at spaces", u"Nobody dug it Nobody", word + word / 2, 2, 3},
        {"a long word", u"NobodyNobodyNobody", word, 3, 4},
        {"no spaces", u"\u5B9F\u5B9F\u5B9F\u5B9F\u5B9F\u5B9F\u5B9F\u5B9F", word, 2, 8},
    };
    for (const Case& c : cases) {
        // The expected line counts are ranges because where a break falls depends on the font's
        // measured widths.
        const std::vector<std::u16string> lines = graphic_->WrapText(kFont, c.text, c.width);
        std::u16string joined;
        for (const std::u16string& line : lines) {
            EXPECT_LE(graphic_->DrawString(kFont, line, false, false), c.width) << c.name;
            EXPECT_FALSE(line.empty() || line.front() == u' ' || line.back() == u' ') << c.name;
            joined += line;
        }
        // Spaces are removed from both sides before comparing, since a space at a break is dropped
        // while every other character must survive in order.
        std::u16string bare = c.text;
        std::erase(bare, u' ');
        std::erase(joined, u' ');
        EXPECT_EQ(joined, bare) << c.name;
        EXPECT_GE(lines.size(), c.fewestLines) << c.name;
        EXPECT_LE(lines.size(), c.mostLines) << c.name;
    }
    // Broken at a space, the first line keeps its whole word.
    EXPECT_EQ(graphic_->WrapText(kFont, u"Nobody dug it Nobody", word + word / 2).front().substr(0, 6), u"Nobody");
}

// Screen 4 sits at (100, 200) and child 9 at (10, 20) inside it. With stepY 40, row 1 puts the
// text at 200 + 20 + 40 = 260 or lower. A colour of -1 takes the child's red; not bright gives
// grey 0x909090 instead; an explicit colour overrides both.
TEST_F(TextTest, PlacedTextTakesTheChildColourOrGrey) {
    DesignScreenRow& screen = *data_->DesignScreen.Edit(4);
    screen.x = 100;
    screen.y = 200;
    DesignScreenChildRow& child = *data_->DesignScreenChild.Edit(9);
    child.screen = 4;
    child.x = 10;
    child.y = 20;
    child.stepY = 40;
    child.font = kFont;
    child.colourRed = 255;
    child.colourGreen = 0;
    child.colourBlue = 0;
    struct Case { bool bright; KitColor colour; std::uint32_t want; } cases[] = {
        {true, -1, 0xff0000u}, {false, -1, 0x909090u}, {true, KitMakeColor(0, 255, 0), 0x00ff00u}};
    for (const Case& c : cases) {
        ClearScreen();
        TextPlacement p;
        p.child = 9;
        p.text = u"HHHH";
        p.row = 1;
        p.colour = c.colour;
        p.bright = c.bright ? 1 : 0;
        graphic_->DrawDesignText(p);
        // The brightest pixel is the glyph's solid fill.
        const auto s = Screen();
        std::uint32_t best = 0;
        int top = 720;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) {
                const std::uint32_t px = s[static_cast<std::size_t>(y) * 1280 + x];
                if (px != 0) top = std::min(top, y);
                // Comparing channel sums picks the pixel least affected by antialiasing.
                if (R(px) + G(px) + B(px) > R(best) + G(best) + B(best)) best = px;
            }
        EXPECT_EQ(best, c.want);
        EXPECT_GE(top, 260);   // 200 + 20 + 1 x 40
        // Every draw leaves textColour white, whatever colour it used, so later text is not tinted
        // by this one.
        EXPECT_EQ(graphic_->textColour, KitMakeColor(255, 255, 255));
    }
}

// NumberTest gives picture-number row kRow a font and then builds the graphics manager. Every draw
// starts at (100, 100), and places are read 10 pixels apart.
class NumberTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        NumberFont(kRow, 8, 12, 10);
        SetupGraphic();
    }
    // The digit shown in each of the places 0..count-1 (-1 none, 10 + d dimmed d).
    std::vector<int> Places(int count, int y = 105) {
        std::vector<int> out;
        for (int p = 0; p < count; ++p) {
            // Each place is sampled at its column 4, at row 105 by default, which is inside the
            // 12-row digit drawn from y = 100.
            const std::uint32_t px = Px(100 + p * 10 + 4, y);
            if (px == 0) {
                out.push_back(-1);
                continue;
            }
            const int d = DigitOf(px);
            if (d >= 0) {
                out.push_back(d);
                continue;
            }
            // Padding is dimmed to red / 2.5, green / 2.5, blue x 1.2 / 2.5.
            if (std::abs(G(px) - 102) <= 1) {
                const int red = (R(px) * 255 + 51) / 102;
                out.push_back(10 + (red - 20 + 10) / 20);
            } else {
                // -2 marks a lit pixel that is neither a full digit nor padding, so a stray colour
                // fails the comparison.
                out.push_back(-2);
            }
        }
        return out;
    }
    // The screen is cleared before each draw, so Places reads only this number.
    void Draw(int value, int digits, bool pad, int old = -1, int frame = -1, int length = -1) {
        ClearScreen();
        graphic_->x1 = 100;
        graphic_->y1 = 100;
        graphic_->DrawNumber(kRow, value, digits, pad, old, frame, length);
    }
    static constexpr int kRow = 4;
};

// With digits -1 the number takes only as many places as it needs. A fixed digit count is filled
// from the left either with nothing or, with pad set, with dimmed zeros.
TEST_F(NumberTest, PaddingAndPlaces) {
    struct Case { int value, digits; bool pad; std::vector<int> want; } cases[] = {
        {42, 5, false, {-1, -1, -1, 4, 2}},
        {42, 5, true, {10, 10, 10, 4, 2}},
        {7, 3, true, {10, 10, 7}},
        {7, 3, false, {-1, -1, 7}},
        {42, -1, false, {4, 2, -1}},
        {42, -1, true, {4, 2, -1}},
        {0, -1, false, {0, -1}},
        {12345, 3, true, {3, 4, 5, -1}},   // cut to the last digits
        {-5, -1, false, {0, -1}},          // below 0: drawn as 0, never outside the digits
    };
    for (const Case& c : cases) {
        Draw(c.value, c.digits, c.pad);
        EXPECT_EQ(Places(static_cast<int>(c.want.size())), c.want) << c.value << " " << c.digits;
        // DrawNumber leaves x1 and y1 at the origin the caller set.
        EXPECT_EQ(graphic_->x1, 100);
        EXPECT_EQ(graphic_->y1, 100);
    }
}

// Every case draws 5 over an old 3, so a sampled row reads 3 where the old digit still shows and 5
// where the new one does. For example, frame 5 of 10 gives 12 x 5 / 10 = 6 old rows, so row 1
// reads 3 and row 10 reads 5. A frame of 0 or less, or a length of 0 or less, draws the new digit
// whole.
TEST_F(NumberTest, RollingDigitsSplitTheHeight) {
    // Digit height 12: roll frame f of length 10 gives the old digit the top 12 x f / 10 rows.
    struct Case { int frame, length; int topRow, bottomRow; int wantTop, wantBottom; } cases[] = {
        {10, 10, 1, 11, 3, 3},     // all old
        {5, 10, 1, 10, 3, 5},      // split at 6
        {1, 10, 0, 5, 3, 5},       // split at 1
        {0, 10, 1, 11, 5, 5},      // no roll
        {-1, 10, 1, 11, 5, 5},
        {5, 0, 1, 11, 5, 5},       // no length: no roll, no division
        {5, -3, 1, 11, 5, 5},
    };
    for (const Case& c : cases) {
        Draw(5, -1, false, 3, c.frame, c.length);
        EXPECT_EQ(DigitOf(Px(104, 100 + c.topRow)), c.wantTop) << c.frame << "/" << c.length;
        EXPECT_EQ(DigitOf(Px(104, 100 + c.bottomRow)), c.wantBottom) << c.frame << "/" << c.length;
    }
    // Unchanged digits do not roll.
    Draw(15, -1, false, 13, 5, 10);
    EXPECT_EQ(DigitOf(Px(104, 101)), 1);
    EXPECT_EQ(DigitOf(Px(104, 110)), 1);
    EXPECT_EQ(DigitOf(Px(114, 101)), 3);
    EXPECT_EQ(DigitOf(Px(114, 110)), 5);
}

// Row 9 is valid but has no digit pictures. One draw marks it loaded with digit 4 set to -1, and
// nothing reaches the screen.
TEST_F(NumberTest, MissingNumberFontDrawsNothingAndCountsAsLoaded) {
    data_->FontNumber.Edit(9)->valid = 1;
    ClearScreen();
    graphic_->x1 = 100;
    graphic_->y1 = 100;
    graphic_->DrawNumber(9, 42, -1, false, -1, -1, -1);
    EXPECT_EQ(data_->FontNumber[9].loaded, 1);
    EXPECT_EQ(data_->FontNumber[9].digits[4], -1);
    EXPECT_EQ(Px(104, 105), 0u);
    // Rows 30 and -1 have no expectations; the test only needs these calls to return.
    graphic_->DrawNumber(30, 42, -1, false, -1, -1, -1);   // no such row
    graphic_->DrawNumber(-1, 42, -1, false, -1, -1, -1);
}

// Picture 70 is the whole 10 x 10 blue sheet 5. The position is worked out as screen origin plus
// child offset plus step times index, plus the page step when the page is given. For example,
// column 1 on page 1 gives 200 + 5 + 20 + 300 = 525. Row 2 on page 2 gives 100 + 7 + 60 + 100 =
// 267. Page 0 places the same as page -1.
TEST_F(NumberTest, PlacedPicturesUseTheLayoutRows) {
    WriteSolid("resource/cg/imagearchive_05.png", 10, 10, Argb(0, 0, 255));
    Image(70, 5, 0, 0, 10, 10);
    graphic_->LoadCgSheet(5);
    DesignScreenRow& screen = *data_->DesignScreen.Edit(3);
    screen.x = 200;
    screen.y = 100;
    screen.pageStepX = 300;
    screen.pageStepY = 50;
    DesignScreenChildRow& child = *data_->DesignScreenChild.Edit(8);
    child.screen = 3;
    child.x = 5;
    child.y = 7;
    child.stepX = 20;
    child.stepY = 30;
    child.image = 70;
    child.extraWidth = 4;
    struct Case { int column, row, pageX, pageY, wantX, wantY; } cases[] = {
        {0, 0, -1, -1, 205, 107}, {2, 1, -1, -1, 245, 137}, {1, 0, 1, -1, 525, 107},
        {0, 2, -1, 2, 205, 267},  {0, 0, 0, 0, 205, 107},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graphic_->PlaceChildX(8, c.column, c.pageX), c.wantX);
        EXPECT_EQ(graphic_->PlaceChildY(8, c.row, c.pageY), c.wantY);
        ClearScreen();
        graphic_->DrawDesignImage(8, c.column, c.row, -1, true, -1, c.pageX, c.pageY);
        EXPECT_EQ(Px(c.wantX, c.wantY), 0x0000ffu);
        // Child extraWidth 4 stretches the 10-pixel picture to 14 columns, so wantX + 13 is the
        // last lit one and wantX + 14 is dark.
        EXPECT_EQ(Px(c.wantX + 13, c.wantY + 9), 0x0000ffu);   // width 10 + 4 extra
        EXPECT_EQ(Px(c.wantX + 14, c.wantY), 0u);
        EXPECT_EQ(Px(c.wantX - 1, c.wantY), 0u);
    }
    // Not bright: drawn twice, the second time in grey 144 over the first.
    ClearScreen();
    graphic_->DrawDesignImage(8, 0, 0, -1, false, -1, -1, -1);
    // Pure blue drawn in grey 144 leaves 255 x 144 / 255 = 0x90 in the blue channel.
    EXPECT_EQ(Px(205, 107), 0x000090u);
}

// A bright placed picture shows as two draws in every blend: the second is
// left out only where it would give the pixels the first left.
TEST_F(NumberTest, PlacedPicturesShowTwoDrawsInEveryBlend) {
    // An opaque square and a half-transparent one beside it.
    WritePng("resource/cg/imagearchive_05.png", 20, 10,
             [](int x, int) { return x < 10 ? Argb(200, 100, 40) : 0x80c86428u; });
    Image(70, 5, 0, 0, 10, 10);
    Image(71, 5, 10, 0, 10, 10);
    graphic_->LoadCgSheet(5);
    DesignScreenChildRow& child = *data_->DesignScreenChild.Edit(8);
    child.screen = 3;
    child.x = 100;
    child.y = 100;
    struct Case { int picture, mode, strength; bool tinted; } cases[] = {
        {70, KitBlendNone, 0, false},   {70, KitBlendNone, 0, true},   {70, KitBlendAlpha, 255, false},
        {70, KitBlendAlpha, 128, false}, {70, KitBlendAdd, 100, false}, {70, KitBlendMul, 255, false},
        {71, KitBlendNone, 0, false},   {71, KitBlendNone, 0, true},   {71, KitBlendAlpha, 255, false},
        {71, KitBlendAlpha, 128, false}, {71, KitBlendAdd, 100, false},
    };
    // Each draw starts from a uniform background, so every blend mode has pixels to mix with. The
    // placed draw is compared against x1..y2 set to the 10 x 10 box and DrawRect called twice on
    // the same picture. Brightness is put back to white afterwards, so a tinted case does not
    // carry into the next one.
    const auto drawn = [&](const Case& c, bool placed) {
        ClearScreen();
        KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(60, 90, 120), 1);
        KitSetBlendMode(c.mode, c.strength);
        if (c.tinted) KitSetBrightness(255, 160, 255);
        if (placed) {
            graphic_->DrawDesignImage(8, 0, 0, c.picture, true, -1, -1, -1);
        } else {
            graphic_->x1 = 100;
            graphic_->y1 = 100;
            graphic_->x2 = 110;
            graphic_->y2 = 110;
            graphic_->image = data_->Image[c.picture].graph;
            graphic_->DrawRect();
            graphic_->DrawRect();
        }
        KitSetBrightness(255, 255, 255);
        return Screen();
    };
    // The two screens must match pixel for pixel in every listed mode, strength and tint.
    for (const Case& c : cases)
        EXPECT_EQ(drawn(c, true), drawn(c, false)) << "picture " << c.picture << " mode " << c.mode << " strength "
                                                   << c.strength << (c.tinted ? " tinted" : "");
}

}  // namespace

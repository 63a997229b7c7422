// Damage numbers: where they are drawn, how they fade, when they go; and
// the scroll message lists.
#include "framework/damage_number.h"
#include "framework/scroll_message.h"
#include "graphic_fixture.h"

namespace {

// Adds a number font and a 16x8 white sheet, which image row 1212 refers to, to the graphic
// fixture; the blend test draws that row after the numbers.
class DamageTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        NumberFont(6, 8, 12, 10);
        WriteSolid("resource/cg/imagearchive_35.png", 16, 8, Argb(255, 255, 255));
        Image(1212, 35, 0, 0, 16, 8);
        SetupGraphic();
        // Only the graphics manager and the table data are passed in; every other dependency is
        // null.
        damage_.Setup(nullptr, nullptr, graphic_.get(), nullptr, nullptr, data_.get(), nullptr);
    }
    // One frame as the main scene runs it: update, then draw.
    void Frame(bool paused = false) {
        ClearScreen();
        damage_.Update(paused);
        damage_.Draw();
    }
    // The top row of column x that shows anything, or -1.
    int TopLit(int x) {
        // The screen is 1280 by 720 and stored row by row; zero means nothing was drawn there.
        const auto s = Screen();
        for (int y = 0; y < 720; ++y)
            if (s[static_cast<std::size_t>(y) * 1280 + x] != 0) return y;
        return -1;
    }

    SceneGadgetDamage damage_;
};

TEST_F(DamageTest, NumberRisesFadesAndGoesAfterSixtyFrames) {
    // Each expected top equals y + rise - 50, truncated, with y = 400 at frame 1. For frame 2 that
    // is 399 + 22.2 - 50 = 371.2, so row 371.
    damage_.Add(100, 400, 7, 0, 0, 0.0);
    // rise eases 50 -> 33.3 -> 22.2 -> 14.8 -> 9.9 while y loses one a frame.
    struct Early { int frame, top; } early[] = {{1, 383}, {2, 371}, {3, 362}, {4, 356}};
    int frame = 0;
    for (const Early& e : early) {
        while (frame < e.frame) {
            Frame();
            ++frame;
        }
        EXPECT_EQ(TopLit(104), e.top) << "frame " << e.frame;
        // The pixel five rows below the top must belong to the digit 7 of the number font.
        EXPECT_EQ(DigitOf(Px(104, e.top + 5)), 7) << "frame " << e.frame;
    }
    // Opaque until the last seven frames, then life x 255 / 7.5.
    struct Late { int frame, green; } late[] = {{30, 255}, {52, 255}, {53, 238}, {56, 136}, {59, 34}};
    // Life is 60 minus the frame. At frame 53 it is 7, giving 7 x 255 / 7.5 = 238; at frame 52 it
    // is 8, giving 272, which stays at 255.
    for (const Late& l : late) {
        while (frame < l.frame) {
            Frame();
            ++frame;
        }
        const int top = TopLit(104);
        // Settled: about 47 pixels above its y, which rose one pixel a frame.
        EXPECT_NEAR(top, 400 - (l.frame - 1) - 47, 1) << "frame " << l.frame;
        EXPECT_NEAR(G(Px(104, top + 5)), l.green, 2) << "frame " << l.frame;
    }
    // After 59 frames the number is still listed; the sixtieth frame removes it and nothing is
    // drawn.
    ASSERT_EQ(damage_.entries.size(), 1u);
    Frame();
    EXPECT_TRUE(damage_.entries.empty());
    EXPECT_EQ(TopLit(104), -1);
}

// A picture drawn after the numbers must look the same whether or not a fading number was drawn
// before it, in each blend mode. This shows that the number's fade does not carry over to later
// draws.
TEST_F(DamageTest, DrawsAfterAFadingNumberKeepTheirStrength) {
    // A picture drawn after the numbers, as the main scene draws its frame.
    auto drawAfter = [this](int mode, int param) {
        KitSetBlendMode(mode, param);
        damage_.Draw();
        const ImageRow& row = data_->Image[1212];
        graphic_->image = row.graph;
        graphic_->x1 = 600;
        graphic_->y1 = 600;
        graphic_->x2 = 600 + row.width;
        graphic_->y2 = 600 + row.height;
        graphic_->DrawRect();
        return Px(604, 604);
    };
    struct Case { int mode, param; } cases[] = {{KitBlendNone, 0}, {KitBlendAlpha, 128}, {KitBlendAdd, 60}};
    for (const Case& c : cases) {
        damage_.Clear();
        ClearScreen();
        // The baseline, taken with no number in the list.
        const std::uint32_t alone = drawAfter(c.mode, c.param);
        damage_.Add(100, 400, 7, 5, 0, 0.0);
        for (int f = 0; f < 59; ++f) {
            ClearScreen();
            damage_.Update(false);
            EXPECT_EQ(drawAfter(c.mode, c.param), alone) << "mode " << c.mode << " frame " << f + 1;
        }
    }
}

// Kinds 0 and 5 draw the digit and only kind 5 adds a label; other kinds, including out-of-range
// ones, draw neither. Every kind is gone after 60 updates.
TEST_F(DamageTest, KindsChooseFontAndLabel) {
    struct Case { int kind; bool number; bool label; } cases[] = {
        {0, true, false}, {2, false, false}, {4, false, false}, {5, true, true}, {10, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        damage_.Clear();
        damage_.Add(300, 300, 4, c.kind, 0, 0.0);
        Frame();
        const int top = 300 + 33 - 50;   // first frame: rise 33.3
        EXPECT_EQ(DigitOf(Px(304, top + 5)) == 4, c.number) << c.kind;
        // The label is expected in white 21 rows above the number's top.
        EXPECT_EQ(Px(304, top - 23 + 2) == 0xffffffu, c.label) << c.kind;
        for (int f = 1; f < 60; ++f) damage_.Update(false);
        EXPECT_TRUE(damage_.entries.empty()) << c.kind;
    }
}

// While paused, life stays at 60, yet y still moves one pixel a frame: after 100 frames it has
// gone from 400 to 300.
TEST_F(DamageTest, PausedNumbersStayAndKeepRising) {
    damage_.Add(100, 400, 3, 0, 0, 0.0);
    for (int f = 0; f < 100; ++f) Frame(true);
    ASSERT_EQ(damage_.entries.size(), 1u);
    EXPECT_EQ(damage_.entries.front().life, 60);
    EXPECT_EQ(damage_.entries.front().y, 300);
}

class ScrollTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        SetupGraphic();
        group_.Setup(nullptr, nullptr, graphic_.get(), nullptr, nullptr, data_.get(), nullptr);
        queue_.Setup(nullptr, nullptr, graphic_.get(), nullptr, nullptr, data_.get(), nullptr);
    }
    SceneGadgetScrollMessageGroup group_;
    SceneGadgetScrollMessageQueue queue_;
};

// The first line's delay counts down over three updates while the second line's fadeIn stays at 2.
// After that both fade together, and the second line sits in slot 1.
TEST_F(ScrollTest, DelayHoldsBackEveryLineBehind) {
    ScrollMessageLine first;
    first.delay = 3;
    first.fadeIn = 2;
    ScrollMessageLine second;
    second.fadeIn = 2;
    group_.lines = {first, second};
    for (int f = 0; f < 3; ++f) group_.Update();
    EXPECT_EQ(group_.lines.front().delay, 0);
    EXPECT_EQ(group_.lines.back().fadeIn, 2);
    group_.Update();
    EXPECT_EQ(group_.lines.front().fadeIn, 1);
    EXPECT_EQ(group_.lines.back().fadeIn, 1);
    EXPECT_EQ(group_.lines.back().slot, 1);
    for (int f = 0; f < 5; ++f) group_.Update();
    EXPECT_TRUE(group_.lines.empty());
    EXPECT_EQ(graphic_->sheetLoaded[34], 1);
}

// Each update takes one from life, and the list is empty within three more updates.
TEST_F(ScrollTest, QueueLinesLiveTheirLifeAndSlideIn) {
    ScrollMessageLine line;
    line.life = 3;
    line.lineX = 90;
    line.text = u"abc";
    queue_.lines = {line};
    queue_.Update();
    EXPECT_EQ(queue_.lines.front().life, 2);
    EXPECT_EQ(queue_.lines.front().lineX, 85);   // a tenth of the way and one pixel
    for (int f = 0; f < 3; ++f) queue_.Update();
    EXPECT_TRUE(queue_.lines.empty());
}

TEST_F(ScrollTest, QueueLineStepsATruncatedTenthAndOnePixel) {
    struct Case { int x, y, wantX, wantY; } cases[] = {
        {57, 0, 56, 0},     // a tenth of 7 is 0: only the extra pixel
        {70, 0, 67, 0},
        {51, 0, 50, 0},
        {43, 0, 44, 0},
        {0, 0, 6, 0},
        {50, 117, 50, 115},  // at x 50 the line moves toward its row (y 100)
        {50, 100, 50, 100},
    };
    // x moves toward 50 by a truncated tenth of the gap plus one pixel: 70 gives 2 + 1 = 3, so 67.
    // At x 50, y moves the same way toward 100: 117 gives 1 + 1 = 2, so 115.
    for (const Case& c : cases) {
        ScrollMessageLine line;
        line.life = 100;
        line.lineX = c.x;
        line.lineY = c.y;
        line.text = u"abc";
        queue_.lines = {line};
        queue_.Update();
        EXPECT_EQ(queue_.lines.front().lineX, c.wantX) << c.x << " " << c.y;
        EXPECT_EQ(queue_.lines.front().lineY, c.wantY) << c.x << " " << c.y;
    }
}

}  // namespace

// The UI button: placement, hover, hold repeat, ripples and the disabled tint.
#include <memory>

#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/ui_button.h"
#include "graphic_fixture.h"

namespace {

class ButtonTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        WriteSolid("resource/cg/imagearchive_05.png", 40, 20, Argb(255, 255, 255));
        Image(50, 5, 0, 0, 40, 20);
        DesignScreenRow& screen = *data_->DesignScreen.Edit(2);
        screen.x = 100;
        screen.y = 100;
        DesignScreenChildRow& child = *data_->DesignScreenChild.Edit(6);
        child.screen = 2;
        child.stepY = 30;
        child.image = 50;
        child.extraWidth = 99;   // not used by buttons
        SetupGraphic();
        graphic_->LoadCgSheet(5);
        file_ = std::make_unique<ManagerFile>();
        controller_.file = file_.get();
    }
    // Rectangle (100, 130) - (140, 150).
    void PlaceButton(bool enabled = true) { button_.Place(graphic_.get(), 6, -1, 0, 1, enabled, -1, -1); }
    bool Hover(int x, int y, bool held = false) {
        controller_.mouseX = x;
        controller_.mouseY = y;
        controller_.mouseBefore[0] = controller_.mousePrev[0] = controller_.mouseNow[0] = held ? 1 : 0;
        bool hovered = false;
        button_.UpdateHover(&controller_, hovered, true);
        return hovered;
    }

    std::unique_ptr<ManagerFile> file_;
    GadgetController controller_;
    UIButton button_;
};

TEST_F(ButtonTest, PlaceLaysOutAndDrawsThePicture) {
    graphic_->offsetX = 3;
    PlaceButton();
    EXPECT_EQ(button_.x1, 103);
    EXPECT_EQ(button_.y1, 130);
    EXPECT_EQ(button_.x2, 143);   // the child's extra width does not apply
    EXPECT_EQ(button_.y2, 150);
    EXPECT_EQ(button_.visible, 1);
    EXPECT_EQ(button_.enabled, 1);
    EXPECT_EQ(button_.placed, 1);
    EXPECT_EQ(button_.picture, data_->Image[50].graph);
    graphic_->offsetX = 0;
    ClearScreen();
    PlaceButton();
    EXPECT_EQ(Px(120, 140), 0xffffffu);
    EXPECT_EQ(Px(99, 140), 0u);
}

TEST_F(ButtonTest, MousePositionDecidesFocus) {
    struct Case { int x, y; bool startFocused; bool hovered; bool focused; } cases[] = {
        {120, 140, false, true, true},
        {140, 150, false, true, true},    // right and bottom edges belong to the button
        {100, 130, false, true, true},
        {141, 140, true, false, false},
        {120, 151, true, false, false},
        {-5, 140, true, false, true},     // off the picture to the left: nothing changes
        {1281, 140, true, false, true},
        {120, 721, true, false, true},
        {120, -5, true, false, false},    // above the picture it loses focus
    };
    for (const Case& c : cases) {
        PlaceButton();
        button_.focused = c.startFocused ? 1 : 0;
        EXPECT_EQ(Hover(c.x, c.y), c.hovered) << c.x << "," << c.y;
        EXPECT_EQ(button_.focused, c.focused ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(ButtonTest, StaleUnplacedOrDisabledButtonsAreNotHovered) {
    EXPECT_FALSE(Hover(120, 140));   // never placed
    PlaceButton();
    button_.stale = 1;
    EXPECT_FALSE(Hover(120, 140));
    PlaceButton(false);
    EXPECT_EQ(button_.enabled, 0);
    EXPECT_FALSE(Hover(120, 140));
    EXPECT_EQ(button_.focused, 0);
}

TEST_F(ButtonTest, DisabledButtonIsDrawnDarkened) {
    button_.tintRed = 255;
    button_.tintGreen = 200;
    button_.tintBlue = 100;
    PlaceButton(false);
    EXPECT_EQ(Px(120, 140), KitMakeColor(144, 200 * 144 / 255, 100 * 144 / 255) & 0xffffff);
    EXPECT_EQ(button_.dimmed, 0);   // only that drawing was darkened
    ClearScreen();
    PlaceButton(true);
    EXPECT_EQ(Px(120, 140), 0xffc864u);
}

TEST_F(ButtonTest, HoldRepeatFollowsTheOption) {
    struct Case { int option; int frameOn; int interval; } cases[] = {{1, 60, 40}, {2, 20, 20}, {0, -1, 0}};
    for (const Case& c : cases) {
        file_->systemSave.options[SystemSave::kOptionHoldRepeat] = c.option;
        button_.Reset();
        PlaceButton();
        Hover(0, 0);
        for (int frame = 1; frame <= 70; ++frame) {
            Hover(120, 140);
            EXPECT_EQ(button_.hoverFrames, frame);
            EXPECT_EQ(button_.repeatNow, c.frameOn != -1 && frame >= c.frameOn ? 1 : 0)
                << "option " << c.option << " frame " << frame;
        }
        EXPECT_EQ(button_.repeatInterval, c.interval);
        Hover(300, 300);
        EXPECT_EQ(button_.hoverFrames, 0);
    }
}

TEST_F(ButtonTest, HoldCountRisesWhileHeldAndRunsDown) {
    PlaceButton();
    for (int i = 1; i <= 14; ++i) {
        Hover(120, 140, true);
        EXPECT_EQ(button_.holdCount, i > 10 ? 11 : i);
    }
    Hover(120, 140, false);
    EXPECT_EQ(button_.holdCount, 10);
    Hover(300, 300, true);   // off the button: one less per update
    EXPECT_EQ(button_.holdCount, 9);
    for (int i = 0; i < 20; ++i) Hover(300, 300);
    EXPECT_EQ(button_.holdCount, 0);
}

TEST_F(ButtonTest, FocusStartsARippleThatShowsNineteenFrames) {
    PlaceButton();
    Hover(120, 140);
    ASSERT_EQ(button_.ripples.size(), 1u);
    Hover(121, 140);   // staying focused starts no second ripple
    EXPECT_EQ(button_.ripples.size(), 1u);
    for (int frame = 1; frame <= 19; ++frame) {
        ClearScreen();
        button_.DrawRipples(graphic_.get(), 1.0);
        ASSERT_EQ(button_.ripples.size(), 1u) << frame;
        // The boxes grow outward: (20 - counter) x 3 x 0.25 pixels for the outer one.
        const int grow = static_cast<int>(frame * 3 * 0.25);
        if (grow > 0) {
            EXPECT_NE(Px(100 - grow, 140), 0u) << frame;
            EXPECT_EQ(Px(100 - grow - 1, 140), 0u) << frame;
        }
    }
    button_.DrawRipples(graphic_.get(), 1.0);
    EXPECT_TRUE(button_.ripples.empty());
}

TEST_F(ButtonTest, RipplesOfAButtonNeverDrawnStayBounded) {
    // A choice row is hovered every frame but drawn by its dialog: the mouse
    // going in and out for a long time must not keep every ripple.
    PlaceButton();
    for (int i = 0; i < 5000; ++i) {
        Hover(120, 140);
        Hover(10, 10);
    }
    EXPECT_EQ(button_.ripples.size(), UIButton::kMaxRipples);
}

TEST_F(ButtonTest, ShortHoversOfADrawnButtonKeepEveryRipple) {
    // One drawn frame a hover: each ripple lives nineteen hovers, so the
    // bound is never reached and every ripple dies of age.
    PlaceButton();
    std::size_t most = 0;
    for (int i = 0; i < 200; ++i) {
        Hover(120, 140);
        button_.DrawRipples(graphic_.get(), 1.0);
        most = std::max(most, button_.ripples.size());
        Hover(10, 10);
    }
    EXPECT_EQ(most, 19u);
}

TEST_F(ButtonTest, ApplyTintReportsVisibility) {
    button_.tintRed = 255;
    button_.tintGreen = 100;
    button_.tintBlue = 0;
    button_.dimmed = 1;
    EXPECT_FALSE(button_.ApplyTint());
    PlaceButton();
    button_.dimmed = 1;
    EXPECT_TRUE(button_.ApplyTint());
    ClearScreen();
    button_.DrawBody(graphic_.get());
    EXPECT_EQ(Px(120, 140), KitMakeColor(144, 100 * 144 / 255, 0) & 0xffffff);
}

}  // namespace

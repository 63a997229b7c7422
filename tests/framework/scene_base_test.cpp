// A scene's requests, fades and input delivery, frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_base.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "framework/ui_button.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

namespace {

// The scene id of the fixture's scene. It indexes both the scene table row and the scene's record
// in SceneParam.
constexpr int kId = 40;

// Records the codes each update hands it; busy as long as told.
class ProbeScene : public SceneBase {
public:
    // Appends each code to the list for the current frame. The caller must emplace_back a new list
    // before each Update, or back() has nothing to refer to.
    bool Command(int code) override {
        frameCodes.back().push_back(code);
        return busyResult;
    }
    // Records the fade alpha on each draw, so tests can read the fade frame by frame.
    void Draw() override {
        drawAlphas.push_back(record->fadeAlpha255);
        if (backdrop) DrawBlurredBackdrop();
        if (colour >= 0) KitDrawRectangle(100, 100, 300, 200, colour, 1);
    }

    std::vector<std::vector<int>> frameCodes;
    std::vector<int> drawAlphas;
    bool busyResult = false;
    bool backdrop = false;   // draws like a dialog, over the blurred screen below
    KitColor colour = -1;    // a filled box when set
};

// Each test starts a headless kit, and TearDown shuts it down.
class SceneBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        file = std::make_unique<ManagerFile>();
        data = std::make_unique<ManagerGadgetData>();
        gadget = std::make_unique<GadgetSet>();
        graphic = std::make_unique<ManagerGraphic>();
        graphic->Setup(data.get());
        param = std::make_unique<SceneParam>();
        // The fade lengths are set before Setup: 10 frames to open and 4 to close.
        SetFades(10, 4, true);
        scene.Setup(kId, gadget.get(), &event, graphic.get(), &sound, file.get(), data.get(), &sceneGadget,
                    param.get());
    }
    void TearDown() override { KitShutDown(); }

    void SetFades(int open, int close, bool drawCapture) {
        SceneRow* row = data->Scene.Edit(kId);
        row->valid = 1;
        row->openFrames = open;
        row->closeFrames = close;
        row->drawCaptureWhileClosing = drawCapture;
    }
    // One frame: codes offered by the controller, the update, the draw.
    bool Frame(std::vector<int> codes = {}) {
        gadget->controller.codes.assign(codes.begin(), codes.end());
        gadget->controller.codesAvailable = 1;
        scene.frameCodes.emplace_back();
        const bool busy = scene.Update(false);
        KitClearDrawTarget(nullptr);
        scene.DrawInSet();
        return busy;
    }
    // The record for kId, which drives the scene's open, close and fade state.
    SceneRecord& Rec() { return param->records[kId]; }

    std::unique_ptr<ManagerFile> file;
    std::unique_ptr<ManagerGadgetData> data;
    std::unique_ptr<GadgetSet> gadget;
    std::unique_ptr<ManagerGraphic> graphic;
    std::unique_ptr<SceneParam> param;
    ManagerEvent event;
    SoundSet sound;
    SceneGadgetSet sceneGadget;
    ProbeScene scene;
};

TEST_F(SceneBaseTest, OpeningFadeHoldsCodesBackThenDelivers) {
    Rec().openRequest = 1;
    std::vector<bool> busy;
    for (int f = 0; f < 11; ++f) busy.push_back(Frame({InputCode::Decide}));
    // No commands in the first seven updates.
    for (int f = 0; f < 7; ++f) EXPECT_TRUE(scene.frameCodes[f].empty()) << f;
    // The tick alone in the 8th and 9th, which still report busy.
    EXPECT_EQ(scene.frameCodes[7], std::vector<int>{InputCode::None});
    EXPECT_EQ(scene.frameCodes[8], std::vector<int>{InputCode::None});
    EXPECT_TRUE(busy[7]);
    EXPECT_TRUE(busy[8]);
    // The frame's codes from the 10th.
    EXPECT_EQ(scene.frameCodes[9], (std::vector<int>{InputCode::None, InputCode::Decide}));
    EXPECT_FALSE(busy[9]);
    // Each alpha is 255 * k / 10 truncated: k = 1 gives 25, k = 3 gives 76, and k = 10 reaches
    // 255.
    EXPECT_EQ(scene.drawAlphas, (std::vector<int>{25, 51, 76, 102, 127, 153, 178, 204, 229, 255, 255}));
    EXPECT_EQ(Rec().openRequest, 0);
}

TEST_F(SceneBaseTest, ClosingDrawsOnceThenFadesItsCapture) {
    Rec().openRequest = 1;
    for (int f = 0; f < 12; ++f) Frame();
    scene.drawAlphas.clear();
    Rec().closeRequest = 1;
    Frame();  // the close is taken; the scene still draws itself, then is captured
    // The first close frame of 4 draws at 255 * 3 / 4 = 191.25, truncated to 191.
    EXPECT_EQ(scene.drawAlphas, std::vector<int>{191});
    EXPECT_EQ(Rec().captureTaken, 1);
    EXPECT_EQ(Rec().closeStarted, 1);
    Frame();
    Frame();
    // The scene's own Draw is no longer called; the capture is drawn in its place.
    EXPECT_EQ(scene.drawAlphas.size(), 1u);  // only the capture is drawn now
    EXPECT_EQ(Rec().isVisible, 1);
    Frame();
    // The fourth close frame ends the close.
    EXPECT_EQ(Rec().isVisible, 0);
    EXPECT_EQ(Rec().isOpen, 0);
}

TEST_F(SceneBaseTest, TheCaptureLivesFromTheBackdropToTheEndOfTheClose) {
    scene.backdrop = true;
    scene.colour = KitMakeColor(200, 40, 90);
    // Live image handles before the opens. Getting back to this count after each close shows the
    // capture is released every round.
    const int pictures = kit::LiveHandleCount(kit::HandleKind::Image);
    std::vector<std::uint32_t> fading[2];
    for (int round = 0; round < 2; ++round) {
        Rec().openRequest = 1;
        for (int f = 0; f < 12; ++f) Frame();
        EXPECT_GT(graphic->captures[kId], 0) << round;   // the backdrop is drawn from it
        Rec().closeRequest = 1;
        Frame();
        Frame();   // the capture at 127 of 255
        ASSERT_TRUE(KitReadBackScreen(fading[round]));
        Frame();
        Frame();
        ASSERT_EQ(Rec().isVisible, 0) << round;
        // Nothing draws from it until the next open grabs the screen again.
        EXPECT_EQ(graphic->captures[kId], 0) << round;
        EXPECT_EQ(kit::LiveHandleCount(kit::HandleKind::Image), pictures) << round;
    }
    // The box (200, 40, 90) at 127/255 over the black below, both times alike.
    EXPECT_EQ(fading[0][150 * 1280 + 200] & 0xffffff, 0x63132Cu);
    EXPECT_EQ(fading[0], fading[1]);
}

// An open request during the closing fade is taken in that same update. The scene reports busy, is
// marked open and visible, and gets codes in the usual way on the next frame.
TEST_F(SceneBaseTest, OpenDuringTheClosingFadeIsBackAtOnce) {
    Rec().openRequest = 1;
    for (int f = 0; f < 12; ++f) Frame();
    Rec().closeRequest = 1;
    Frame();
    Rec().openRequest = 1;
    EXPECT_TRUE(Frame());  // busy in the update that took the request
    EXPECT_EQ(Rec().isOpen, 1);
    EXPECT_EQ(Rec().isVisible, 1);
    scene.frameCodes.clear();
    Frame({InputCode::Cancel});
    EXPECT_EQ(scene.frameCodes.back(), (std::vector<int>{InputCode::None, InputCode::Cancel}));
}

TEST_F(SceneBaseTest, FadeFramesAreClampedToOneToFifteen) {
    // Fade lengths 0 and -3 are raised to 1, and 40 is lowered to 15.
    for (const auto& [frames, expected] : {std::pair{0, 1.0}, std::pair{-3, 1.0}, std::pair{40, 15.0}}) {
        SetFades(frames, frames, true);
        // The record is reset, and its sceneId set, before each Open, so that an earlier case
        // leaves no fade behind.
        Rec() = SceneRecord{};
        Rec().sceneId = kId;
        scene.Open();
        EXPECT_EQ(Rec().fadeLength, expected) << frames;
    }
}

// Decide makes the scene stop taking input. The next update, offered Cancel, records None followed
// by the earlier Decide instead of the Cancel.
TEST_F(SceneBaseTest, ASceneThatStopsTakingInputIsHandedItsCodesAgain) {
    class Asker : public ProbeScene {
    public:
        bool Command(int code) override {
            ProbeScene::Command(code);
            if (code == InputCode::Decide) record->takesInput = 0;
            return false;
        }
    } asker;
    asker.Setup(41, gadget.get(), &event, graphic.get(), &sound, file.get(), data.get(), &sceneGadget, param.get());
    param->records[41].openRequest = 1;
    // codesAvailable is set once here; the loop below clears only the codes.
    gadget->controller.codesAvailable = 1;
    for (int f = 0; f < 3; ++f) {  // a one-frame fade
        asker.frameCodes.emplace_back();
        gadget->controller.codes.clear();
        asker.Update(false);
    }
    asker.frameCodes.emplace_back();
    gadget->controller.codes = {InputCode::Decide};
    asker.Update(false);
    gadget->controller.codes = {InputCode::Cancel};
    asker.frameCodes.emplace_back();
    asker.Update(false);
    EXPECT_EQ(asker.frameCodes.back(), (std::vector<int>{InputCode::None, InputCode::Decide}));
}

// Open zeroes the cursor at list 3, depth 2 and resets listId and menuDepth to 0. It keeps
// lastIndex, which becomes openValue (9).
TEST_F(SceneBaseTest, OpeningResetsCursorsButKeepsOtherLastIndexes) {
    Rec().cursor[3][2] = 7;
    Rec().lastIndex[3][2] = 9;
    Rec().listId = 3;
    Rec().menuDepth = 2;
    scene.Open();
    EXPECT_EQ(Rec().cursor[3][2], 0);
    EXPECT_EQ(Rec().lastIndex[3][2], 9);
    EXPECT_EQ(Rec().listId, 0);
    EXPECT_EQ(Rec().menuDepth, 0);
    EXPECT_EQ(Rec().openValue, 9);
}

// A depth outside 0..19 is held to the table's row: the opening writes no
// cursor past it (1,621 would land on the last index of list 1, depth 1).
TEST_F(SceneBaseTest, OpeningAtADepthOutsideTheRowWritesInsideIt) {
    // Depth -1 is raised to 0, and 25 and 1621 are lowered to 19.
    const struct {
        int depth, clamped;
    } cases[] = {{-1, 0}, {25, 19}, {1621, 19}};
    for (const auto& c : cases) {
        // Every last index is filled with 7, so any write made by Open shows as a 0.
        for (auto& list : Rec().lastIndex)
            for (int& last : list) last = 7;
        Rec().menuDepth = c.depth;
        scene.Open();
        // All 80 lists by 20 depths are checked: the only write allowed is at list 0, the clamped
        // depth.
        for (int l = 0; l < 80; ++l)
            for (int d = 0; d < 20; ++d)
                EXPECT_EQ(Rec().lastIndex[l][d], l == 0 && d == c.clamped ? 0 : 7)
                    << "depth " << c.depth << ": list " << l << ", depth " << d;
        EXPECT_EQ(Rec().menuDepth, 0);
    }
}

// fadeIn runs down first while hold waits, then hold takes two updates, then fadeOut takes one.
TEST(SceneCoverBase, TimersCountDownFadeInHoldFadeOut) {
    SceneCoverBase cover;
    cover.hold = 2;
    cover.fadeOut = 1;
    cover.fadeIn = 1;
    cover.UpdateTimers();
    EXPECT_EQ(cover.fadeIn, 0);
    EXPECT_EQ(cover.hold, 2);
    cover.UpdateTimers();
    cover.UpdateTimers();
    EXPECT_EQ(cover.hold, 0);
    EXPECT_EQ(cover.fadeOut, 1);
    cover.UpdateTimers();
    EXPECT_EQ(cover.fadeOut, 0);
}

}  // namespace

namespace {

TEST_F(SceneBaseTest, OnlyTheFirstHoveredButtonOfAGroupIsFocused) {
    UIButton buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i].visible = buttons[i].enabled = buttons[i].placed = 1;
        buttons[i].x1 = 100;
        buttons[i].x2 = 300;
        buttons[i].y1 = 100 + i * 40;
        // Button 0 covers y 100..160 and button 1 covers y 140..200, so y = 150 lies in both.
        buttons[i].y2 = 160 + i * 40;  // the first two overlap
    }
    scene.AddButtonGroup(buttons, 3);
    gadget->controller.mouseX = 200;
    gadget->controller.mouseY = 150;
    scene.HoverButtonGroups();
    EXPECT_EQ(buttons[0].focused, 1);
    EXPECT_EQ(buttons[1].focused, 0);
    EXPECT_EQ(buttons[2].focused, 0);

    scene.InvalidateButtonGroups();  // not placed this frame: no button reacts
    scene.HoverButtonGroups();
    EXPECT_EQ(buttons[0].focused, 0);
}

}  // namespace

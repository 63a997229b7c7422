// The scene set's frame: update order, the input-taking rule, overlays,
// the quit request and questions put through the choice selecter.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "tests/common/scene_world_test.h"

namespace {

class SceneSetTest : public SceneWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SceneWorldTest::SetUp());
        w->Wire();
    }
    // The first key skips the title's opening, the second asks the title menu.
    void OpenTitleMenu() {
        Frames(30);
        Tap(KitKey::Return);
        Frames(10);  // Decide repeats only after ten frames
        Tap(KitKey::Return);
        Frames(20);
    }
};

TEST_F(SceneSetTest, StartsWithTheTitleOpeningAndTheOverlaysOpen) {
    EXPECT_EQ(Rec(SceneId::Title).isOpen, 1);
    EXPECT_EQ(Rec(SceneId::Title).fadingIn, 1);
    Frame();
    for (int id : {SceneId::UpperLog, SceneId::UpperControl, SceneId::UpperCommonDirect})
        EXPECT_EQ(Rec(id).isOpen, 1) << id;
    EXPECT_EQ(w->gadget.QuitRequest, 0);
}

TEST_F(SceneSetTest, OverlaysBlockOnlyDuringTheirOpeningFade) {
    Frame();  // the overlays open at the end of the first frame
    Frame();
    EXPECT_EQ(Rec(SceneId::UpperLog).busy, 1);
    EXPECT_EQ(Rec(SceneId::Title).hasInput, 0);  // blocked by the opening overlays
    Frames(30);
    for (int id : {SceneId::UpperLog, SceneId::UpperControl, SceneId::UpperCommonDirect})
        EXPECT_EQ(Rec(id).busy, 0) << id;
    EXPECT_EQ(Rec(SceneId::Title).hasInput, 1);
}

TEST_F(SceneSetTest, AnOpenDialogTakesTheInputFromTheScenesBelow) {
    OpenTitleMenu();
    EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
    EXPECT_EQ(Rec(SceneId::MenuChoice).hasInput, 1);
    EXPECT_EQ(Rec(SceneId::Title).hasInput, 0);
    EXPECT_EQ(Rec(SceneId::Title).takesInput, 0);
}

TEST_F(SceneSetTest, ChoosingTheOptionsKeepsTheTitle) {
    OpenTitleMenu();
    Tap(KitKey::Up);  // from no choice to the last (quit), then the options
    Frames(10);
    Tap(KitKey::Up);
    Frames(10);
    Tap(KitKey::Return);
    Frames(30);
    EXPECT_EQ(w->scenes.sceneGadget.selecterMenu.answer, 13);
    EXPECT_EQ(Rec(SceneId::MenuChoice).isVisible, 0);
    EXPECT_EQ(Rec(SceneId::Option).isOpen, 1);
    EXPECT_EQ(Rec(SceneId::Title).isOpen, 1);
    EXPECT_EQ(Rec(SceneId::Title).takesInput, 1);
    EXPECT_EQ(w->gadget.QuitRequest, 0);
}

TEST_F(SceneSetTest, CancelAnswersMinusOne) {
    OpenTitleMenu();
    Tap(KitKey::X);  // the default cancel button
    Frames(30);
    EXPECT_EQ(w->scenes.sceneGadget.selecterMenu.answer, -1);
    EXPECT_EQ(Rec(SceneId::Title).isOpen, 1);
}

TEST_F(SceneSetTest, TheFirstAnswerOfAFrameStands) {
    OpenTitleMenu();
    // Cancel (the X button) and Decide (Return) arrive in the same frame, Cancel first.
    KitInjectKey(KitKey::X, true);
    Frame();
    KitInjectKey(KitKey::Return, true);
    Frame();
    KitInjectKey(KitKey::X, false);
    KitInjectKey(KitKey::Return, false);
    Frames(30);
    EXPECT_EQ(w->scenes.sceneGadget.selecterMenu.answer, -1);
    EXPECT_EQ(Rec(SceneId::Title).isOpen, 1);
    EXPECT_EQ(w->gadget.QuitRequest, 0);
}

TEST_F(SceneSetTest, QuitIsRaisedInTheFirstFrameWithNoBusyScene) {
    OpenTitleMenu();
    Tap(KitKey::Up);  // the last choice: quit
    Tap(KitKey::Return);  // the title closes itself
    int frames = 0;
    while (!w->gadget.QuitRequest && frames < 100) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(w->gadget.QuitRequest, 1);
    EXPECT_EQ(Rec(SceneId::Title).isOpen, 0);
    for (int p = 1; p <= SceneCount; ++p) EXPECT_EQ(w->scenes.ScenesInDrawOrder(p)->Record().busy, 0) << p;
}

TEST_F(SceneSetTest, AQuestionWithoutChoicesAnswersMinusOne) {
    Frames(30);
    SceneGadgetSelecterFlex& selecter = w->scenes.sceneGadget.selecterMenu;
    selecter.Begin(1, 1, 1, 1);
    selecter.SetTitle(u"Nothing to choose", 16, -1);
    SceneRecord& asker = Rec(SceneId::Main);
    EXPECT_EQ(selecter.Ask(asker, 0), 0);
    EXPECT_EQ(selecter.Ask(asker, 0), 0);  // asked twice before it opened: opened once
    Frames(30);
    EXPECT_EQ(selecter.Ask(asker, 0), -1);
    EXPECT_EQ(asker.takesInput, 1);
}

TEST_F(SceneSetTest, TheResultCoverKeepsTheCodesFromTheScenesBelow) {
    Frames(30);
    Rec(SceneId::DungeonResult).openRequest = 1;
    bool cleared = false;
    for (int i = 0; i < 40 && !cleared; ++i) {
        Frame();
        cleared = w->gadget.controller.codesAvailable == 0;
    }
    ASSERT_TRUE(cleared);
    Rec(SceneId::DungeonResult).closeRequest = 1;
    Frames(3);  // once it has gone, the codes reach everyone again
    EXPECT_EQ(w->gadget.controller.codesAvailable, 1);
}

TEST_F(SceneSetTest, TheMessageWindowLocksInputAsItCloses) {
    Frames(30);
    Rec(SceneId::Message).openRequest = 1;
    for (int i = 0; i < 40 && !Rec(SceneId::Message).closeStarted; ++i) Frame();
    ASSERT_EQ(Rec(SceneId::Message).closeStarted, 1);
    EXPECT_EQ(w->gadget.controller.inputLock, 25);
    KitInjectKey(KitKey::Return, true);
    Frames(2);
    EXPECT_TRUE(w->gadget.controller.codes.empty());
    KitInjectKey(KitKey::Return, false);
}

TEST_F(SceneSetTest, RequestsOnIdsWithoutAScene) {
    Rec(59).openRequest = 1;
    Frames(3);
    EXPECT_EQ(Rec(59).openRequest, 1);
    EXPECT_EQ(Rec(59).isOpen, 0);
}

TEST_F(SceneSetTest, ResetClosesEverythingAndOpensTheTitleAgain) {
    Frames(30);
    Tap(KitKey::Return);
    Frames(20);
    w->scenes.Reset();
    EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 0);
    EXPECT_EQ(Rec(SceneId::MenuChoice).isVisible, 0);
    EXPECT_EQ(Rec(SceneId::Title).fadingIn, 1);
    Frame();
    EXPECT_EQ(Rec(SceneId::UpperLog).isOpen, 1);
}

TEST_F(SceneSetTest, ResetLetsGoOfTheCaptures) {
    OpenTitleMenu();
    ASSERT_EQ(Rec(SceneId::MenuChoice).backdropCaptured, 1);
    EXPECT_GT(w->graphic.captures[SceneId::MenuChoice], 0);
    w->scenes.Reset();
    // Every scene is closed: the dialog grabs its backdrop again when it next opens.
    EXPECT_EQ(w->graphic.captures[SceneId::MenuChoice], 0);
    EXPECT_EQ(Rec(SceneId::MenuChoice).backdropCaptured, 0);
    OpenTitleMenu();
    EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
    EXPECT_EQ(Rec(SceneId::MenuChoice).backdropCaptured, 1);
    EXPECT_GT(w->graphic.captures[SceneId::MenuChoice], 0);
}

// Under a dialog's backdrop the scenes below draw nothing on the screen,
// unless one of them reads the screen as it draws: it would read what was
// left out.
TEST_F(SceneSetTest, ADialogsBackdropHidesTheScenesBelowUnlessOneReadsTheScreen) {
    EXPECT_EQ(w->scenes.CoveringPosition(), 0);
    OpenTitleMenu();
    const int cover = w->scenes.CoveringPosition();
    ASSERT_GT(cover, 0);
    EXPECT_EQ(SceneSet::SceneIdAt(cover), SceneId::MenuChoice);
    Frames(5);
    EXPECT_EQ(KitUncoveredHiddenDraws(), 0);  // every frame's backdrop came as promised

    // The field under it, running a flash that freezes the screen, or with
    // a cue still to fire that may start one.
    Rec(SceneId::Main).isVisible = 1;
    EXPECT_EQ(w->scenes.CoveringPosition(), cover);
    InterfaceDirect& direct = w->scenes.main.dungeon.direct;
    direct.effect.groups.emplace_back().effectId = 15;
    EXPECT_EQ(w->scenes.CoveringPosition(), 0);
    direct.effect.groups.clear();
    direct.cues.emplace_back();
    EXPECT_EQ(w->scenes.CoveringPosition(), 0);
    direct.cues.clear();
    EXPECT_EQ(w->scenes.CoveringPosition(), cover);

    // The title closing captures what it drew; once captured it draws only that.
    Rec(SceneId::Title).closing = 1;
    EXPECT_EQ(w->scenes.CoveringPosition(), 0);
    Rec(SceneId::Title).captureTaken = 1;
    EXPECT_EQ(w->scenes.CoveringPosition(), cover);

    // A dialog fading out over its own capture covers nothing.
    Rec(SceneId::MenuChoice).captureTaken = 1;
    EXPECT_EQ(w->scenes.CoveringPosition(), 0);
}

// Above a dialog only the overlays drew: they make a backdrop opened over
// it draw the scenes under it only when the kit cannot give the frame shown
// as it stood before they drew. The dialog itself always does.
TEST_F(SceneSetTest, TheOverlaysCountAboveADialogOnlyWhereTheKitCannotLeaveThemOut) {
    OpenTitleMenu();
    for (int i = 0; i < 3; ++i) {
        Frame();
        KitPresent();
    }
    ASSERT_EQ(KitShownFrameUnderOverlays(), 1);
    Frame();
    EXPECT_FALSE(w->scenes.dialogAlert.shownHoldsThisOrAbove);
    EXPECT_TRUE(w->scenes.dialogMenuChoice.shownHoldsThisOrAbove);
    // A frame shown without its overlays marked off may hold them anywhere.
    KitPresent();
    KitClearDrawTarget(nullptr);
    KitPresent();
    ASSERT_EQ(KitShownFrameUnderOverlays(), 0);
    Frame();
    EXPECT_TRUE(w->scenes.dialogAlert.shownHoldsThisOrAbove);
}

// A queued line's speaker is an EventChara row; the standing picture the
// talk will draw is the one that row names, asked for as the talk opens.
class SceneSetPumpTest : public SceneWorldTest {};

TEST_F(SceneSetPumpTest, QueuedSpeakersLoadTheirStandingPictureByItsPictureId) {
    w->ClearEventTables();
    w->data.EventChara.Edit(7)->picture = 42;
    w->Wire();
    ManagerEventDetail line;
    line.command = u"MSG";
    line.chara = 7;
    w->event.EventCommandQueue.push_back(line);
    w->scenes.PumpEventQueue();
    EXPECT_EQ(w->graphic.tatieAsked, std::vector<int>{42});
    EXPECT_EQ(w->graphic.tatieSlots[42].loaded, 0);
    EXPECT_EQ(w->event.EventMessageList.size(), 1u);
    // Made on a later frame, once the loading thread has decoded it.
    for (int wait = 0; wait < 500 && kit::PicturesDecodedAheadWaiting() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    w->graphic.frames += ManagerGraphic::kTatieMakeFrames;
    w->graphic.MakeAskedPictures();
    EXPECT_EQ(w->graphic.tatieSlots[42].loaded, 1);
    EXPECT_EQ(w->graphic.tatieSlots[7].loaded, 0);
}

}  // namespace

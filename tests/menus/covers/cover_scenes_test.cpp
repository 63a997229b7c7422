// The covers over empty tables: the titles' timing and keys, the game-over
// steps, the staff roll's pages and restart, the floor number's digits.
#include <gtest/gtest.h>

#include "field/party/player_fields.h"
#include "tests/menus/title_world.h"

namespace {

class CoverTest : public TitleWorldTest {};

TEST_F(CoverTest, TitleKeysActOnlyAfterTheFadeInAndSkipTheHold) {
    SceneCoverBattleTitle& cover = w->scenes.coverBattleTitle;
    OpenScene(SceneId::BattleTitle, 2);
    ASSERT_EQ(Rec(SceneId::BattleTitle).isOpen, 1);
    EXPECT_GT(cover.fadeIn, 0);
    const double hold = cover.hold;
    KitInjectKey(KitKey::Return, true);
    Frame();
    KitInjectKey(KitKey::Return, false);
    // During the fade-in a key does nothing to the hold.
    EXPECT_EQ(cover.hold, hold);
    Frames(25);
    ASSERT_EQ(cover.fadeIn, 0);
    EXPECT_GT(cover.hold, 0);
    Tap(KitKey::Return);
    EXPECT_EQ(cover.hold, 0);
    Frames(30);
    EXPECT_EQ(Rec(SceneId::BattleTitle).isOpen, 0);
    EXPECT_EQ(w->scenes.param.CoverResume, 1);
}

TEST_F(CoverTest, FloorTitleRunsItsFullTimeWithoutKeys) {
    OpenScene(SceneId::DungeonFloor, 1);
    SceneCoverDungeonFloor& cover = w->scenes.coverDungeonFloor;
    EXPECT_EQ(cover.holdLength, 240);
    // Twenty frames in, 240 held, twenty out; the close comes one tick later.
    Frames(278);
    EXPECT_EQ(Rec(SceneId::DungeonFloor).isOpen, 1);
    Frames(6);
    EXPECT_EQ(Rec(SceneId::DungeonFloor).isOpen, 0);
}

TEST(FloorDigits, SlotsAndChildrenByFloor) {
    struct Case {
        int floor, child, count;
        int images[3];
    } cases[] = {
        {7, 247, 1, {243, 0, 0}},
        {12, 82, 2, {236, 237, 0}},
        {60, 82, 2, {242, 235, 0}},
        {105, 246, 3, {236, 235, 240}},
        {0, 247, 1, {0, 0, 0}},
        {1234, 246, 3, {237, 238, 239}},
    };
    for (const Case& c : cases) {
        const auto d = SceneCoverDungeonFloor::DigitsOf(c.floor);
        EXPECT_EQ(d.child, c.child) << c.floor;
        EXPECT_EQ(d.count, c.count) << c.floor;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(d.images[k], c.images[k]) << c.floor << " slot " << k;
    }
}

TEST(BattleTitle, PictureByKind) {
    EXPECT_EQ(SceneCoverBattleTitle::TitleImage(0, 95), 0);
    EXPECT_EQ(SceneCoverBattleTitle::TitleImage(1, 95), 1177);
    EXPECT_EQ(SceneCoverBattleTitle::TitleImage(2, 95), 1176);
    EXPECT_EQ(SceneCoverBattleTitle::TitleImage(2, 3), 1175);
    EXPECT_EQ(SceneCoverBattleTitle::TitleImage(7, 3), 0);
}

TEST(BattleTitle, TheFinalPictureLooksAtTheBossInGroupOne) {
    const struct {
        int group0, group1, image;
    } cases[] = {
        {3, 95, 1176},   // an episode symbol: escorts in group 0, the boss in group 1
        {95, 3, 1175},
        {95, 95, 1176},
    };
    for (const auto& c : cases) {
        BattleRequest battle;
        battle.titleKind = 2;
        battle.groupEnemy[0] = c.group0;
        battle.groupEnemy[1] = c.group1;
        EXPECT_EQ(SceneCoverBattleTitle::TitleImage(battle), c.image) << c.group0 << " " << c.group1;
    }
}

TEST_F(CoverTest, GameOverClosesAfterItsFadeAndKeysShortenIt) {
    SceneCoverGameOver& cover = w->scenes.coverGameOver;
    OpenScene(SceneId::GameOver, 1);
    // The opening frame runs no step.
    ASSERT_EQ(cover.fadeIn, 60);
    Frames(60 + 180);
    EXPECT_EQ(cover.fadeIn, 0);
    EXPECT_EQ(cover.hold, 0);
    EXPECT_EQ(Rec(SceneId::GameOver).isOpen, 1);
    // Its background was shown while it held...
    EXPECT_EQ(w->scenes.sceneGadget.background2.currentId, 7);
    Frames(31);
    EXPECT_EQ(Rec(SceneId::GameOver).isOpen, 0);
    // ...and leaves with it, so the next floor is not drawn under it.
    EXPECT_EQ(w->scenes.sceneGadget.background2.currentId, 0);
    EXPECT_EQ(w->scenes.sceneGadget.background2.mode, SceneGadgetBackground::Cut);

    OpenScene(SceneId::GameOver, 1);
    const int before = cover.fadeIn;
    Tap(KitKey::Z);
    // Thirteen ticks, and the key's codes are steps too.
    EXPECT_LT(cover.fadeIn, before - 13);
}

TEST(StaffRollTime, HoursCapAtNineHundredNinetyNine) {
    EXPECT_EQ(SceneCoverStaffRoll::PlayTimeText(0), u"0:00:00");
    EXPECT_EQ(SceneCoverStaffRoll::PlayTimeText(60 * 3725), u"1:02:05");
    // 1,000 hours, 1 minute and 1 second: minutes and seconds of the full count.
    EXPECT_EQ(SceneCoverStaffRoll::PlayTimeText(216000LL * 1000 + 60 * 61), u"999:01:01");
    EXPECT_EQ(SceneCoverStaffRoll::PlayTimeText(-5), u"0:00:00");
}

TEST(StaffRollSlides, PagesFadeFromTheOneBefore) {
    EXPECT_EQ(SceneCoverStaffRoll::PreviousSlide(0), 0);
    EXPECT_EQ(SceneCoverStaffRoll::CurrentSlide(0), 120);
    EXPECT_EQ(SceneCoverStaffRoll::PreviousSlide(8), 130);
    EXPECT_EQ(SceneCoverStaffRoll::CurrentSlide(8), 128);
    EXPECT_EQ(SceneCoverStaffRoll::CurrentSlide(11), 0);
    EXPECT_EQ(SceneCoverStaffRoll::CurrentSlide(12), 0);
}

TEST_F(CoverTest, StaffRollTurnsPagesOnDecideAndRestartsAtTheEnd) {
    SceneCoverStaffRoll& roll = w->scenes.coverStaffRoll;
    w->file.player.counters[Player::kPlayFrames] = 1234;
    OpenScene(SceneId::StaffRoll, 1);
    EXPECT_EQ(roll.playTime, 1234);
    Tap(KitKey::Return);
    EXPECT_EQ(roll.page, 0);   // the fade-in takes the key as a step
    Frames(30 + 40);
    // Pages advance by themselves: the hold of 240 frames and one more.
    EXPECT_EQ(roll.page, 0);
    Frames(241);
    EXPECT_EQ(roll.page, 1);
    for (int i = 0; i < 13; ++i) Tap(KitKey::Return);
    EXPECT_EQ(roll.page, 14);
    EXPECT_EQ(w->gadget.RestartRequest, 0);
    Tap(KitKey::Return);
    EXPECT_EQ(w->gadget.RestartRequest, 1);
    EXPECT_EQ(Rec(SceneId::StaffRoll).isOpen, 0);
}

}  // namespace

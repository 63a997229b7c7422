/*
 * Tests SceneParam and BattleRequest. They check that a -1 coordinate on a direct request is
 * replaced by a fixed centre value, and which fields Reset clears and which it keeps. They also
 * check the values a newly built SceneParam starts with. Each test builds its own object, so no
 * state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/scene_param.h"

namespace {

TEST(SceneParam, DirectRequestsStandForTheCentre) {
    auto param = std::make_unique<SceneParam>();
    // Both coordinates are -1 here. The second request keeps x at 0 and replaces only y, which
    // shows each axis is replaced on its own.
    param->PushDirectRequest(5, -1, -1);
    param->PushDirectRequest(5, 0, -1);
    ASSERT_EQ(param->directRequests.size(), 2u);
    const DirectRequest& a = param->directRequests.front();
    const DirectRequest& b = param->directRequests.back();
    EXPECT_EQ(a.directId, 5);
    EXPECT_EQ(a.x, 640);
    EXPECT_EQ(a.y, 360);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 360);
}

TEST(SceneParam, ResetClearsTheHandOverAndTheDungeonRequests) {
    auto param = std::make_unique<SceneParam>();
    param->FieldResume = 1;
    param->CoverResume = 1;
    for (std::uint8_t& b : param->DungeonRequest) b = 1;
    param->floor.enemySpawnRequest = 2;
    param->dungeonValue = 7;
    param->handover.fourth = 9;
    param->handover.PartyChanged = 1;
    param->controlGuide.slide[0] = 12;
    param->upperLog.Set(u"found a key");
    param->PushDirectRequest(1, 2, 3);
    param->records[10].cursor[1][1] = 4;
    // Reset clears the resume flag, the dungeon requests, the spawn request, PartyChanged, the log
    // and the direct requests. It keeps CoverResume, dungeonValue, handover.fourth, the guide and
    // the records, and it sets dungeonListFresh to 1.
    param->Reset();
    EXPECT_EQ(param->FieldResume, 0);
    EXPECT_EQ(param->CoverResume, 1);
    for (std::uint8_t b : param->DungeonRequest) EXPECT_EQ(b, 0);
    EXPECT_EQ(param->floor.enemySpawnRequest, 0);
    EXPECT_EQ(param->dungeonValue, 7);
    EXPECT_EQ(param->handover.fourth, 9);
    EXPECT_EQ(param->handover.PartyChanged, 0);
    EXPECT_EQ(param->controlGuide.slide[0], 12);
    EXPECT_TRUE(param->upperLog.text.empty());
    EXPECT_TRUE(param->directRequests.empty());
    EXPECT_EQ(param->dungeonListFresh, 1);
    EXPECT_EQ(param->records[10].cursor[1][1], 4);  // the records are the scene set's to reset
}

TEST(BattleRequest, ResetKeepsAPendingSetupRequest) {
    BattleRequest battle;
    battle.setupRequest = 1;
    battle.BattleActive = 1;
    battle.groupEnemy[2] = 40;
    battle.title = u"battle";
    // Reset zeroes the battle state but keeps setupRequest, and it puts the title back to "-", the
    // same title a newly built SceneParam's battle holds.
    battle.Reset();
    EXPECT_EQ(battle.setupRequest, 1);
    EXPECT_EQ(battle.BattleActive, 0);
    EXPECT_EQ(battle.groupEnemy[2], 0);
    EXPECT_EQ(battle.title, u"-");
}

TEST(SceneParam, ConstructionHidesTheGuideAndResetsThePlaces) {
    auto param = std::make_unique<SceneParam>();
    // Construction sets every guide slide to 500 and gives the last place checked here, index 79,
    // a featured unit of -1.
    for (int slide : param->controlGuide.slide) EXPECT_EQ(slide, 500);
    EXPECT_EQ(param->townPlaces[79].featuredUnit, -1);
    EXPECT_EQ(param->battle.title, u"-");
}

}  // namespace

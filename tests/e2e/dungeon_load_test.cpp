// A game saved on a dungeon floor, loaded through the load screen over a
// game whose dungeon had asked to leave: the loaded party stays on its floor.
#include <gtest/gtest.h>

#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

constexpr int kSlot = 5;

TEST(DungeonLoad, AGameLoadedOnAFloorIsNotSentOutByTheRequestsOfTheGameBefore) {
    HeadlessGame game;
    game.Start();
    ASSERT_NO_FATAL_FAILURE(WriteGameInTheCellar(kSlot));
    // The game before was on its way out of a dungeon, arriving by the stairs up.
    SceneParam& param = g_sceneSet.param;
    param.DungeonRequest[InterfaceDungeon::kLeave] = 1;
    param.DungeonRequest[InterfaceDungeon::kArrivedUp] = 1;
    KitInjectMouseMove(1275, 715);
    Record(SceneId::FileLoad).openRequest = 1;
    const SceneDialogFile& screen = g_sceneSet.dialogFileLoad;
    ASSERT_TRUE(RunUntil([&] { return screen.saveMenu.ready != 0 && screen.inputLockout == 0; }, 300));
    Record(SceneId::FileLoad).cursor[0][0] = kSlot;
    Press(KitKey::Return);
    AnswerWhenOpen(1);
    ASSERT_TRUE(RunUntil([] { return Floor().built != 0; }, 300)) << "the loaded floor was never built";
    StepFrames(30);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentDungeon], 1);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentFloor], 1);
    EXPECT_EQ(param.DungeonRequest[InterfaceDungeon::kLeave], 0);
    EXPECT_EQ(param.DungeonRequest[InterfaceDungeon::kArrivedUp], 0);
}

}  // namespace

// Dungeon 1 of the sample data entered from a saved game and walked by
// mouse, headless: the floor is built, its tiles show around the party, and
// the party follows a held click.
#include <gtest/gtest.h>

#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "framework/globals.h"
#include "menus/base/dialog_exchange.h"
#include "tests/e2e/sample_game.h"

using sample_game::At;
using sample_game::Floor;
using sample_game::RunFrames;

namespace {

constexpr int kWalkerSlot = 4;

// The sample sheet's floor colours: plain, speckle and edge.
bool IsFloorColour(std::uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 0x60 && r > b && g > b && r < 0xD8;
}

TEST(DungeonWalk, TheCellarIsBuiltDrawnAndWalkedByMouse) {
    sample_game::HeadlessGame game;
    game.Start();   // the default draws: a start room drawn plainly round the party
    ASSERT_NO_FATAL_FAILURE(sample_game::WriteGameInTheCellar(kWalkerSlot));
    ASSERT_NO_FATAL_FAILURE(sample_game::EnterTheCellar());
    EXPECT_EQ(g_managerGraphic.mapTips.design, 1);
    EXPECT_EQ(g_managerGraphic.mapTips.loaded, 1);
    // The party's cell is room floor, drawn at the middle of the view below
    // the cursor (once the floor's title plate over it has gone).
    const std::vector<std::uint32_t> first = RunFrames(1);
    EXPECT_TRUE(IsFloorColour(At(first, 536, 362))) << std::hex << At(first, 536, 362);

    // Hold the left button on a floor cell of the party's room a step away,
    // bare: stairs or a gathering point would be drawn over the floor.
    int tx = 0, ty = 0;
    ASSERT_TRUE(sample_game::FreeCellBesideParty(&tx, &ty)) << "no floor next to the party";
    const int steps = Floor().stepCount;
    sample_game::ClickCell(tx, ty);
    const std::vector<std::uint32_t> after = RunFrames(60);
    EXPECT_EQ(Floor().player->x, tx);
    EXPECT_EQ(Floor().player->y, ty);
    EXPECT_EQ(Floor().stepCount, steps + 1);
    // The middle of the party's new cell, under the cursor: its lower edge may
    // show the shading of the tile below.
    EXPECT_TRUE(IsFloorColour(At(after, 536, 336))) << std::hex << At(after, 536, 336);
}

TEST(DungeonWalk, APressOnASideMembersFormationButtonOpensTheFormationAndTakesNoStep) {
    sample_game::HeadlessGame game;
    game.Start();
    ASSERT_NO_FATAL_FAILURE(sample_game::WriteGameInTheCellar(kWalkerSlot));
    ASSERT_NO_FATAL_FAILURE(sample_game::EnterTheCellar());
    const int x = Floor().player->x, y = Floor().player->y;
    const int steps = Floor().stepCount;
    // The first member's formation button shows on its focused slot.
    const DesignScreenChildRow& button = g_managerGadgetData.DesignScreenChild[711];
    KitInjectMouseMove(button.x + 20, button.y + 20);
    sample_game::StepFrames(3);
    ASSERT_EQ(g_sceneSet.main.side.positionButtons[0].focused, 1);
    KitInjectMouseButton(1, true);
    sample_game::StepFrames(2);
    KitInjectMouseButton(1, false);
    sample_game::StepFrames(30);
    EXPECT_EQ(g_sceneSet.param.records[SceneId::Position].isOpen, 1);
    EXPECT_EQ(SelectedMember(g_sceneSet.param), 0);
    EXPECT_EQ(Floor().stepCount, steps);
    EXPECT_EQ(Floor().player->x, x);
    EXPECT_EQ(Floor().player->y, y);
}

}  // namespace

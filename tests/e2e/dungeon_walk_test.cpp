// Dungeon 1 of the sample data entered from a saved game and walked by
// mouse, headless: the floor is built, its tiles show around the party, and
// the party follows a held click.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "field/dungeon_floor.h"
#include "field/interface_dungeon.h"
#include "field/player_fields.h"
#include "files/file_layer.h"
#include "framework/globals.h"
#include "framework/helpers.h"
#include "framework/spine.h"
#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

using sample_game::StartGame;
using sample_game::At;
using sample_game::RunFrames;
using sample_game::WriteGameInTheCellar;
using sample_game::System;

namespace {

constexpr int kSlot = 4;

// The sample sheet's floor colours: plain, speckle and edge.
bool IsFloorColour(std::uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 0x60 && r > b && g > b && r < 0xC0;
}

TEST(DungeonWalk, TheCellarIsBuiltDrawnAndWalkedByMouse) {
    ReplayFolder game;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(game.path());
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    KitSeedRandom(11);
    StartGame();
    WriteGameInTheCellar(kSlot);

    SceneParam& param = g_sceneSet.param;
    param.records[SceneIdTitle].closeRequest = 1;
    param.records[SceneId::Main].openRequest = 1;
    InterfaceDungeon& dungeon = g_sceneSet.main.dungeon;
    dungeon.StartFromTown();
    const std::vector<std::uint32_t> first = RunFrames(90);
    const DungeonFloor& floor = param.floor;
    ASSERT_EQ(floor.built, 1);
    ASSERT_NE(floor.player, nullptr);
    EXPECT_EQ(g_managerGraphic.mapTips.design, 1);
    EXPECT_EQ(g_managerGraphic.mapTips.loaded, 1);
    // The party's cell is room floor, drawn at the middle of the view below the cursor.
    EXPECT_TRUE(IsFloorColour(At(first, 536, 362))) << std::hex << At(first, 536, 362);
    sample_game::WaitForFloorTitle();

    // Hold the left button on a floor cell of the party's room a step away.
    const MapArea& room = floor.areas[static_cast<std::size_t>(dungeon.StartRoom())];
    const int sx = floor.player->x, sy = floor.player->y;
    // A bare floor cell: stairs or a gathering point would be drawn over the floor.
    int tx = sx, ty = sy;
    const int steps4[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : steps4) {
        const int x = sx + d[0], y = sy + d[1];
        if (x < room.roomX0 || x > room.roomX1 || y < room.roomY0 || y > room.roomY1) continue;
        if (floor.Cell(x, y).fixtureId != -1 || floor.Cell(x, y).actorId != -1) continue;
        tx = x;
        ty = y;
        break;
    }
    ASSERT_TRUE(tx != sx || ty != sy) << "no bare floor next to the party";
    const int steps = floor.counters[DungeonFloor::StepCount];
    KitInjectMouseMove(500 + (tx - sx) * 72 + 36, 300 + (ty - sy) * 72 + 36);
    KitInjectMouseButton(1, true);
    RunFrames(2);
    KitInjectMouseButton(1, false);
    const std::vector<std::uint32_t> after = RunFrames(60);
    EXPECT_EQ(floor.player->x, tx);
    EXPECT_EQ(floor.player->y, ty);
    EXPECT_EQ(floor.counters[DungeonFloor::StepCount], steps + 1);
    // The middle of the party's new cell, under the cursor: its lower edge may
    // show the shading of the tile below.
    EXPECT_TRUE(IsFloorColour(At(after, 536, 336))) << std::hex << At(after, 536, 336);

    KitShutDown();
    std::filesystem::current_path(previous);
}

}  // namespace

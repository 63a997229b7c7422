// Dungeon 1 of the sample data played headless by mouse and keys: the party
// walks onto a gathering point and gathers it, then walks onto the down
// stairs, answers the question and arrives on floor 2, where the map dialog
// opens over the view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

using namespace sample_game;

namespace {

constexpr int kGathererSlot = 5;
constexpr int kKeyReturn = 28, kKeyDown = 208, kKeyCancel = 45;

class DungeonRoad : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Start(11);
        ASSERT_NO_FATAL_FAILURE(sample_game::WriteGameInTheCellar(kGathererSlot));
        ASSERT_NO_FATAL_FAILURE(sample_game::EnterTheCellar());
    }
    static void NextCell(int* tx, int* ty) { ASSERT_TRUE(sample_game::FreeCellBesideParty(tx, ty)) << "a one-cell room"; }

    sample_game::HeadlessGame game_;
};

TEST_F(DungeonRoad, ThePartyWalksOntoAGatheringPointAndGathersIt) {
    int tx = 0, ty = 0;
    NextCell(&tx, &ty);
    MapObject* point = PlaceGatheringPoint(tx, ty);
    ASSERT_NE(point, nullptr);
    MapObject& moss = *point;
    const int gathered = Floor().gatheredCount;
    ClickCell(tx, ty);
    const std::vector<std::uint32_t> shown = RunFrames(60);
    if (const char* folder = std::getenv("GALVORNE_SHOTS"))
        KitSaveBackScreenPng(std::string(folder) + "/dungeon_gathered.png");
    EXPECT_EQ(Floor().player->x, tx);
    EXPECT_EQ(Floor().player->y, ty);
    EXPECT_EQ(moss.active, 0);
    EXPECT_EQ(Floor().Cell(tx, ty).fixtureId, -1);
    EXPECT_EQ(Floor().gatheredCount, gathered + 1);
    const Player& p = g_managerFile.player;
    // One find, of whichever gatherable material the draw chose.
    int obtained = 0;
    for (const MaterialRecord& m : p.materials) obtained += m.obtained;
    EXPECT_EQ(obtained, 1);
    ASSERT_EQ(Floor().floatingTexts.size(), 1u);
    // The name's plate floats over the party's cell: dark blue, not the brown floor.
    const std::uint32_t plate = At(shown, 400, 262);
    EXPECT_GT(plate & 0xFF, (plate >> 16) & 0xFF) << std::hex << plate;
    // The mini map's gold border stays clear of the squares: it ends before
    // the first column of squares at x 30 (and its edge lines at x 29).
    const auto gold = [](std::uint32_t c) { return static_cast<int>(c >> 16 & 0xFF) - static_cast<int>(c & 0xFF); };
    for (int y = 90; y < 260; y += 10) {
        EXPECT_GT(gold(At(shown, 23, y)), 60) << std::hex << At(shown, 23, y) << " at y " << std::dec << y;
        EXPECT_LT(gold(At(shown, 28, y)), 30) << std::hex << At(shown, 28, y) << " at y " << std::dec << y;
    }
    // It stays above the party's figure, whose head stands out of its cell:
    // the rows just above the cell look as they do once the name has gone.
    ASSERT_TRUE(RunUntil([] { return Floor().floatingTexts.empty(); }, 300));
    const std::vector<std::uint32_t> gone = RunFrames(1);
    for (int x : {400, 600})
        for (int y : {270, 276}) EXPECT_EQ(At(shown, x, y), At(gone, x, y)) << x << "," << y;
}

TEST_F(DungeonRoad, TheDownStairsLeadToFloorTwoWhereTheMapOpens) {
    int tx = 0, ty = 0;
    NextCell(&tx, &ty);
    MapObject* stairs = FixtureOf(InterfaceDungeon::kDownStairs);
    ASSERT_NE(stairs, nullptr);
    stairs->active = 1;
    Dungeon().MoveObjectTo(tx, ty, *stairs);
    ClickCell(tx, ty);
    StepFrames(40);
    ASSERT_EQ(Floor().player->x, tx);
    ASSERT_EQ(Floor().player->y, ty);
    // The question: its text page, then the first answer, "go down".
    EXPECT_EQ(g_sceneSet.param.records[SceneIdMenuSelecter].isOpen, 1);
    Press(kKeyReturn);
    Press(kKeyDown);
    Press(kKeyReturn);
    StepFrames(150);
    sample_game::WaitForFloorTitle();
    const Player& p = g_managerFile.player;
    EXPECT_EQ(p.counters[PlayerCounter::CurrentFloor], 2);
    EXPECT_EQ(p.dungeons[1].deepestFloor, 2);
    EXPECT_EQ(g_sceneSet.param.DungeonRequest[InterfaceDungeon::kArrivedUp], 0);
    EXPECT_EQ(Floor().built, 1);
    EXPECT_EQ(Floor().stepCount, 1);
    // A fresh floor: the party stands on no stairs, and its own room is seen.
    ASSERT_NE(Floor().player, nullptr);
    EXPECT_EQ(Floor().Cell(Floor().player->x, Floor().player->y).hidden, 0);
    const std::vector<std::uint32_t> before = RunFrames(2);

    Press(kKeyCancel);
    const std::vector<std::uint32_t> map = RunFrames(40);
    EXPECT_EQ(g_sceneSet.param.records[62].isOpen, 1);
    // The band darkens the view; the party's square of the map is drawn at
    // (35 x 16 + 80, 20 x 16 + 80).
    const std::uint32_t band = At(map, 20, 300);
    EXPECT_LT((band >> 16) & 0xFF, 0x40) << std::hex << band;
    EXPECT_TRUE(sample_game::BoxChanged(before, map, 640, 400, 656, 416));
    bool party = false;
    for (int y = 400; y < 416; ++y)
        for (int x = 640; x < 656; ++x) {
            const std::uint32_t c = At(map, x, y);
            party = party || (((c >> 16) & 0xFF) > 0x80 && (c & 0xFF) > 0x80 && ((c >> 8) & 0xFF) < 0x80);
        }
    EXPECT_TRUE(party);
    Press(kKeyCancel);
    StepFrames(30);
    EXPECT_EQ(g_sceneSet.param.records[62].isOpen, 0);
}

}  // namespace

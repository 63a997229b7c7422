// Dungeon 1 of the sample data, built floor by floor from the generated
// tables: the Mossy Cellar's rows load without a warning, and each of its
// floors carries the party, the stairs, the exit, rats and glow moss.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tests/e2e/sample_cellar.h"

namespace fs = std::filesystem;

namespace {

// Adds nothing to SampleCellarTest; the log_, data_, file_, param_ and dungeon_ members used below
// come from it.
class DungeonSample : public SampleCellarTest {};

TEST_F(DungeonSample, TheCellarsRowsLoadClean) {
    // No "warning" may appear anywhere in the load log; streaming the whole log on failure shows
    // which row complained.
    EXPECT_EQ(log_->find("warning"), std::string::npos) << *log_;
    const StageDungeonRow& row = data_->StageDungeon[1];
    ASSERT_TRUE(row.valid);
    EXPECT_EQ(row.floors, 3);
    EXPECT_EQ(row.columns, 30);
    EXPECT_EQ(row.rows, 30);
    EXPECT_EQ(row.roomCount, 6);
    EXPECT_TRUE(fs::exists(fs::path(GALVORNE_GAME_DIR) / "resource/maptip_t/map_01.png"));
}

TEST_F(DungeonSample, EveryFloorOfTheCellarIsBuiltAndPeopled) {
    // The dungeon is entered once; each floor is then picked by setting CurrentFloor before
    // InitFloor.
    dungeon_.player.map.EnterDungeon(1, 1);
    const StageDungeonRow& row = data_->StageDungeon[1];
    for (int floor = 1; floor <= row.floors; ++floor) {
        SCOPED_TRACE(floor);
        file_->player.counters[PlayerCounter::CurrentFloor] = floor;
        // A seed per floor (101, 102, 103 for three floors) keeps each layout repeatable, whatever
        // the earlier floors drew.
        KitSeedRandom(static_cast<std::uint32_t>(100 + floor));
        ASSERT_TRUE(dungeon_.InitFloor());
        const DungeonFloor& f = param_->floor;
        EXPECT_EQ(f.built, 1);
        EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kEnterFloor], 0);
        // Every cell from column row.columns (30) to 99, on all 100 rows the loop reaches, must
        // stay type 0.
        for (int y = 0; y < 100; ++y) {
            for (int x = row.columns; x < 100; ++x) ASSERT_EQ(f.Cell(x, y).type, 0);
        }
        int ways = 0, moss = 0, rats = 0;
        // Only active fixtures among the pool's used ids count; individ 101, 108 or 109 adds to
        // ways, 151 to moss.
        for (int id : dungeon_.fixturePool.Used()) {
            const MapObject& o = f.fixtures[static_cast<std::size_t>(id)];
            if (!o.active) continue;
            const int individ = o.groups[0].individ;
            if (individ == 101 || individ == 108 || individ == 109) ++ways;
            if (individ == 151) ++moss;
        }
        for (int id : dungeon_.actorPool.Used()) {
            const MapObject& o = f.actors[static_cast<std::size_t>(id)];
            // Actors carry no active check here: Placed() alone decides whether a rat counts.
            if (o.groups[0].individ == 11 && o.Placed()) ++rats;
        }
        // Each floor needs exactly three ways, some moss and between one and three rats.
        EXPECT_EQ(ways, 3);
        EXPECT_GT(moss, 0);
        EXPECT_GT(rats, 0);
        EXPECT_LE(rats, 3);
    }
}

}  // namespace

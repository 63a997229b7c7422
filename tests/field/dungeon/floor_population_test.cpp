// A whole floor built from its dungeon row: the party's symbol, the stairs
// and the exit, wandering symbols and gathering points, over hand-made rows.
#include <gtest/gtest.h>

#include <queue>
#include <set>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/scene_gadget_set.h"
#include "kit/kit.h"
#include "tests/field/dungeon/dungeon_fixture.h"

namespace {

// Runs on DungeonTest's hand-made rows, with dungeon 1 at 30 x 30 and 6 rooms unless a test
// restages it.
class FloorPopulation : public DungeonTest {};

// For five sizes and seeds 1 to 8, each built floor is checked. Every active fixture must sit
// alone on a carved cell that names it, and not on the party. Three of them must be ways on, each
// reachable. Every placed actor must stand on a carved cell.
TEST_F(FloorPopulation, EveryObjectStandsOnFloorAndTheWaysOnAreReachable) {
    struct Size {
        int columns, rows, rooms;
    };
    for (const Size s : {Size{30, 30, 6}, Size{20, 20, 1}, Size{12, 12, 8}, Size{100, 100, 60}, Size{20, 20, 0}}) {
        // Stage rewrites row 1 before the seeds run, so each size gets eight floors.
        Stage(s.columns, s.rows, s.rooms);
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << s.columns << "x" << s.rows << " P" << s.rooms << " seed " << seed);
            KitSeedRandom(seed);
            ASSERT_TRUE(dungeon_.InitFloor());
            ASSERT_NE(F().player, nullptr);
            EXPECT_EQ(F().built, 1);
            // The cells that CanPlayerEnter lets the party walk to from its own cell.
            const std::set<int> reachable = Reachable();
            std::set<int> fixtureCells;
            int ways = 0;
            for (int id : dungeon_.fixturePool.Used()) {
                const MapObject& o = F().fixtures[static_cast<std::size_t>(id)];
                if (!o.active) continue;
                ASSERT_TRUE(o.Placed());
                EXPECT_NE(F().Cell(o.x, o.y).type, 0);
                EXPECT_EQ(F().Cell(o.x, o.y).fixtureId, id);
                // insert returns false in second for a key already in the set, which flags a
                // shared cell.
                EXPECT_TRUE(fixtureCells.insert(o.y * 100 + o.x).second) << "two fixtures on one cell";
                EXPECT_FALSE(o.x == F().player->x && o.y == F().player->y);
                const int individ = o.groups[0].individ;
                // The first group's individual gives the fixture's kind.
                if (individ == InterfaceDungeon::kUpStairs || individ == InterfaceDungeon::kDownStairs ||
                    individ == InterfaceDungeon::kExitPoint) {
                    ++ways;
                    EXPECT_TRUE(reachable.count(o.y * 100 + o.x)) << "stairs or exit out of reach";
                }
            }
            EXPECT_EQ(ways, 3);
            for (int id : dungeon_.actorPool.Used()) {
                const MapObject& o = F().actors[static_cast<std::size_t>(id)];
                if (!o.Placed()) continue;
                EXPECT_NE(F().Cell(o.x, o.y).type, 0);
                // The party's own cell need not carry its actor id; every other actor's cell must.
                if (&o != F().player) {
                    EXPECT_EQ(F().Cell(o.x, o.y).actorId, id);
                }
            }
            // The party's cell and room agree.
            EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentRoom), F().Cell(F().player->x, F().player->y).area);
            // The click position must start on the party's cell, converted to pixels.
            EXPECT_EQ(dungeon_.clickPx, DungeonFloor::CellPixelX(F().player->x));
            EXPECT_EQ(dungeon_.clickPy, DungeonFloor::CellPixelY(F().player->y));
        }
    }
}

// Seed 42 twice must give the same floor. Each cell packs type and fixtureId into one int (type 2
// with fixtureId -1 gives 1999), so one vector comparison covers both; the party's position must
// match as well.
TEST_F(FloorPopulation, TheSameSeedGivesTheSameFloor) {
    KitSeedRandom(42);
    ASSERT_TRUE(dungeon_.InitFloor());
    std::vector<int> first;
    for (const MapCell& c : F().cells) first.push_back(c.type * 1000 + c.fixtureId);
    const int px = F().player->x, py = F().player->y;
    KitSeedRandom(42);
    ASSERT_TRUE(dungeon_.InitFloor());
    std::vector<int> second;
    for (const MapCell& c : F().cells) second.push_back(c.type * 1000 + c.fixtureId);
    EXPECT_EQ(first, second);
    EXPECT_EQ(px, F().player->x);
    EXPECT_EQ(py, F().player->y);
}

// For seeds 1 to 10, with kArrivedUp 0 the up stairs, and with 1 the down stairs, must lie inside
// the start room's inclusive room bounds.
TEST_F(FloorPopulation, TheUpStairsStandInTheStartRoomUnlessThePartyCameUp) {
    for (const std::uint8_t up : {0, 1}) {
        param_->DungeonRequest[InterfaceDungeon::kArrivedUp] = up;
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            KitSeedRandom(seed);
            ASSERT_TRUE(dungeon_.InitFloor());
            const MapArea& start = F().areas[static_cast<std::size_t>(dungeon_.StartRoom())];
            const int preferred = up ? InterfaceDungeon::kDownStairs : InterfaceDungeon::kUpStairs;
            for (int id : dungeon_.fixturePool.Used()) {
                const MapObject& o = F().fixtures[static_cast<std::size_t>(id)];
                if (o.groups[0].individ != preferred) continue;
                EXPECT_TRUE(o.x >= start.roomX0 && o.x <= start.roomX1 && o.y >= start.roomY0 && o.y <= start.roomY1)
                    << "seed " << seed;
            }
        }
    }
}

// Invalidating the party's symbol row makes InitFloor fail: nothing is built, no party actor
// exists, a leave is requested and the pending floor entry is cleared.
TEST_F(FloorPopulation, WithoutThePartysSymbolTheFloorIsNotBuiltAndThePartyLeaves) {
    data_->UnitEnemyIndivid.Edit(InterfaceDungeon::kPlayerSymbol)->valid = 0;
    param_->DungeonRequest[InterfaceDungeon::kEnterFloor] = 1;
    EXPECT_FALSE(dungeon_.InitFloor());
    EXPECT_EQ(F().built, 0);
    EXPECT_EQ(F().player, nullptr);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kLeave], 1);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kEnterFloor], 0);
}

TEST_F(FloorPopulation, CandidatesThatNeverTakeTheFieldEndTheSymbols) {
    // Only rule-2 candidates and no strong symbol: no group is ever accepted.
    data_->UnitEnemyIndivid.Edit(5)->rank = 2;
    // Every used actor must then be the party's symbol, so any wandering group would fail this
    // check.
    KitSeedRandom(3);
    ASSERT_TRUE(dungeon_.InitFloor());
    for (int id : dungeon_.actorPool.Used()) {
        EXPECT_EQ(F().actors[static_cast<std::size_t>(id)].groups[0].individ, InterfaceDungeon::kPlayerSymbol);
    }
}

// With the gathering individual 6 invalid, the only fixtures left are the three ways on.
TEST_F(FloorPopulation, NoGatheringKindPlacesNoGatheringPoint) {
    data_->UnitEnemyIndivid.Edit(6)->valid = 0;
    KitSeedRandom(4);
    ASSERT_TRUE(dungeon_.InitFloor());
    EXPECT_EQ(dungeon_.fixturePool.UsedCount(), 3);
}

TEST_F(FloorPopulation, GroupSizesStayBetweenTheSmallestAndLargest) {
    // A largest size below the smallest gives the smallest, never a negative draw.
    Individ(5, 4, 3, 1, 4);
    std::vector<int> candidates{5};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        KitSeedRandom(seed);
        ASSERT_TRUE(dungeon_.InitFloor());
        // A positive id means SpawnFoeGroup placed a group drawn from the single candidate.
        const int id = dungeon_.SpawnFoeGroup(candidates, false);
        ASSERT_GT(id, 0);
        const MapObject& o = F().actors[static_cast<std::size_t>(id)];
        for (const EnemyGroup& g : o.groups) {
            if (g.individ == 0) continue;
            EXPECT_TRUE(g.count == 4 || g.count == 1) << g.count;
        }
    }
}

// With the row's floor count at 0 the level must still be at least 1, and setting the first flag
// must add exactly 10.
TEST_F(FloorPopulation, ZeroFloorsInTheRowStillGivesALevel) {
    data_->StageDungeon.Edit(1)->floors = 0;
    EXPECT_GE(dungeon_.EnemyLevel(false, false), 1);
    EXPECT_EQ(dungeon_.EnemyLevel(true, false), dungeon_.EnemyLevel(false, false) + 10);
}

TEST_F(FloorPopulation, StartingFromTheTownClearsTheWayUpAndTheCounts) {
    // The way up, the step count and the built flag are set first, so EnterDungeon(1, 1) is seen
    // clearing them and asking for a floor entry.
    param_->DungeonRequest[InterfaceDungeon::kArrivedUp] = 1;
    F().stepCount = 12;
    F().built = 1;
    dungeon_.player.map.EnterDungeon(1, 1);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kArrivedUp], 0);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kEnterFloor], 1);
    EXPECT_EQ(F().stepCount, 0);
    EXPECT_EQ(F().built, 0);
}

TEST_F(FloorPopulation, InTheLastWorldPhaseGatheringPointsComeInPairsMoreOften) {
    // The three ways on take three fixtures; the rest are gathering points.
    const auto points = [&](int phase) {
        PlayerInt(Block(), PlayerCounter::WorldPhase) = phase;
        int total = 0;
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            KitSeedRandom(seed);
            EXPECT_TRUE(dungeon_.InitFloor());
            total += dungeon_.fixturePool.UsedCount() - 3;
        }
        return total;
    };
    const int early = points(0), late = points(2);
    // Over 30 floors, phase 2 must place more than 20 gathering points beyond phase 0.
    EXPECT_GT(late, early + 20) << early << " " << late;
}

TEST_F(FloorPopulation, ANewFloorStartsTheBattlePhaseOverAndShowsNoEventCharacter) {
    // The record starts with other values, so InitFloor is seen writing listId 0 and listExtra 79
    // and emptying the one chara-graph entry added below.
    SceneRecord record;
    record.listId = 58;
    record.listExtra = 3;
    SceneGadgetSet gadgets;
    // The floor asks the town events for its episode symbols.
    gadgets.eventTown.file = file_.get();
    gadgets.eventTown.data = data_.get();
    gadgets.eventTown.param = param_.get();
    gadgets.charaGraph.entries.emplace_back();
    // The context points at these locals, which live until the test ends.
    dungeon_.context.record = &record;
    dungeon_.context.sceneGadget = &gadgets;
    KitSeedRandom(3);
    ASSERT_TRUE(dungeon_.InitFloor());
    EXPECT_EQ(record.listId, 0);
    EXPECT_EQ(record.listExtra, 79);
    EXPECT_TRUE(gadgets.charaGraph.entries.empty());
}

TEST_F(FloorPopulation, ANarrowRoomIsNotFull) {
    KitSeedRandom(1);
    ASSERT_TRUE(dungeon_.InitFloor());
    // A room one cell wide: its only column is free.
    MapArea& room = F().areas[0];
    const int x = room.roomX0;
    room.roomX1 = x;
    MapObject probe;
    probe.groups[0].enemy = 3;
    probe.id = 299;
    for (int y = room.roomY0; y <= room.roomY1; ++y) {
        F().Cell(x, y).type = 2;
        F().Cell(x, y).fixtureId = -1;
    }
    if (F().player->x == x) F().player->x = x + 1;
    EXPECT_TRUE(dungeon_.PlaceObjectInRoom(probe, 0, false));
    EXPECT_EQ(probe.x, x);
}

}  // namespace

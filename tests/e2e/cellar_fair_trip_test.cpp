// The cellar of the sample data over many seeds: every floor a new party
// arrives on can be left again by the stairs it can reach, and the first
// floor's wanderers are a match for a new member.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tests/common/floor_way.h"
#include "tests/e2e/sample_cellar.h"

namespace {

class CellarTrip : public SampleCellarTest {
protected:
    // Floor `floor` built under `seed` as the party finds it coming down the
    // stairs, or up them from the floor below.
    void Arrive(int floor, std::uint32_t seed, int fromBelow) {
        file_->player.counters[PlayerCounter::CurrentFloor] = floor;
        param_->DungeonRequest[InterfaceDungeon::kArrivedUp] = static_cast<std::uint8_t>(fromBelow);
        KitSeedRandom(seed);
        ASSERT_TRUE(dungeon_.InitFloor());
    }
    const DungeonFloor& Floor() const { return param_->floor; }
    FloorCell Party() const { return {Floor().player->x, Floor().player->y}; }
    // The way from the party to the fixture of `individ`; empty when it cannot be reached.
    std::vector<FloorCell> WayTo(int individ) {
        InterfaceDungeon& d = dungeon_;
        const DungeonFloor& f = Floor();
        return FloorWay(
            d, Party(),
            [&d, &f, individ](int x, int y) {
                const MapObject* o = d.FixtureAt(f.Cell(x, y).fixtureId);
                return o != nullptr && o->active && o->groups[0].individ == individ;
            },
            [](int, int) { return true; });
    }
};

constexpr int kSeeds = 300;

// Every floor, come to from above or from below, can be left up the stairs
// (a new party has no way through an exit point) and, above the last,
// continued down the stairs: both can be walked to from the arrival.
TEST_F(CellarTrip, EveryFloorCanBeLeftByTheStairsFromWhereThePartyArrives) {
    const int floors = data_->StageDungeon[1].floors;
    ASSERT_GE(floors, 2);
    std::mt19937 rng(40);
    dungeon_.player.map.EnterDungeon(1, 1);
    EXPECT_EQ(dungeon_.player.skill.MaxPartyPassive(49), 0) << "a new party cannot use exit points";
    for (int s = 0; s < kSeeds; ++s) {
        const std::uint32_t seed = rng();
        for (int floor = 1; floor <= floors; ++floor)
            for (int fromBelow : {0, 1}) {
                if (floor == floors && fromBelow) continue;
                Arrive(floor, seed, fromBelow);
                SCOPED_TRACE("seed " + std::to_string(seed) + ", floor " + std::to_string(floor) +
                             (fromBelow ? ", from below" : ", from above"));
                EXPECT_FALSE(WayTo(InterfaceDungeon::kUpStairs).empty()) << "no way to the up stairs";
                if (floor < floors) {
                    EXPECT_FALSE(WayTo(InterfaceDungeon::kDownStairs).empty()) << "no way down";
                }
                if (HasFailure()) return;
            }
    }
}

// A member fresh from the town is at level 1; the floor's enemies may stand
// a few levels above it, no more than the rules' own spread of a floor's
// levels (five either way). Strong symbols are left out: the rules make them ten
// levels stronger on every floor and draw them red, for a player to avoid.
constexpr int kNewMemberLevel = 1;
constexpr int kFewLevels = 5;

TEST_F(CellarTrip, TheFirstFloorsWanderersAreWithinAFewLevelsOfANewMember) {
    std::mt19937 rng(41);
    dungeon_.player.map.EnterDungeon(1, 1);
    int groups = 0;
    for (int s = 0; s < kSeeds; ++s) {
        const std::uint32_t seed = rng();
        Arrive(1, seed, 0);
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (int id : dungeon_.actorPool.Used()) {
            const MapObject* o = param_->floor.Actor(id);
            if (o == nullptr || !o->active || o->strong || o == Floor().player) continue;
            for (const EnemyGroup& g : o->groups) {
                if (g.count <= 0) continue;
                ++groups;
                EXPECT_GE(g.level, kNewMemberLevel) << "enemy " << g.individ;
                EXPECT_LE(g.level, kNewMemberLevel + kFewLevels) << "enemy " << g.individ;
            }
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(groups, kSeeds) << "the floors carried few wanderers";
}

}  // namespace

// Every dungeon row the table loader lets through builds a floor: random
// rows over each accepted value of the columns the floor is built from
// (sizes 1..100, floors 1..2^31-1, any room parameter, enemy count, map
// design and levels), on a random floor of the dungeon. Each floor is built,
// holds the party on a cell it may stand on, keeps every symbol on the floor
// inside the row's size, reaches the stairs and exit it holds, and gives each foe a
// level of at least 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "kit/kit.h"
#include "tests/field/dungeon/dungeon_fixture.h"

namespace {

constexpr int kRows = 300;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A value in lo..hi, drawn often at the ends and near small numbers.
std::int32_t Draw(std::mt19937& rng, std::int32_t lo, std::int32_t hi) {
    auto in = [&](std::int64_t a, std::int64_t b) {
        a = std::max<std::int64_t>(a, lo);
        b = std::min<std::int64_t>(b, hi);
        return static_cast<std::int32_t>(std::uniform_int_distribution<std::int64_t>(a, b)(rng));
    };
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0: return lo;
        case 1: return hi;
        case 2: return in(lo, static_cast<std::int64_t>(lo) + 3);
        case 3: return in(static_cast<std::int64_t>(hi) - 3, hi);
        case 4: return in(-20, 200);
        default: return in(lo, hi);
    }
}

class FloorGeneratorProperty : public DungeonTest {};

TEST_F(FloorGeneratorProperty, EveryAcceptedRowBuildsAPlayableFloor) {
    std::mt19937 rng(20261212);
    // A second design, so both passage styles are built.
    StageDungeonMapDesignRow& open = *data_->StageDungeonMapDesign.Edit(2);
    open.valid = 1;
    open.solidPassages = 1;
    for (int n = 0; n < kRows; ++n) {
        StageDungeonRow& row = *data_->StageDungeon.Edit(1);
        row.columns = Draw(rng, 1, 100);
        row.rows = Draw(rng, 1, 100);
        row.floors = Draw(rng, 1, kMax);
        row.roomCount = Draw(rng, kMin, kMax);
        row.enemyCount = Draw(rng, kMin, kMax);
        row.mapDesign = Draw(rng, kMin, kMax);
        if (n % 3 != 0) row.mapDesign = 1 + n % 2;
        row.entryLevel = Draw(rng, kMin, kMax);
        row.deepLevel = Draw(rng, kMin, kMax);
        const int floor = Draw(rng, 1, row.floors);
        Block().counters[PlayerCounter::CurrentFloor] = floor;
        const std::uint32_t seed = rng();
        SCOPED_TRACE(testing::Message() << "row " << n << ": " << row.columns << "x" << row.rows << ", floors "
                                        << row.floors << " (on " << floor << "), rooms " << row.roomCount
                                        << ", enemies " << row.enemyCount << ", design " << row.mapDesign
                                        << ", levels " << row.entryLevel << ".." << row.deepLevel << ", seed "
                                        << seed);
        KitSeedRandom(seed);
        ASSERT_TRUE(dungeon_.InitFloor());
        ASSERT_NE(F().player, nullptr);
        EXPECT_EQ(F().built, 1);
        EXPECT_EQ(dungeon_.CanPlayerEnter(F().player->x, F().player->y), 1);

        for (int y = 0; y < DungeonFloor::kSide; ++y) {
            for (int x = 0; x < DungeonFloor::kSide; ++x) {
                if (F().Cell(x, y).type != 0) {
                    ASSERT_TRUE(dungeon_.IsInBounds(x, y)) << x << "," << y;
                }
            }
        }

        const std::set<int> reachable = Reachable();
        for (int id : dungeon_.fixturePool.Used()) {
            const MapObject& o = F().fixtures[static_cast<std::size_t>(id)];
            if (!o.active) continue;
            ASSERT_TRUE(o.Placed());
            EXPECT_NE(F().Cell(o.x, o.y).type, 0);
            const int individ = o.groups[0].individ;
            if (individ == InterfaceDungeon::kUpStairs || individ == InterfaceDungeon::kDownStairs ||
                individ == InterfaceDungeon::kExitPoint) {
                EXPECT_TRUE(reachable.count(o.y * 100 + o.x)) << "stairs or exit out of reach";
            }
        }
        for (int id : dungeon_.actorPool.Used()) {
            const MapObject& o = F().actors[static_cast<std::size_t>(id)];
            if (o.Placed()) {
                EXPECT_NE(F().Cell(o.x, o.y).type, 0);
            }
            if (&o == F().player || !o.active) continue;
            for (const EnemyGroup& g : o.groups) {
                if (g.individ != 0) {
                    EXPECT_GE(g.level, 1);
                }
            }
        }
    }
}

}  // namespace

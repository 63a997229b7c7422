// A step of the party on a hand-carved floor: the roster's turn, poison,
// and what the gathering points and nodes around the party give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/field/dungeon/dungeon_fixture.h"

namespace {

constexpr int kPoison = 63;

void SetTurns(PlayerChara& m, int status, std::int32_t turns) { std::memcpy(m.counters + 4 * status, &turns, 4); }

class DungeonStep : public DungeonTest {
protected:
    // A built floor, all of it rock but a 9 x 9 room around the party at (10, 10).
    void SetUp() override {
        DungeonTest::SetUp();
        KitSeedRandom(1);
        ASSERT_TRUE(dungeon_.InitFloor());
        for (MapCell& c : F().cells) c.Reset();
        dungeon_.fixturePool.Reset(300);
        for (MapObject& o : F().fixtures) o.Init();
        for (int y = 6; y <= 14; ++y)
            for (int x = 6; x <= 14; ++x) {
                F().Cell(x, y).type = 2;
                F().Cell(x, y).area = 0;
            }
        dungeon_.MoveObjectTo(10, 10, *F().player);
        UnitMaterialRow& moss = *data_->UnitMaterial.Edit(4);
        moss.valid = 1;
        moss.level = 2;
        moss.name = TextGroup{u"Moss", u"Moss", u"Moss", u"Moss"};
    }
    MapObject& Point(int x, int y, int tip = 0, int level = 5) {
        const int id = dungeon_.SpawnFoe(6, 2, level);
        EXPECT_GT(id, 0);
        MapObject& o = F().fixtures[static_cast<std::size_t>(id)];
        o.tip = tip;
        dungeon_.MoveObjectTo(x, y, o);
        return o;
    }
    PlayerChara& Member(int r, int hp, int maxHp) {
        PlayerChara& m = InUse(r);
        StatusValue(m, kStatusHp, StatusField::Current) = hp;
        StatusValue(m, kStatusHp, StatusField::Final) = maxHp;
        return m;
    }
    // Seeds the random numbers so that the step's first draw lets poison bite.
    void SeedForPoison() {
        for (std::uint32_t s = 1;; ++s) {
            KitSeedRandom(s);
            if (KitRandom(100) < 80) {
                KitSeedRandom(s);
                return;
            }
        }
    }
};

TEST_F(DungeonStep, PoisonBitesTwiceAndNeverBelowOneHp) {
    struct Case {
        int hp, maxHp, turns, expected;
    };
    const Case cases[] = {
        {100, 100, 5, 85},   // 5 % then 10 % of the maximum
        {99, 99, 5, 84},     // 99 - 4.95 -> 94, then 94 - 9.9 -> 84: rounded against the member
        {3, 100, 5, 1},      // both bites stop at 1
        {1, 100, 5, 1},      // at 1 HP the member is skipped
        {100, 100, 0, 100},  // no poison, no bite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hp) + "/" + std::to_string(c.maxHp));
        PlayerChara& m = Member(0, c.hp, c.maxHp);
        SetTurns(m, kPoison, c.turns);
        SeedForPoison();
        dungeon_.OnPlayerStep();
        EXPECT_EQ(StatusValue(m, kStatusHp, StatusField::Current), c.expected);
    }
}

TEST_F(DungeonStep, TheRosterTurnStopsAtTheFirstFallenMember) {
    struct Case {
        int turns, recovery, expected;
    };
    // A counter above 1 counts down; at 1 it ends when the row's chance is met.
    const Case cases[] = {{5, 0, 4}, {2, 0, 1}, {1, 100, 0}, {1, -1, 1}, {0, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        data_->UnitStatusChange.Edit(10)->recoveryChance = c.recovery;
        PlayerChara& first = Member(0, 50, 100);
        PlayerChara& fallen = Member(1, 0, 100);
        PlayerChara& behind = Member(2, 50, 100);
        SetTurns(first, 10, c.turns);
        SetTurns(behind, 10, c.turns);
        dungeon_.player.StepRoster(0.0);
        EXPECT_EQ(StatusTurns(first, 10), c.expected);
        EXPECT_EQ(StatusTurns(behind, 10), c.turns);
        EXPECT_EQ(StatusValue(fallen, kStatusHp, StatusField::Current), 0);
    }
}

TEST_F(DungeonStep, PlainPointsAreGatheredUpAndLeftOfTheParty) {
    struct Case {
        int dx, dy;
        bool gathered;
    };
    // Without the reach passive the block is the party's cell and those up, left and up-left.
    const Case cases[] = {{0, 0, true},  {-1, 0, true}, {0, -1, true}, {-1, -1, true},
                          {1, 0, false}, {0, 1, false}, {1, 1, false}, {-2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        MapObject& o = Point(10 + c.dx, 10 + c.dy);
        const int before = F().gatheredCount;
        dungeon_.GatherAround();
        EXPECT_EQ(o.active == 0, c.gathered);
        EXPECT_EQ(F().Cell(10 + c.dx, 10 + c.dy).fixtureId == -1, c.gathered);
        EXPECT_EQ(F().gatheredCount, before + (c.gathered ? 1 : 0));
        o.active = 0;
        F().Cell(10 + c.dx, 10 + c.dy).fixtureId = -1;
    }
}

// A carried count stops at the cap the load pass holds it to, so a saved
// trip loads back as it was; the total gathered still counts the find.
TEST_F(DungeonStep, ACarriedCountStopsAtItsCap) {
    Point(10, 10, 0, 7);
    MaterialRecord& rec = Block().materials[4];
    rec.tripCount = kCarriedMaterialCap;
    dungeon_.GatherAround();
    EXPECT_EQ(rec.tripCount, kCarriedMaterialCap);
    EXPECT_EQ(rec.totalGathered, 1);
}

TEST_F(DungeonStep, AGatheredMaterialIsRecordedAndFloatsUp) {
    Point(10, 10, 0, 7);
    Point(9, 10, 0, 3);
    dungeon_.GatherAround();
    const MaterialRecord& rec = Block().materials[4];
    EXPECT_EQ(rec.obtained, 1);
    EXPECT_EQ(rec.tripCount, 2);
    EXPECT_EQ(rec.totalGathered, 2);
    // Left to right: level 3 gives (3 + 0) / 2 = 1, then level 7 gives (7 + 1) / 2.
    EXPECT_EQ(rec.meanLevel, 4);
    EXPECT_EQ(F().newMaterialCount, 1);
    EXPECT_EQ(F().gatheredCount, 2);
    // Two names of one row float on two rows.
    ASSERT_EQ(F().floatingTexts.size(), 2u);
    EXPECT_EQ(F().floatingTexts.front().text, u"Moss");
    EXPECT_EQ(F().floatingTexts.front().y, 10);
    EXPECT_EQ(F().floatingTexts.back().y, 9);
    EXPECT_EQ(F().floatingTexts.front().posY, 10 * 72 + 100);
}

TEST_F(DungeonStep, ALimitBelowEveryMaterialYieldsNone) {
    data_->StageDungeon.Edit(1)->deepLevel = 1;
    MapObject& o = Point(10, 10);
    dungeon_.GatherAround();
    EXPECT_EQ(o.active, 0);
    EXPECT_EQ(Block().materials[4].obtained, 0);
    EXPECT_EQ(F().gatheredCount, 0);
    ASSERT_EQ(F().floatingTexts.size(), 1u);
    EXPECT_EQ(F().floatingTexts.front().text, u"None");
}

TEST_F(DungeonStep, ANodeBesideThePartyIsUsedUpAndScattersPoints) {
    MapObject& node = Point(9, 10, 1);
    MapObject& right = Point(11, 10, 1);
    KitSeedRandom(3);
    dungeon_.GatherAround();
    EXPECT_EQ(node.active, 0);
    EXPECT_EQ(right.active, 1);
    EXPECT_EQ(F().harvestedCount, 1);
    int scattered = 0;
    for (int id : dungeon_.fixturePool.Used()) {
        const MapObject& o = F().fixtures[static_cast<std::size_t>(id)];
        if (&o == &node || &o == &right || !o.active || o.tip != 0) continue;
        if (o.groups[0].individ != 6) continue;
        ++scattered;
        EXPECT_GE(o.x, 7);
        EXPECT_LE(o.x, 10);
        EXPECT_GE(o.y, 8);
        EXPECT_LE(o.y, 11);
        EXPECT_FALSE(o.x == 9 && o.y == 10);
        EXPECT_EQ(F().Cell(o.x, o.y).fixtureId, o.id);
    }
    EXPECT_GT(scattered, 0);
}

}  // namespace

// The end of a battle as tables of cases: experience, trap difficulty, what
// a trap does to a member, the materials lost and taken.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "field/battle/battle_random.h"
#include "field/battle/interface_battle_chest.h"
#include "field/battle/interface_battle_end.h"
#include "kit/kit.h"
#include "tests/field/party/rules_fixture.h"

namespace {

TEST(BattleExperienceTest, CalcExpFollowsItsSteps) {
    const struct {
        int a, b;
        double x;
        int expected;
    } cases[] = {
        {255, 10, 1.0, 0},      // at 255 nothing more is learnt
        {300, 10, 1.0, 0},
        {3, 30, 1.0, 5000},     // 1000 x 5, above the 2250 floor, below the 8000 cap
        {18, 20, 1.0, 1998},    // two levels below: 666 x 3
        {30, 20, 1.0, 66},      // ten above: 666 x 0.1
        {29, 20, 1.0, 66},      // the 0.1 floor is reached at nine above
        {28, 20, 1.0, 74},      // eight above: 666 / 9
        {20, 20, 1.5, 999},
        {1, 1, 0.5, 37},        // the low-level floor 75 x 1
        {0, 100, 1.0, 2000},    // the cap 2000 x (a + 1)
        {0, 0, 1.0, 1},         // never below 1
        {10, 1, 0.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterfaceBattleCalc::CalcExp(c.a, c.b, c.x), c.expected) << c.a << " vs " << c.b << " x " << c.x;
}

class BattleEndTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        const GameContext c = Context();
        chest_.SetContext(c);
        chest_.Reset();
        end_.SetContext(c);
        end_.Reset();
    }
    PlayerChara& Member(int r, int hp, int maxHp, int level) {
        PlayerChara& m = InUse(r);
        StatusValue(m, kStatusHp, StatusField::Current) = hp;
        StatusValue(m, kStatusHp, StatusField::Final) = maxHp;
        CharaInt(m, CharaField::Level) = level;
        return m;
    }
    UnitTrapRow Trap(int effect, int status = 0) {
        UnitTrapRow row;
        row.valid = 1;
        row.damage = effect;
        row.status = status;
        return row;
    }
    int CarriedTotal() const {
        int n = 0;
        for (const MaterialRecord& r : file_->player.materials) n += r.tripCount;
        return n;
    }

    InterfaceBattleChest chest_;
    InterfaceBattleEnd end_;
};

TEST_F(BattleEndTest, TrapDifficultyAtChestLevels) {
    const struct {
        int level, type, expected;
    } cases[] = {
        {10, 0, 28}, {10, 1, 40}, {10, 2, 60}, {10, 3, 80}, {10, 4, 100}, {10, 9, 40},
        {1, 0, 1},   // trunc(1 x 0.7) is 0: at least 1
        {0, 3, 1},   // level 0 gives a negative difficulty: at least 1
        {30, 1, 127},
    };
    for (const auto& c : cases) {
        chest_.chestLevel = c.level;
        EXPECT_EQ(chest_.TrapDifficulty(c.type), c.expected) << "level " << c.level << " type " << c.type;
    }
}

TEST_F(BattleEndTest, TrapEffectsOnOneMember) {
    Class(1, 4);   // a magic family class
    Class(2, 1);
    const struct {
        int effect, hp, level, mainClass;
        int hpAfter, levelAfter;
    } cases[] = {
        {1, 20, 40, 2, 0, 40},    // trunc(20 - 30) is below 1: down
        {1, 80, 40, 2, 50, 40},
        {2, 80, 40, 2, 20, 40},
        {3, 80, 40, 2, 0, 40},
        {4, 80, 40, 1, 0, 40},    // fells a member of the magic family
        {4, 80, 40, 2, 80, 40},
        {5, 80, 40, 2, 80, 38},   // drains max(1, 5 %) levels
        {5, 80, 10, 2, 80, 9},
        {5, 80, 1, 2, 80, 1},     // never below level 1, as a drain in battle
        {7, 80, 10, 2, 80, 10},
    };
    for (const auto& c : cases) {
        PlayerChara& m = Member(3, c.hp, 100, c.level);
        CharaInt(m, CharaField::MainClass) = c.mainClass;
        chest_.ApplyTrapEffect(Trap(c.effect), 3);
        EXPECT_EQ(StatusValue(m, kStatusHp, StatusField::Current), c.hpAfter) << "effect " << c.effect;
        EXPECT_EQ(CharaInt(m, CharaField::Level), c.levelAfter) << "effect " << c.effect;
    }
}

TEST_F(BattleEndTest, ATrapSetsItsStatusForAHundredTurnsOnlyForStatusesInTheTable) {
    PlayerChara& m = Member(0, 50, 100, 5);
    chest_.ApplyTrapEffect(Trap(0, 5), 0);
    EXPECT_EQ(StatusTurns(m, 5), 100);
    std::uint8_t before[400];
    std::memcpy(before, m.counters, sizeof before);
    chest_.ApplyTrapEffect(Trap(0, 150), 0);
    chest_.ApplyTrapEffect(Trap(0, -3), 0);
    chest_.ApplyTrapEffect(Trap(0, 0), 0);
    EXPECT_EQ(std::memcmp(before, m.counters, sizeof before), 0);
}

TEST_F(BattleEndTest, ADefeatLosesThirtyPercentOfTheCarriedUnits) {
    const struct {
        int carried[3];
        int left;
    } cases[] = {{{3, 4, 0}, 5}, {{1, 1, 1}, 3}, {{10, 0, 0}, 7}, {{0, 0, 0}, 0}, {{100, 0, 50}, 105}};
    for (const auto& c : cases) {
        for (MaterialRecord& r : file_->player.materials) r.tripCount = 0;
        for (int m = 0; m < 3; ++m) file_->player.materials[m * 100].tripCount = c.carried[m];
        KitSeedRandom(1);
        end_.LoseMaterials();
        EXPECT_EQ(CarriedTotal(), c.left);
        for (int m = 0; m < 3; ++m) EXPECT_GE(file_->player.materials[m * 100].tripCount, 0);
    }
}

// The loss as first written: a list with one entry per carried unit, drawn
// from and erased. Kept to check that the walk over the counts loses the
// same units with the same draws.
void LoseMaterialsByList(MaterialRecord (&materials)[500]) {
    std::vector<int> units;
    for (int m = 0; m < 500; ++m)
        for (int c = 0; c < materials[m].tripCount; ++c) units.push_back(m);
    int n = TruncSaturate(units.size() * 0.3);
    while (n > 0 && !units.empty()) {
        MaterialRecord& r = materials[BattleRandom::Pick(units, true)];
        if (r.tripCount > 0) --r.tripCount;
        --n;
    }
}

TEST_F(BattleEndTest, TheLossWalksTheCountsAndLosesWhatTheListLoses) {
    std::mt19937 shapes(74);
    auto below = [&](int n) { return static_cast<int>(shapes() % static_cast<unsigned>(n)); };
    MaterialRecord (&materials)[500] = file_->player.materials;
    for (int round = 0; round < 300; ++round) {
        // Few materials or many, small counts or large, the first and the
        // last material, and counts an edited slot leaves below 0.
        for (MaterialRecord& r : materials) r.tripCount = 0;
        const int kinds = round % 3 == 0 ? 1 + below(4) : 1 + below(500);
        const int top = round % 2 == 0 ? 4 : 60;
        for (int i = 0; i < kinds; ++i) materials[below(500)].tripCount = below(top + 1);
        if (round % 5 == 0) materials[0].tripCount = below(top + 1);
        if (round % 7 == 0) materials[499].tripCount = below(top + 1);
        if (round % 4 == 0) materials[below(500)].tripCount = -below(50) - 1;

        MaterialRecord expected[500];
        std::memcpy(expected, materials, sizeof expected);
        const std::uint32_t seed = shapes();
        KitSeedRandom(seed);
        LoseMaterialsByList(expected);
        const int nextByList = KitRandom(1000000);
        KitSeedRandom(seed);
        end_.LoseMaterials();
        EXPECT_EQ(KitRandom(1000000), nextByList) << "round " << round << ": another number of draws";
        for (int m = 0; m < 500; ++m)
            ASSERT_EQ(materials[m].tripCount, expected[m].tripCount) << "round " << round << ", material " << m;
    }
}

TEST_F(BattleEndTest, TakingTheLootCountsEachObtainedDrop) {
    MaterialRecord& seen = file_->player.materials[3];
    seen.obtained = 1;
    seen.meanLevel = 4;
    seen.tripCount = 2;
    chest_.drops[0] = {1, 3, u"Glow Moss", 1, 10};
    chest_.drops[1] = {1, 7, u"New", 1, 2};
    chest_.drops[2] = {1, 8, u"Not obtained", 0, 2};
    chest_.drops[3] = {0, 9, u"Not valid", 1, 2};
    chest_.drops[4] = {1, 600, u"Outside the table", 1, 2};
    chest_.TakeLoot();
    EXPECT_EQ(seen.tripCount, 3);
    EXPECT_EQ(seen.totalGathered, 1);
    EXPECT_EQ(seen.meanLevel, 8);   // (10 + 4) div 2 + 1
    const MaterialRecord& fresh = file_->player.materials[7];
    EXPECT_EQ(fresh.obtained, 1);
    EXPECT_EQ(fresh.meanLevel, 2);
    EXPECT_EQ(file_->player.materials[8].tripCount, 0);
    EXPECT_EQ(file_->player.materials[9].tripCount, 0);
    EXPECT_EQ(param_->floor.gatheredCount, 2);
    EXPECT_EQ(param_->floor.newMaterialCount, 1);

    // At the cap a drop still counts as gathered, but the carried count stays.
    seen.tripCount = kCarriedMaterialCap;
    chest_.TakeLoot();
    EXPECT_EQ(seen.tripCount, kCarriedMaterialCap);
    EXPECT_EQ(seen.totalGathered, 2);
}

TEST_F(BattleEndTest, DropsComeFromNamedMaterialsAtOrBelowTheLevelLimit) {
    auto material = [&](int id, int level, const char16_t* name) {
        UnitMaterialRow& r = *data_->UnitMaterial.Edit(id);
        r.valid = 1;
        r.id = id;
        r.level = level;
        r.name.english = name;
    };
    material(1, 1, u"Fur");
    material(2, 3, u"Horn");
    material(4, 1, u"");   // never gathered
    EXPECT_EQ(PickGatherMaterial(*data_, 0), -1);
    for (int seed = 0; seed < 20; ++seed) {
        KitSeedRandom(static_cast<std::uint32_t>(seed));
        EXPECT_EQ(PickGatherMaterial(*data_, 2), 1);
        const int m = PickGatherMaterial(*data_, 3);
        EXPECT_TRUE(m == 1 || m == 2) << m;
    }
}

}  // namespace

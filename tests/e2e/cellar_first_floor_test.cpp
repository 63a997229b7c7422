// The sample cellar's first floor is fair to a new player: a member fresh
// from the town, at the first level, meets one of the floor's own wandering
// symbols, as the floor built it, and wins without falling; its lowest floor
// still carries symbols such a member cannot beat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "field/battle/interface_battle.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

constexpr int kNewMemberSlot = 7;


// What one symbol carried, for a failure's message.
std::string Groups(const MapObject& o) {
    std::string out = o.strong ? "strong:" : "";
    for (const EnemyGroup& g : o.groups)
        if (g.count > 0) out += " " + std::to_string(g.count) + " x enemy " + std::to_string(g.individ) + " lv " + std::to_string(g.level);
    return out;
}

class CellarFloors : public ::testing::Test {
protected:
    // A member as the town makes one: the first level, the first two
    // classes, no weapon, full health; standing on the floor.
    void Enter(int floor, unsigned seed) {
        game_.Start(seed);
        ASSERT_NO_FATAL_FAILURE(WriteGameInTheCellar(kNewMemberSlot, [](PlayerChara& m) {
            CharaInt(m, CharaField::Level) = 1;
            CharaInt(m, CharaField::MainClass) = g_managerGadgetData.UnitCharaGinou[1].baseClass;
            CharaInt(m, CharaField::SubClass) = g_managerGadgetData.UnitCharaGinou[2].baseClass;
            StatusValue(m, kStatusHp, StatusField::Current) = 9999;   // the rules cut it to the member's maximum
        }));
        Block().counters[PlayerCounter::CurrentFloor] = floor;
        System().options[SystemSave::kOptionBattleSpeed] = 2;
        System().options[SystemSave::kOptionBattleAuto] = 2;   // every turn fights itself
        // The kit seeds its own draws as it starts: the floor is drawn from the test's seed.
        KitSeedRandom(seed);
        ASSERT_NO_FATAL_FAILURE(EnterTheCellar());
    }

    // The floor's nearest symbol that is not a strong one, put beside the
    // party and walked into; the battle played out. False when none wanders.
    bool FightNearestSymbol(std::string* carried) {
        MapObject* nearest = nullptr;
        int distance = 1 << 20;
        for (int id : Dungeon().actorPool.Used()) {
            MapObject& o = Floor().actors[static_cast<std::size_t>(id)];
            // The lowest floor's episode boss is no wandering symbol.
            if (&o == Floor().player || !o.active || !o.Placed() || o.strong || o.episodeBattle) continue;
            const int d = std::abs(o.x - Floor().player->x) + std::abs(o.y - Floor().player->y);
            if (d < distance) {
                distance = d;
                nearest = &o;
            }
        }
        if (nearest == nullptr) return false;
        *carried = Groups(*nearest);
        int tx = 0, ty = 0;
        if (!FreeCellBesideParty(&tx, &ty)) return false;
        Dungeon().MoveObjectTo(tx, ty, *nearest);
        ClickCell(tx, ty);
        if (!RunUntil([] { return Request().BattleActive != 0; }, 300)) return false;
        return RunUntil([] { return Request().outcome != 0; }, 8000);
    }

    sample_game::HeadlessGame game_;
};

class CellarFirstFloor : public CellarFloors, public ::testing::WithParamInterface<unsigned> {};

TEST_P(CellarFirstFloor, ANewMemberBeatsASymbolOfTheFloorAndStandsAfterIt) {
    ASSERT_NO_FATAL_FAILURE(Enter(1, GetParam()));
    std::string carried;
    ASSERT_TRUE(FightNearestSymbol(&carried)) << "no battle with the floor's own symbols was fought";
    EXPECT_EQ(Request().outcome, kBattleVictory) << carried;
    const BattleUnit& member = *Battle().Unit(0);
    EXPECT_TRUE(member.Living()) << carried;
    EXPECT_GE(member.hp, 1.0) << carried;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CellarFirstFloor, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

// The way down stays a danger: on the lowest floor the same member falls.
TEST_F(CellarFloors, ANewMemberFallsToASymbolOfTheLowestFloor) {
    ASSERT_NO_FATAL_FAILURE(Enter(3, 1));
    std::string carried;
    ASSERT_TRUE(FightNearestSymbol(&carried)) << "no battle with the floor's own symbols was fought";
    EXPECT_EQ(Request().outcome, kBattleDefeat) << carried;
}

}  // namespace

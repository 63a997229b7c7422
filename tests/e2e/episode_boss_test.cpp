// The sample cellar's episode boss played headless: once the fund office has
// told of her, the Spore Mother's symbol stands on the first floor apart from
// the wandering ones; the party walks
// into it, hears the warning, wins the battle, and the story after the victory
// is told; the boss does not come back, and the cellar's way down is open:
// floor 2, once reached, is offered by the town's dungeon list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "field/battle/interface_battle.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "menus/town/menu_main_dungeon_list.h"
#include "scenario/manager_event.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

constexpr int kBossSlot = 7;
constexpr int kEpisode = 40;
constexpr int kBoss = 13;
constexpr int kWarning = 2481;
constexpr int kAfterVictory = 2482;
constexpr int kToldOf = 87;   // the fund office's greeting


// The floor's episode symbol, or null.
MapObject* BossSymbol() {
    for (int id : Floor().episodeFoes) {
        MapObject* o = Floor().Actor(id);
        if (o != nullptr && o->active && o->episodeBattle) return o;
    }
    return nullptr;
}

// Whether the battle's own effects ran on some frame.
bool g_battleEffectSeen = false;

// Frames until done() holds; the talk of a running event is read on with Return.
bool PlayUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) {
        g_battleEffectSeen = g_battleEffectSeen || !Battle().direct.effect.groups.empty();
        if (!g_managerEvent.IsIdle() && i % 8 == 0) {
            KitInjectKey(KitKey::Return, true);
            StepFrames(2);
            KitInjectKey(KitKey::Return, false);
        }
        // The clock runs on as the game's loop waits for it: a voiced line ends with its voice.
        KitAdvanceClock(17);
        StepFrames(1);
    }
    return done();
}

class EpisodeBoss : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Start(3);
        ASSERT_NO_FATAL_FAILURE(WriteGameInTheCellar(kBossSlot, [](PlayerChara& m) {
            CharaInt(m, CharaField::Level) = 40;
            StatusValue(m, kStatusHp, StatusField::Current) = 99999;   // the rules cut it to the member's maximum
        }));
        Block().eventSeen[kToldOf] = 1;
        System().options[SystemSave::kOptionBattleSpeed] = 2;
        System().options[SystemSave::kOptionBattleAuto] = 2;   // every turn fights itself
        KitSeedRandom(3);
        ASSERT_NO_FATAL_FAILURE(EnterTheCellar());
    }
    sample_game::HeadlessGame game_;
};

TEST_F(EpisodeBoss, TheSporeMotherIsTouchedBeatenAndHerStoryFollows) {
    MapObject* boss = BossSymbol();
    ASSERT_NE(boss, nullptr) << "the first floor holds no episode symbol";
    EXPECT_EQ(boss->episode, kEpisode);
    EXPECT_EQ(boss->groups[1].individ, kBoss);
    EXPECT_EQ(boss->groups[1].count, 1);

    int tx = 0, ty = 0;
    ASSERT_TRUE(FreeCellBesideParty(&tx, &ty));
    Dungeon().MoveObjectTo(tx, ty, *boss);
    ClickCell(tx, ty);
    ASSERT_TRUE(PlayUntil([] { return Request().BattleActive != 0; }, 600)) << "the boss was never met";
    EXPECT_EQ(Request().episodeBattle, 1);
    EXPECT_EQ(Request().groupEnemy[1], kBoss);
    EXPECT_EQ(Request().title, u"Spore Mother");
    EXPECT_EQ(Block().eventSeen[kWarning] & 1, 1) << "the warning before the battle was not told";

    ASSERT_TRUE(PlayUntil([] { return Request().outcome != 0; }, 6000)) << "the battle never ended";
    ASSERT_EQ(Request().outcome, kBattleVictory);
    EXPECT_TRUE(g_battleEffectSeen) << "no hit of the battle showed its effect";
    // The chest, once the level-up dialog has gone: opened by mouse and confirmed.
    ASSERT_TRUE(PlayUntil([] { return !Record(SceneId::LvUp).isOpen && Battle().buttons5[0].placed; }, 3000));
    StepFrames(5);
    const UIButton& open = Battle().buttons5[0];
    PumpedClick((open.x1 + open.x2) / 2, (open.y1 + open.y2) / 2);
    StepFrames(1);
    for (int i = 0; i < 5 && Request().BattleActive; ++i) {
        PumpedClick(600, 620);   // no button there: confirm
        StepFrames(60);
    }
    // Back on the floor the story after the victory is told.
    ASSERT_TRUE(PlayUntil([] { return !Request().BattleActive && (Block().eventSeen[kAfterVictory] & 1) != 0; }, 1500))
        << "the story after the victory never came";
    ASSERT_TRUE(PlayUntil([] { return g_managerEvent.IsIdle(); }, 2000));
    bool told = false;
    for (const MessageLogRecord& r : g_managerEvent.log)
        told = told || r.text.find(u"The Spore Mother has fallen.") != std::u16string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(BossSymbol(), nullptr);

    // The next visit of the floor finds no boss.
    SetOutFromTheTown();
    ASSERT_TRUE(PlayUntil([] { return Floor().built != 0 && g_sceneSet.param.DungeonRequest[InterfaceDungeon::kEnterFloor] == 0; }, 300));
    EXPECT_TRUE(Floor().episodeFoes.empty());

    // Her fall opened the cellar: the down stairs lead to floor 2, and the
    // town's dungeon list then offers the party to start there.
    ASSERT_TRUE(PlayUntil([] { return Record(SceneId::DungeonFloor).isOpen != 0; }, 120)) << "no floor title";
    WaitForFloorTitle();
    ASSERT_TRUE(FreeCellBesideParty(&tx, &ty));
    MapObject* stairs = FixtureOf(InterfaceDungeon::kDownStairs);
    ASSERT_NE(stairs, nullptr);
    stairs->active = 1;
    Dungeon().MoveObjectTo(tx, ty, *stairs);
    ClickCell(tx, ty);
    ASSERT_TRUE(WaitOpen(SceneIdMenuSelecter)) << "the down stairs asked nothing";
    Press(KitKey::Return);   // its text page
    Press(KitKey::Down);     // "go down"
    Press(KitKey::Return);
    ASSERT_TRUE(PlayUntil([] { return PlayerInt(Block(), PlayerCounter::CurrentFloor) == 2 && Floor().built != 0; }, 400))
        << "the party never reached floor 2";
    EXPECT_EQ(Block().dungeons[1].deepestFloor, 2);
    PlayerInt(Block(), MenuMainDungeonList::kChosenDungeonCounter) = 1;
    MenuMainDungeonList& list = g_sceneSet.main.dungeonList;
    list.Build(MenuMainDungeonList::kList, false);
    std::vector<int> offered;
    for (const MenuRow& row : list.floorRows)
        if (row.used) offered.push_back(row.index);
    EXPECT_EQ(offered, (std::vector<int>{1, 2})) << "the dungeon list's start floors";
    EXPECT_EQ(Block().dungeons[1].storyFloors, 3) << "her fall opens the cellar's three floors";
}

}  // namespace

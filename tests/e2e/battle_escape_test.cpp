// The ends of a battle of the sample dungeon other than a victory, played
// headless: the party walks into an enemy symbol and runs from it by the
// command panel's escape buttons (a sure escape, and one from an episode's
// battle that fails and spends the turn), or falls and is sent home through
// the game-over cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_chest.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

constexpr int kFallenSlot = 7;
constexpr int kEscapeRat = 11;
constexpr int kMoss = 1;   // a material the party carries into the defeat
constexpr int kBomb = 7;   // the sample chest trap that fells one member

PlayerChara& Member() { return Block().roster[0]; }

// The enemy symbols standing on the floor.
int EnemySymbols() {
    int n = 0;
    for (int id : Dungeon().actorPool.Used()) {
        const MapObject& o = Floor().actors[static_cast<std::size_t>(id)];
        if (o.active && &o != Floor().player) ++n;
    }
    return n;
}

// What a battle left behind: the phases it passed, the log lines it showed
// and whether a damage number flew.
struct Seen {
    std::set<int> phases;
    std::vector<std::u16string> lines;
    bool damage = false;
    bool gameOver = false;   // the game-over cover opened

    bool Line(const std::u16string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
    bool Phase(int phase) const { return phases.count(phase) != 0; }
};

// Frames until done() holds or the limit, noting what the battle shows.
Seen Watch(const std::function<bool()>& done, int limit) {
    Seen seen;
    for (int i = 0; i < limit && !done(); ++i) {
        StepFrames(1);
        if (Request().BattleActive) seen.phases.insert(Battle().Phase());
        for (const BattleScriptEntry& e : Battle().script.log)
            if (std::find(seen.lines.begin(), seen.lines.end(), e.text) == seen.lines.end()) seen.lines.push_back(e.text);
        seen.damage = seen.damage || !g_sceneSet.sceneGadget.damage.entries.empty();
        seen.gameOver = seen.gameOver || Record(SceneId::GameOver).isOpen;
    }
    return seen;
}

std::u16string Message(int row) { return Battle().player.GetSystemMessage(row); }

class BattleEscape : public ::testing::Test {
protected:
    // A saved member of the level, standing on the cellar's first floor.
    void Enter(unsigned seed, int level, int hp) {
        game_.Start(seed);
        ASSERT_NO_FATAL_FAILURE(WriteGameInTheCellar(kFallenSlot, [level, hp](PlayerChara& m) {
            CharaInt(m, CharaField::Level) = level;
            StatusValue(m, kStatusHp, StatusField::Current) = hp;   // the rules cut it to the member's maximum
        }));
        System().options[SystemSave::kOptionBattleSpeed] = 2;
        System().options[SystemSave::kOptionBattleAuto] = 0;
        ASSERT_NO_FATAL_FAILURE(EnterTheCellar());
    }

    // Walks into the symbol and waits until the command panel stands and takes input.
    void MeetAndWaitForCommands(const std::vector<FoeGroup>& groups,
                                const std::function<void(MapObject&)>& dress = {}) {
        ASSERT_GE(WalkIntoEnemySymbol(groups, dress), 0);
        symbolsAtMeeting_ = EnemySymbols();
        UntilBattleDrawn();
        ASSERT_EQ(Request().BattleActive, 1);
        // An episode's battle opens with its title cover, which holds the input while it shows.
        ASSERT_TRUE(RunUntil(
            [] {
                return Battle().commandOffset == 0 && Battle().buttons2[2].placed &&
                       !Record(SceneId::BattleTitle).isOpen && !Record(SceneId::BattleTitle).openRequest;
            },
            600))
            << "the command panel never arrived";
        inBattle_ = RunFrames(20);
    }

    // Points at a command button, checks the help line it raises, and clicks it.
    static void PressCommand(int i, const std::u16string& help) {
        const UIButton& b = Battle().buttons2[i];
        const int x = (b.x1 + b.x2) / 2, y = (b.y1 + b.y2) / 2;
        KitInjectMouseMove(x, y);
        PumpedSteps(3);
        EXPECT_EQ(g_sceneSet.param.upperLog.GetText(), help);
        PumpedClick(x, y);
    }

    sample_game::HeadlessGame game_;
    std::vector<std::uint32_t> inBattle_;
    int symbolsAtMeeting_ = 0;
};

TEST_F(BattleEscape, FallingBackFromWeakEnemiesAlwaysSucceedsAndASymbolTakesItsPlace) {
    // Far above the rats the chance is 70 + 50, capped at 100: no draw can fail it.
    ASSERT_NO_FATAL_FAILURE(Enter(5, 8, 9999));
    const int level = CharaInt(Member(), CharaField::Level);
    const int kills = Block().kills[kEscapeRat];
    ASSERT_NO_FATAL_FAILURE(MeetAndWaitForCommands({{kEscapeRat, 1, 2}}));
    const int cellX = Floor().player->x, cellY = Floor().player->y;

    // The second escape button: the orderly retreat, its chance in the help line.
    PressCommand(2, u"Fall back in good order. Chance of escape: 100%");
    const Seen seen = Watch([] { return !Request().BattleActive; }, 600);
    ASSERT_EQ(Request().BattleActive, 0) << "the battle never closed";
    EXPECT_TRUE(seen.Line(Message(51)));
    EXPECT_FALSE(seen.Line(Message(53)));
    EXPECT_EQ(Request().escaped, 1);
    EXPECT_TRUE(seen.Phase(BattlePhase::Escaped));
    for (int phase : {BattlePhase::Over, BattlePhase::VictoryTally, BattlePhase::Results, BattlePhase::Defeat})
        EXPECT_FALSE(seen.Phase(phase)) << phase;
    EXPECT_EQ(Request().outcome, kBattleRunning);

    // Back on the floor where the symbol stood; it is gone from the cell and
    // another wanders the floor in its place.
    const std::vector<std::uint32_t> back = RunFrames(30);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentDungeon], 1);
    EXPECT_EQ(Floor().player->x, cellX);
    EXPECT_EQ(Floor().player->y, cellY);
    EXPECT_EQ(Floor().PlayerCell()->actorId, -1);
    EXPECT_EQ(EnemySymbols(), symbolsAtMeeting_);
    EXPECT_EQ(Request().BattleActive, 0) << "the party met a symbol again at once";
    // The command panel has left the picture.
    const UIButton& command = Battle().buttons2[2];
    EXPECT_TRUE(BoxChanged(inBattle_, back, command.x1, command.y1, command.x2, command.y2));

    // Nothing was earned.
    EXPECT_EQ(CharaInt(Member(), CharaField::PendingExperience), 0);
    EXPECT_EQ(CharaInt(Member(), CharaField::Level), level);
    EXPECT_EQ(Block().kills[kEscapeRat], kills);
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::BattlesWon), 0);
}

TEST_F(BattleEscape, AnEpisodesBattleCannotBeRunFromAndTheTurnIsFoughtInstead) {
    // An episode's battle symbol: the chance of escape is 0, so every roll fails.
    ASSERT_NO_FATAL_FAILURE(Enter(5, 8, 9999));
    ASSERT_NO_FATAL_FAILURE(MeetAndWaitForCommands({{kEscapeRat, 1, 2}}, [](MapObject& foe) {
        foe.episodeBattle = 1;
        foe.episodeBgm = 41;
    }));
    ASSERT_EQ(Request().episodeBattle, 1);
    const int symbol = Floor().PlayerCell()->actorId;
    ASSERT_NE(symbol, -1);

    PressCommand(1, u"Run from the battle. Chance of escape: 0%");
    StepFrames(1);   // the release reaches the battle a frame later
    ASSERT_EQ(Request().turnReady, 1);
    // The turn is fought by the tactics; then the next waits for a command.
    const Seen seen = Watch(
        [] {
            return !Request().BattleActive || (!Request().turnReady && Battle().Phase() == BattlePhase::TurnRunning &&
                                               Battle().script.queue.empty());
        },
        600);
    EXPECT_TRUE(seen.Line(Message(52)));
    EXPECT_TRUE(seen.Line(Message(54)));
    EXPECT_EQ(Request().escaped, 0);
    ASSERT_EQ(Request().BattleActive, 1);
    EXPECT_TRUE(seen.Phase(BattlePhase::TurnStarting)) << "the turn was not spent";
    EXPECT_FALSE(seen.Phase(BattlePhase::Escaped));
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::BattleTurn), 1);
    // The symbol still stands under the party.
    EXPECT_EQ(Floor().PlayerCell()->actorId, symbol);
    EXPECT_EQ(Floor().actors[static_cast<std::size_t>(symbol)].active, 1);
}

TEST_F(BattleEscape, AFallenPartyLosesAThirdOfItsCarriedMaterialsAndIsSentHome) {
    ASSERT_NO_FATAL_FAILURE(Enter(5, 1, 1));
    System().options[SystemSave::kOptionBattleAuto] = 2;   // every turn fights itself
    Block().materials[kMoss].tripCount = 10;
    const int lost = PlayerInt(Block(), PlayerCounter::BattlesLost);
    ASSERT_GE(WalkIntoEnemySymbol({{kEscapeRat, 30, 3}, {kEscapeRat, 30, 3}, {kEscapeRat, 30, 3}}), 0);
    UntilBattleDrawn();
    ASSERT_EQ(Request().BattleActive, 1);

    const Seen seen = Watch([] { return !Request().BattleActive; }, 3000);
    ASSERT_EQ(Request().BattleActive, 0) << "the battle never closed";
    EXPECT_EQ(Request().outcome, kBattleDefeat);
    for (int phase : {BattlePhase::Over, BattlePhase::Defeat, BattlePhase::DefeatCover, BattlePhase::Closing})
        EXPECT_TRUE(seen.Phase(phase)) << phase;
    EXPECT_FALSE(seen.Phase(BattlePhase::VictoryTally));
    EXPECT_TRUE(seen.Line(Message(48)));
    EXPECT_TRUE(seen.damage) << "no damage number flew";
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::BattlesLost), lost + 1);
    EXPECT_EQ(Block().materials[kMoss].tripCount, 7);   // trunc(10 x 30 %) lost
    EXPECT_EQ(CharaInt(Member(), CharaField::PendingExperience), 0);

    // The game-over cover, then the town.
    const Seen home = Watch([] { return Block().counters[PlayerCounter::CurrentDungeon] == 0; }, 1200);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentDungeon], 0) << "the party never left the floor";
    EXPECT_TRUE(seen.gameOver || home.gameOver) << "no game-over cover";
}

// A won battle turned into a defeat by the chest: a bomb fells the only
// member. The defeat's third of the carried materials is lost before the
// result cover opens, and the cover takes the rest into the town's store.
TEST_F(BattleEscape, AWipeAtTheChestLosesAThirdBeforeTheCoverStoresTheRest) {
    ASSERT_NO_FATAL_FAILURE(Enter(5, 8, 9999));
    System().options[SystemSave::kOptionBattleAuto] = 2;
    ASSERT_GE(WalkIntoEnemySymbol({{kEscapeRat, 1, 1}}), 0);
    UntilBattleDrawn();
    ASSERT_TRUE(RunUntil([] { return Battle().Phase() == BattlePhase::Results; }, 3000)) << Battle().Phase();
    ASSERT_TRUE(RunUntil([] { return !Record(SceneId::LvUp).isOpen && Battle().resultOffset == 0; }, 2000));
    // What the trip carries, whatever the walk gathered.
    MaterialRecord& moss = Block().materials[kMoss];
    for (MaterialRecord& r : Block().materials) r.tripCount = 0;
    moss.tripCount = 10;
    const int stored = moss.storedCount;
    InterfaceBattleChest& chest = *Battle().chest;
    chest.chestTrap = kBomb;
    chest.trapDisarmed = 0;
    const UIButton& open = Battle().buttons5[0];
    ASSERT_TRUE(RunUntil([&] { return open.placed != 0; }, 200));
    PumpedClick((open.x1 + open.x2) / 2, (open.y1 + open.y2) / 2);
    PumpedSteps(12);
    ASSERT_EQ(chest.partyWiped, 1) << "the bomb left the member standing";
    for (int i = 0; i < 4 && !Record(SceneId::DungeonResult).isOpen; ++i) {
        PumpedClick(600, 620);   // no button there: go on
        PumpedSteps(12);
    }
    ASSERT_TRUE(RunUntil([] { return Record(SceneId::DungeonResult).isOpen != 0; }, 300)) << "no result cover";
    EXPECT_EQ(Request().outcome, kBattleDefeat);
    EXPECT_EQ(moss.tripCount, 0) << "the cover stores what is carried";
    EXPECT_EQ(moss.storedCount, stored + 7) << "trunc(10 x 30 %) lost first";
    ASSERT_TRUE(RunUntil([] { return !Request().BattleActive; }, 300));
    EXPECT_EQ(moss.storedCount, stored + 7);
}

}  // namespace

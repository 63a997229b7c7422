// Whole battles driven tick by tick through the phase machine, with every
// draw scripted: victory, escape, a battle with nobody on either side, the
// chest after a victory and the experience it leaves, the events offered in
// a battle and the voice of its second turn.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "field/battle/interface_battle_end.h"
#include "field/battle/interface_battle_phase.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/scene_gadget_set.h"
#include "scenario/manager_event.h"
#include "tests/field/battle/battle_fixture.h"

namespace {

class BattlePhaseTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        phase_.SetContext(battle_->context);
        phase_.Reset();
        phase_.Bind(battle_.get());
        file_->systemSave.options[SystemSave::kOptionBattleSpeed] = 3;
        Enemy(1, u"Rat");
    }
    // A strong member in roster slot k.
    PlayerChara& Fighter(int k, int level = 1) {
        PlayerChara& m = InUse(k);
        CharaInt(m, CharaField::Kind) = 500;   // kept as set: never recomputed
        CharaInt(m, CharaField::Level) = level;
        StatusValue(m, kStatusHp, StatusField::Current) = 1000;
        StatusValue(m, kStatusHp, StatusField::Final) = 1000;
        StatusValue(m, 10, StatusField::Final) = 100;   // speed: acts before the enemies
        StatusValue(m, 1, StatusField::Final) = 500;   // attack
        StatusValue(m, 3, StatusField::Final) = 100;   // accuracy
        return m;
    }
    void Start(int automatic) {
        file_->systemSave.options[SystemSave::kOptionBattleAuto] = automatic;
        param_->battle.BattleActive = 1;
        param_->battle.setupRequest = 1;
    }
    // Ticks until the battle ends or the limit; the phases passed through,
    // each once per run of equal values.
    std::vector<int> Run(int limit = 2000, int stopAt = -1) {
        std::vector<int> trace;
        for (int t = 0; t < limit && (t == 0 || param_->battle.BattleActive); ++t) {
            phase_.Command(0);
            AfterTick();
            // The log types whole lines at the fastest speed.
            battle_->script.TypeLog();
            const int p = record_.listId;
            if (trace.empty() || trace.back() != p) trace.push_back(p);
            if (p == stopAt) break;
        }
        return trace;
    }
    virtual void AfterTick() {}
    // A chest trap that takes every party member's HP to 0.
    void FellingTrap(int id) {
        UnitTrapRow& row = *data_->UnitTrap.Edit(id);
        row.valid = 1;
        row.id = id;
        row.damage = 3;    // HP 0
        row.targets = 3;   // the whole party
    }
    static bool VictoryShape(const std::vector<int>& trace) {
        // 23, (24, 23)*, 26, 27, 28 ...
        if (trace.size() < 4 || trace[0] != 23) return false;
        std::size_t i = 1;
        while (i + 1 < trace.size() && trace[i] == 24 && trace[i + 1] == 23) i += 2;
        return i + 2 < trace.size() + 0 && trace[i] == 26 && trace[i + 1] == 27 && trace[i + 2] == 28;
    }

    InterfaceBattlePhase phase_;
};

TEST_F(BattlePhaseTest, AnAutomaticBattleRunsToVictoryAndTheChestIsLeft) {
    Fighter(0);
    Request(0, 1, 1, 2);
    param_->battle.groupShare[0] = 0;   // counts as 1
    Start(2);
    std::vector<int> trace = Run(3000, 28);
    ASSERT_TRUE(VictoryShape(trace)) << ::testing::PrintToString(trace);
    EXPECT_EQ(param_->battle.outcome, kBattleVictory);
    EXPECT_EQ(file_->player.kills[1], 2);
    EXPECT_GT(CharaInt(file_->player.roster[0], CharaField::PendingExperience), 0);
    EXPECT_EQ(PlayerInt(file_->player, PlayerCounter::BattlesWon), 1);
    EXPECT_EQ(param_->records[19].openRequest, 1);   // the level-up dialog

    // Leave the chest: the battle closes without the drops.
    battle_->buttons5[3].focused = 1;
    phase_.Command(3);
    battle_->buttons5[3].focused = 0;
    EXPECT_EQ(record_.listId, BattlePhase::Closing);
    const std::vector<int> rest = Run();
    EXPECT_EQ(param_->battle.BattleActive, 0);
    EXPECT_EQ(rest.back(), BattlePhase::Closing);
    EXPECT_EQ(PlayerInt(file_->player, 192), 60);   // the encounter grace
}

TEST_F(BattlePhaseTest, AnEscapeAtFullChanceEndsInPhaseThirtyAndAsksForANewSymbol) {
    Fighter(0, 30);   // far above the enemy: the chance is 70 + 50, capped at 100
    Request(0, 1, 1, 1);
    Start(0);
    Run(5);
    ASSERT_EQ(record_.listId, BattlePhase::TurnRunning);
    EXPECT_EQ(phase_.CalcEscapeChance(), 100);
    Draws({99});   // any roll escapes at 100
    battle_->buttons2[1].focused = 1;
    phase_.Command(3);
    battle_->buttons2[1].focused = 0;
    EXPECT_EQ(param_->battle.escaped, 1);
    const std::vector<int> trace = Run();
    EXPECT_EQ(trace.back(), BattlePhase::Escaped);
    EXPECT_EQ(param_->battle.BattleActive, 0);
    EXPECT_EQ(param_->floor.enemySpawnRequest, 1);
}

TEST_F(BattlePhaseTest, EscapeChanceByLevelGapFoeAndEpisode) {
    const struct {
        int partyLevel, enemyLevel;
        bool foe, episode;
        int chance;
    } cases[] = {
        {10, 10, false, false, 70}, {10, 16, false, false, 35}, {10, 4, false, false, 100},
        {10, 10, true, false, 100}, {10, 16, true, false, 63},  {10, 10, false, true, 0},
    };
    for (const auto& c : cases) {
        Fighter(0, c.partyLevel);
        Request(0, 1, c.enemyLevel, 1);
        param_->battle.foeBattle = c.foe;
        param_->battle.episodeBattle = c.episode;
        Start(0);
        Run(3);
        EXPECT_EQ(phase_.CalcEscapeChance(), c.chance) << c.partyLevel << " vs " << c.enemyLevel;
    }
}

TEST_F(BattlePhaseTest, ABattleWithNobodyOnEitherSideEndsAsADefeat) {
    PlayerChara& m = Fighter(0);
    StatusValue(m, kStatusHp, StatusField::Current) = 0;
    Start(2);
    const std::vector<int> trace = Run(500);
    EXPECT_EQ(param_->battle.BattleActive, 0);
    EXPECT_EQ(param_->battle.outcome, kBattleDefeat);
    // Setup's phase 23 finds the end at once.
    EXPECT_EQ(trace, (std::vector<int>{26, 69, 70, 29}));
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kLeave], 1);
    EXPECT_EQ(param_->records[57].openRequest, 1);   // the game-over cover
}

TEST_F(BattlePhaseTest, TheWheelStepsSpeedAndModeWithinTheirRange) {
    Fighter(0);
    Request(0, 1, 1, 1);
    Start(0);
    Run(2);
    std::int32_t& speed = file_->systemSave.options[SystemSave::kOptionBattleSpeed];
    battle_->buttons4[0].focused = 1;
    speed = 1;
    phase_.Command(25);
    EXPECT_EQ(speed, 2);
    phase_.Command(25);
    EXPECT_EQ(speed, 2);
    speed = 0;
    phase_.Command(26);
    EXPECT_EQ(speed, 0);
}

TEST_F(BattlePhaseTest, AnEpisodeChestHasNoTrapButStillNineCandidatesAndFewTrapsFillWithNoTrap) {
    Fighter(0);
    Request(0, 1, 10, 1);
    for (int t : {1, 2, 3}) {
        UnitTrapRow& row = *data_->UnitTrap.Edit(t);
        row.valid = 1;
        row.id = t;
        row.disarmDifficulty = 1;
    }
    param_->battle.episodeBattle = 1;
    Start(0);
    Run(2);
    phase_.chest.PrepareRewards();
    EXPECT_EQ(phase_.chest.chestTrap, 0);
    EXPECT_EQ(phase_.chest.chestLevel, 10);
    int noTrap = 0;
    for (const TrapCandidate& c : phase_.chest.candidates) {
        EXPECT_GE(c.trap, 0);
        if (c.trap == 0) ++noTrap;
    }
    // Trap 0 and three traps for nine slots: the rest say "no trap".
    EXPECT_GE(noTrap, 5);
}

TEST_F(BattlePhaseTest, NamingTheWrongTrapSetsItOff) {
    PlayerChara& m = Fighter(0);
    Request(0, 1, 10, 1);
    FellingTrap(3);
    Start(0);
    Run(2);
    phase_.chest.chestTrap = 3;
    phase_.chest.candidates[4].trap = 0;
    phase_.chest.DisarmTrap(4);
    EXPECT_EQ(phase_.chest.wrongGuess, 1);
    EXPECT_EQ(StatusValue(m, kStatusHp, StatusField::Current), 0);
    EXPECT_EQ(phase_.chest.partyWiped, 1);
}

TEST_F(BattlePhaseTest, TheFormationWaitsWhileQueuedEntriesNameTheParty) {
    Fighter(0);
    Request(0, 1, 1, 1);
    Start(0);
    Run(2);
    EXPECT_EQ(param_->battle.partyBusy, 0);
    // Hit points still to land on the party's unit: the dialog must not swap now.
    battle_->script.PushEntry(BattleScriptEntry::SetHp, 5, battle_->Unit(0), 0);
    phase_.Command(8);
    EXPECT_EQ(param_->battle.partyBusy, 1);
    battle_->script.queue.clear();
    battle_->script.PushEntry(BattleScriptEntry::SetHp, 5, battle_->Unit(8), 0);   // an enemy's: no matter
    phase_.Command(8);
    EXPECT_EQ(param_->battle.partyBusy, 0);
    ActionEntry action;
    action.actor = battle_->Unit(0);
    battle_->actionQueue.push_back(action);
    phase_.Command(8);
    EXPECT_EQ(param_->battle.partyBusy, 1);
}

// The last enemy fell with a party member's action still queued: the action
// never runs, and the formation is free again on the result screen.
TEST_F(BattlePhaseTest, ActionsLeftQueuedAtTheEndDoNotLockTheFormation) {
    Fighter(0);
    Fighter(1);
    Request(0, 1, 1, 1);
    Start(0);
    Run(2);
    ASSERT_EQ(record_.listId, BattlePhase::TurnRunning);
    BattleUnit& rat = *battle_->Unit(8);
    rat.hp = 0;
    rat.down = 1;
    ActionEntry left;
    left.actor = battle_->Unit(1);
    battle_->actionQueue.push_back(left);
    param_->battle.turnReady = 1;
    const std::vector<int> trace = Run(2000, BattlePhase::Results);
    ASSERT_EQ(record_.listId, BattlePhase::Results) << ::testing::PrintToString(trace);
    EXPECT_TRUE(battle_->actionQueue.empty());
    EXPECT_EQ(param_->battle.partyBusy, 0);
}

TEST_F(BattlePhaseTest, AReserveStepsInBeforeTheAutomaticChoiceAndActsThisTurn) {
    StatusValue(Fighter(0), kStatusHp, StatusField::Current) = 0;   // down from the start
    Fighter(1);
    CharaInt(Fighter(8), CharaField::Link) = 0;   // the reserve tied to slot 0
    Request(0, 1, 1, 1);
    Start(0);
    Run(2);
    ASSERT_FALSE(battle_->Unit(0)->Living());
    file_->systemSave.options[SystemSave::kOptionBattleAuto] = 2;
    battle_->actionQueue.clear();
    phase_.StartTurn();
    EXPECT_TRUE(battle_->Unit(0)->Living());
    EXPECT_EQ(StatusValue(file_->player.roster[0], kStatusHp, StatusField::Current), 1000);
    bool queued = false;
    for (const ActionEntry& a : battle_->actionQueue) queued = queued || a.actor == battle_->Unit(0);
    EXPECT_TRUE(queued) << "the reserve's action was chosen before it stepped in";
}

// A trap that fells the party turns the won battle into a defeat; the
// result cover that follows sells every carried material as it opens, so
// the defeat's share is gone before it is asked for, and only once.
TEST_F(BattlePhaseTest, AWipeAtTheChestLosesTheDefeatsShareBeforeTheResultCover) {
    Fighter(0);
    Request(0, 1, 10, 1);
    FellingTrap(7);
    Start(0);
    Run(2);
    MaterialRecord& moss = file_->player.materials[4];
    moss.tripCount = 10;
    phase_.chest.chestTrap = 7;
    record_.listId = BattlePhase::Results;
    record_.menuDepth = 0;
    phase_.chest.PressChestButton(0);   // open: the trap goes off
    ASSERT_EQ(phase_.chest.partyWiped, 1);
    phase_.chest.Confirm();   // what the trap did
    ASSERT_EQ(record_.menuDepth, 2);
    phase_.chest.Confirm();   // the party has fallen
    EXPECT_EQ(param_->battle.outcome, kBattleDefeat);
    EXPECT_EQ(param_->records[26].openRequest, 1);
    EXPECT_EQ(moss.tripCount, 7) << "trunc(10 x 30 %) lost before the cover";
    phase_.end.FinishBattle();
    EXPECT_EQ(moss.tripCount, 7) << "the closing took a second share";
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kLeave], 1);
}

TEST_F(BattlePhaseTest, TheLevelGapCountsOnlyTheGroupsThatStand) {
    Fighter(0, 10);
    Request(0, 1, 10, 1);
    Start(0);
    Run(2);
    EXPECT_EQ(phase_.LevelGap(), 0);
    // A group left over from an earlier build, absent now, does not count.
    battle_->Unit(16)->present = 0;
    battle_->Unit(16)->level = 90;
    EXPECT_EQ(phase_.LevelGap(), 0);
    battle_->Unit(16)->present = 1;
    EXPECT_EQ(phase_.LevelGap(), 1);
}

TEST_F(BattlePhaseTest, ADefeatReopensTheEpisodesEventOnlyInsideTheEventTable) {
    Fighter(0);
    Request(0, 1, 1, 1);
    Start(0);
    Run(2);
    ScenarioEpisodeInfoRow& episode = *data_->ScenarioEpisodeInfo.Edit(3);
    episode.valid = 1;
    param_->battle.episode = 3;
    for (int event : {-1, 3000, 1 << 30}) {
        episode.event = event;
        phase_.end.PushDefeatLines();   // no write outside the seen bytes
    }
    episode.event = 2999;
    file_->player.eventSeen[2999] = 1;
    phase_.end.PushDefeatLines();
    EXPECT_EQ(file_->player.eventSeen[2999], 0);
}


TEST_F(BattlePhaseTest, ClassFamiliesOutsideTheRecordEarnNothingAndWriteNothing) {
    // The member's main class serves family 3; the sub class names the family of each case.
    const struct {
        int family;
        bool earns;
    } cases[] = {{9, true}, {0, true}, {10, false}, {-1, false}, {11, false}, {1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        Class(1, 3);
        Class(2, c.family);
        PlayerChara& m = Fighter(0, 5);
        CharaInt(m, CharaField::MainClass) = 1;
        CharaInt(m, CharaField::SubClass) = 2;
        for (int f = 0; f < kFamilyCount; ++f) FamilyPendingExperience(m, f) = 0;
        CharaInt(m, CharaField::PendingExperience) = 0;
        Request(0, 1, 10, 1);
        Start(0);
        Run(2);
        std::vector<std::uint8_t> before(sizeof file_->player.roster);
        std::memcpy(before.data(), file_->player.roster, before.size());
        phase_.end.GrantExperience(0);

        EXPECT_GT(CharaInt(m, CharaField::PendingExperience), 0);
        EXPECT_GT(FamilyPendingExperience(m, 3), 0);
        if (c.earns) {
            EXPECT_GT(FamilyPendingExperience(m, c.family), 0);
        }
        // Nothing else of the roster changed: no write landed beside the families.
        CharaInt(m, CharaField::PendingExperience) = 0;
        for (int f = 0; f < kFamilyCount; ++f) FamilyPendingExperience(m, f) = 0;
        EXPECT_EQ(std::memcmp(before.data(), file_->player.roster, before.size()), 0);
    }
}

TEST_F(BattlePhaseTest, AGroupShareOfZeroCountsAsOne) {
    // The experience of one member against one group, by the group's share.
    auto experience = [&](int share) {
        PlayerChara& m = Fighter(0, 5);
        CharaInt(m, CharaField::PendingExperience) = 0;
        Request(0, 1, 10, 1);
        Start(0);
        Run(2);
        param_->battle.groupShare[0] = share;
        phase_.end.GrantExperience(0);
        return CharaInt(m, CharaField::PendingExperience);
    };
    const int one = experience(1);
    EXPECT_GT(one, 1);
    EXPECT_LT(one, 10000);
    EXPECT_EQ(experience(0), one);
    EXPECT_EQ(experience(-3), one);
    EXPECT_LT(experience(2), one);
}

// The same battles with an event manager and the screen gadgets bound: the
// events offered during a battle and the voices it plays.
class BattleEventTest : public BattlePhaseTest {
protected:
    static constexpr int kStoryEvent = 1201, kBattleEvent = 1202;

    void SetUp() override {
        BattlePhaseTest::SetUp();
        events_.data = data_.get();
        events_.file = file_.get();
        events_.fileLoaded.fill(1);   // the scripts are the lines given below, never files
        gadgets_.voiceCommon.event = &events_;
        gadgets_.voiceCommon.data = data_.get();
        GameContext c = battle_->context;
        c.event = &events_;
        c.sceneGadget = &gadgets_;
        battle_->SetContext(c);
        battle_->Reset();
        phase_.SetContext(c);
        phase_.Reset();
        phase_.Bind(battle_.get());
    }
    // One line for the event, as if read from its script.
    void Script(int id) {
        ManagerEventDetail line;
        line.eventId = id;
        line.lineNumber = 1;
        line.command = u"MSG";
        line.language = &language_;
        events_.eventLines[static_cast<std::size_t>(id)] = {line};
        file_->systemSave.eventSeen[id] = 1;   // read in an earlier game: no system save is written
    }
    // The talk plays out at once: what an event queued is counted, then gone.
    void AfterTick() override {
        for (const ManagerEventDetail& line : events_.EventCommandQueue)
            if (line.command == u"MSG") ++started_[line.eventId];
        events_.EventCommandQueue.clear();
        events_.EventMessageList.clear();
        events_.pendingSelecterIds.clear();
    }
    // The common voices heard since the last call, cleared for the next.
    std::vector<int> Heard() {
        std::vector<int> heard;
        for (int v = 0; v < 200; ++v) {
            VoiceCommonRow* row = data_->VoiceCommon.Edit(v);
            if (row == nullptr || !row->heard) continue;
            heard.push_back(v);
            row->heard = 0;
        }
        return heard;
    }

    ManagerEvent events_;
    SceneGadgetSet gadgets_;
    std::map<int, int> started_;
};

TEST_F(BattleEventTest, AnEpisodesForcedEventsStartOncePerBattleAndTheBattleGoesOn) {
    ScenarioEpisodeInfoRow& episode = *data_->ScenarioEpisodeInfo.Edit(3);
    episode.valid = 1;
    episode.id = 3;
    episode.event = kStoryEvent;
    ScenarioEpisodeInfoBattleRow& episodeBattle = *data_->ScenarioEpisodeInfoBattle.Edit(3);
    episodeBattle.valid = 1;
    episodeBattle.id = 3;
    episodeBattle.startEvent = kBattleEvent;
    Script(kBattleEvent);
    const struct {
        bool toldInBattle, storyScripted;
        int storyStarts;
    } cases[] = {
        {true, true, 1},     // the story, then the battle's event
        {false, true, 0},    // the story was told before the battle
        {true, false, 0},    // a story without lines: the battle's event alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "told in battle " << c.toldInBattle << ", scripted " << c.storyScripted);
        episode.eventInBattle = c.toldInBattle;
        events_.eventLines[kStoryEvent].clear();
        if (c.storyScripted) Script(kStoryEvent);
        // Two battles of the episode, each offering its events once.
        for (int battle = 1; battle <= 2; ++battle) {
            Fighter(0);
            Request(0, 1, 1, 2);
            param_->battle.episode = 3;
            Start(2);
            const std::vector<int> trace = Run(3000, BattlePhase::Results);
            EXPECT_TRUE(VictoryShape(trace)) << ::testing::PrintToString(trace);
            EXPECT_EQ(started_[kBattleEvent], battle);
            EXPECT_EQ(started_[kStoryEvent], battle * c.storyStarts);
        }
        started_.clear();
    }
}

TEST_F(BattleEventTest, TheSecondTurnsVoiceReadsOnlyEnemiesThatStand) {
    // Rats and bats share their library groups; the chief's group 0 speaks alone.
    Enemy(1, u"Rat").libraryGroup = 1;
    Enemy(2, u"Chief").libraryGroup = 0;
    Enemy(3, u"Bat").libraryGroup = 2;
    // The first voice of each enemy row; 104 belongs to row 0, what an empty unit reads.
    for (const auto& [voice, enemy] : {std::pair{101, 1}, {102, 2}, {103, 3}, {104, 0}}) {
        VoiceCommonRow& row = *data_->VoiceCommon.Edit(voice);
        row.valid = 1;
        row.id = voice;
        row.enemy = enemy;
    }
    const struct {
        int groups[3];
        int leftOver;   // the row an absent second group still holds from an earlier battle
        std::vector<int> candidates;
    } cases[] = {
        {{1, 2, 3}, 0, {102}},        // the second group's lead has library group 0: its voice only
        {{1, 0, 3}, 2, {101, 103}},   // an absent second group is not read, whatever it held
        {{1, 0, 0}, 0, {101}},
        {{1, 3, 0}, 0, {101, 103}},   // every group lead that stands
    };
    for (const auto& c : cases) {
        for (std::size_t pick = 0; pick < c.candidates.size(); ++pick) {
            SCOPED_TRACE(::testing::Message() << "groups " << c.groups[0] << "," << c.groups[1] << "," << c.groups[2]
                                               << " pick " << pick);
            Fighter(0);
            for (int g = 0; g < 3; ++g) Request(g, c.groups[g], 1, c.groups[g] != 0 ? 1 : 0);
            Start(0);
            Run(2);
            if (c.groups[1] == 0) {
                ASSERT_FALSE(battle_->Unit(16)->present);
                battle_->Unit(16)->enemyRow = c.leftOver;
            }
            (void)Heard();
            PlayerInt(file_->player, PlayerCounter::BattleTurn) = 2;
            param_->battle.turnVoiceDone = 0;
            ScriptedRandom::Bounds().clear();
            Draws({static_cast<int>(pick)});
            phase_.StartTurn();
            ASSERT_FALSE(ScriptedRandom::Bounds().empty());
            EXPECT_EQ(ScriptedRandom::Bounds().front(), static_cast<int>(c.candidates.size()));
            EXPECT_EQ(Heard(), std::vector<int>{c.candidates[pick]});
            EXPECT_EQ(param_->battle.turnVoiceDone, 1);
            // Only the second turn speaks.
            phase_.StartTurn();
            EXPECT_EQ(Heard(), std::vector<int>{});
        }
    }
}

}  // namespace

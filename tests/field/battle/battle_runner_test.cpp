// The action runner, targets, the knock-out check and the status tick.
#include <tuple>

#include "battle_fixture.h"
#include "kit/kit.h"

namespace {

// The phase record starts at TurnRunning, so any phase change the runner makes, such as moving to
// Escaped, can be checked.
class BattleRunner : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        record_.listId = BattlePhase::TurnRunning;
    }
    // Runs the queued actions, playing the presentation between calls.
    std::vector<std::u16string> RunTurn() {
        std::vector<std::u16string> lines;
        // The presentation of each call is played even when that call reports idle, because the
        // break comes after PlayQueue. The guard of 1000 caps a runner that never turns idle.
        for (int guard = 0; guard < 1000; ++guard) {
            const bool busy = battle_->RunNextAction();
            for (std::u16string& l : PlayQueue(*battle_)) lines.push_back(std::move(l));
            if (!busy) break;
        }
        return lines;
    }
    // Party unit k is target index k and enemy unit i is index i + 8. So E(0) is 8, E(1) is 9, and
    // E(8), the first of the next group, is 16.
    BattleUnit& P(int k) { return battle_->partyUnits[k]; }
    BattleUnit& E(int i) { return battle_->enemyUnits[i]; }
};

// The counts are how often each party index appears in the enemy's target list. Party members with
// range types 1 to 4 are weighted 5, 3, 2 and 1 by a range-1 enemy, 2, 1, 1 and 0 by a range-2
// enemy, and evenly by a range-3 enemy.
TEST_F(BattleRunner, EnemiesAimByRangeTypeAndLures) {
    BattleUnit& e = Stand(E(0), kSideEnemy);
    const int ranges[] = {1, 2, 3, 4};
    for (int k = 0; k < 4; ++k) Stand(P(k), kSideParty).rangeType = ranges[k];
    auto counts = [&] {
        std::vector<int> n(4, 0);
        for (int i : battle_->BuildTargets(e)) ++n[static_cast<std::size_t>(i)];
        return n;
    };
    e.rangeType = 1;
    EXPECT_EQ(counts(), (std::vector<int>{5, 3, 2, 1}));
    e.rangeType = 2;
    EXPECT_EQ(counts(), (std::vector<int>{2, 1, 1, 0})) << "weight 1 div 2 never aims";
    e.rangeType = 3;
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1}));
    e.rangeType = 1;
    // Status 20 on member 1 raises its weight from 3 to 7. Status 37 on member 2 raises it from 2
    // to 4, and passive 54 at 100 on member 3 raises it from 1 to 2. A downed member is never
    // listed.
    P(1).statusTurns[20] = 1;
    P(2).statusTurns[37] = 1;
    P(3).passives[54] = 100;
    EXPECT_EQ(counts(), (std::vector<int>{5, 7, 4, 2}));
    P(0).down = 1;
    EXPECT_EQ(counts()[0], 0);
}

// Without passive 1, each standing enemy of the selected group appears once, and E(8) in the other
// group is absent. With passive 1 at 100, E(0), wounded to 30 of 100, appears five times against
// once for the full E(1). Selecting group 1 leaves only index 16.
TEST_F(BattleRunner, PreferWoundedWeighsMissingHitPoints) {
    BattleUnit& a = Stand(P(0), kSideParty);
    Stand(E(0), kSideEnemy, 100).hp = 30;
    Stand(E(1), kSideEnemy, 100);
    Stand(E(8), kSideEnemy, 100);  // another group
    auto targets = battle_->BuildTargets(a);
    EXPECT_EQ(targets, (std::vector<int>{8, 9})) << "level 0: once each";
    a.passives[1] = 100;
    targets = battle_->BuildTargets(a);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), 8), 5);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), 9), 1);
    battle_->selectedGroup = 1;
    EXPECT_EQ(battle_->BuildTargets(a), (std::vector<int>{16}));
}

// With a skip chance of 30, a draw of 29 ends the action and empties the queue. A draw of 30 lets
// it go on to its next step, so the entry stays queued.
TEST_F(BattleRunner, TheStatusGateRollsAtEachStep) {
    Status(40).skipTurnChance = 30;
    BattleUnit& a = Stand(P(0), kSideParty);
    Stand(E(0), kSideEnemy);
    a.statusTurns[40] = 2;
    struct {
        int draw;
        std::size_t queued;
    } cases[] = {{29, 0}, {30, 1}};
    for (const auto& c : cases) {
        battle_->actionQueue.clear();
        battle_->QueueAction(a);
        ScriptedRandom::Script().clear();
        Draws({c.draw});
        battle_->RunNextAction();
        EXPECT_EQ(battle_->actionQueue.size(), c.queued) << c.draw;
        battle_->script.queue.clear();
    }
}

// Status 40 gives the actor a 50 skip chance at each step. Even so, once the target is at 0 hp it
// must be marked down and the queue must end empty.
TEST_F(BattleRunner, AKnockedOutTargetIsMarkedDownEvenWhenTheActorLosesItsLastStep) {
    Status(40).skipTurnChance = 50;
    BattleUnit& a = Stand(P(0), kSideParty);
    a.attack = 500;
    a.evasion = 0;
    a.statusTurns[40] = 5;
    BattleUnit& e = Stand(E(0), kSideEnemy, 10);
    e.evasion = 0;
    Stand(E(1), kSideEnemy, 10);
    battle_->QueueAction(a);
    // Gate before the announcement and before the hit; then the roll takes all.
    Draws({99, 99, 0, 99, 99, 99, 0, 0, 0, 500});
    RunTurn();
    EXPECT_EQ(e.hp, 0);
    EXPECT_EQ(e.down, 1);
    EXPECT_TRUE(battle_->actionQueue.empty());
}

// A unit under status 26 has its entry removed with no presentation at all, and the runner reports
// idle.
TEST_F(BattleRunner, CannotActRemovesTheEntrySilently) {
    BattleUnit& a = Stand(P(0), kSideParty);
    Stand(E(0), kSideEnemy);
    a.statusTurns[26] = 1;
    battle_->QueueAction(a);
    EXPECT_FALSE(battle_->RunNextAction());
    EXPECT_TRUE(battle_->actionQueue.empty());
    EXPECT_TRUE(battle_->script.queue.empty());
}

// A pending hit pause defers the check. The first call takes it from 6 to 3 and reports waiting.
// The next, with hp at 0, clears the pause, marks the unit down and queues sound 4.
TEST_F(BattleRunner, HitPauseHoldsTheKnockOutCheck) {
    BattleUnit& a = Stand(P(0), kSideParty);
    BattleUnit& e = Stand(E(0), kSideEnemy);
    e.hitPause = 6;
    EXPECT_TRUE(battle_->CheckDown(e, a));
    EXPECT_EQ(e.hitPause, 3);
    e.hp = 0;
    EXPECT_FALSE(battle_->CheckDown(e, a));
    EXPECT_EQ(e.hitPause, 0);
    EXPECT_EQ(e.down, 1);
    EXPECT_EQ(EntriesOf(battle_->script, BattleScriptEntry::Sound).at(0).value, 4);
}

// E(0) and E(17) sit in groups 0 and 2. With group 0 down, the selection skips the empty group 1
// and moves to 2.
TEST_F(BattleRunner, TheTargetGroupMovesOnWhenItsGroupFalls) {
    Stand(E(0), kSideEnemy).down = 1;
    Stand(E(17), kSideEnemy);
    battle_->selectedGroup = 0;
    battle_->PickTargetGroup();
    EXPECT_EQ(battle_->selectedGroup, 2);
    E(17).down = 1;
    battle_->PickTargetGroup();
    EXPECT_EQ(battle_->selectedGroup, 2) << "with nobody left it stays";
}

// Poison at 1 hp takes nothing, but its turns still count down from 3 to 2. At 100 of 200 hp the
// same tick takes 10.
TEST_F(BattleRunner, PoisonStopsAtOneAndRegenerationHeals) {
    Status(63);
    Status(8);
    BattleUnit& p = Stand(P(0), kSideParty, 200);
    p.hp = 1;
    p.statusTurns[63] = 3;
    battle_->TickUnitStatus(p);
    EXPECT_EQ(p.hp, 1);
    EXPECT_EQ(p.statusTurns[63], 2);

    p.hp = 100;
    battle_->TickUnitStatus(p);
    EXPECT_EQ(p.hp, 90);

    BattleUnit& e = Stand(E(0), kSideEnemy, 100);
    e.hp = 10;
    e.statusTurns[8] = 4;
    Draws({7});  // trunc(7 + 100 x 0.1) = 17
    battle_->TickUnitStatus(e);
    EXPECT_EQ(e.hp, 27);
    // Entry kind 33 carries the healed amount shown as a number.
    EXPECT_EQ(EntriesOf(battle_->script, 33).at(0).value, 17);

    e.hp = 0;
    battle_->script.queue.clear();
    battle_->TickUnitStatus(e);
    EXPECT_EQ(e.hp, 0) << "a fallen unit is not healed back";
}

// A status on its last turn stays until a draw at or below its recovery chance of 30 clears it. A
// draw of 31 fails and a draw of 30 succeeds.
TEST_F(BattleRunner, TheLastTurnOfAStatusEndsOnlyByARecoveryRoll) {
    Status(40).recoveryChance = 30;
    BattleUnit& p = Stand(P(0), kSideParty);
    p.statusTurns[40] = 1;
    Draws({31});
    battle_->TickUnitStatus(p);
    EXPECT_EQ(p.statusTurns[40], 1);
    Draws({30});
    battle_->TickUnitStatus(p);
    EXPECT_EQ(p.statusTurns[40], 0);
}

// The skill is a self-heal of 20. The actor goes from 50 to 70, follows with a basic attack, and
// its chosen skill is cleared.
TEST_F(BattleRunner, SelfSupportIsFollowedByABasicAttack) {
    UnitSkillRow& heal = Skill(50, 0);
    heal.category = 3;
    heal.action = 3;
    UnitSkillActionRow& action = *data_->UnitSkillAction.Edit(3);
    action.valid = 1;
    action.healAmount = 20;
    BattleUnit& a = Stand(P(0), kSideParty, 100);
    a.hp = 50;
    a.evasion = 0;
    a.skill = 50;
    BattleUnit& e = Stand(E(0), kSideEnemy, 100);
    e.evasion = 0;
    battle_->QueueAction(a);
    RunTurn();
    EXPECT_EQ(a.hp, 70);
    EXPECT_LT(e.hp, 100) << "the basic attack followed";
    EXPECT_EQ(a.skill, 0);
}

// Once the escape flag is set, the runner stops at once. It moves the phase to Escaped and drops
// the queued action.
TEST_F(BattleRunner, AnEscapeEndsTheTurnInTheEscapePhase) {
    Stand(P(0), kSideParty);
    Stand(E(0), kSideEnemy);
    battle_->QueueAction(P(0));
    param_->battle.escaped = 1;
    EXPECT_FALSE(battle_->RunNextAction());
    EXPECT_EQ(record_.listId, BattlePhase::Escaped);
    EXPECT_TRUE(battle_->actionQueue.empty());
}

// No units on either side is a defeat. A standing party alone is a victory, and a standing enemy
// on both sides keeps the battle running.
TEST_F(BattleRunner, BothSidesEmptyIsADefeat) {
    EXPECT_EQ(battle_->CheckBattleEnd(), kBattleDefeat);
    Stand(P(0), kSideParty);
    EXPECT_EQ(battle_->CheckBattleEnd(), kBattleVictory);
    Stand(E(3), kSideEnemy);
    EXPECT_EQ(battle_->CheckBattleEnd(), kBattleRunning);
}

// A whole battle from the encounter request, turn by turn.
class ScriptedBattle : public BattleRunner {
protected:
    // Group 0 is two level-enemyLevel copies of enemy row 5. Setup builds every unit from this
    // request and the named roster slot 0.
    void Start(int enemyLevel) {
        Enemy(5, u"Rat").hpRate = 100;
        Request(0, 5, enemyLevel, 2);
        PlayerChara& m = InUse(0);
        std::u16string name = u"Ada";
        std::copy(name.begin(), name.end(), m.name);
        battle_->Setup();
    }
    // Turns until the end check finds an outcome; the lines of every turn.
    int Fight(std::vector<std::u16string>& lines, int maxTurns = 200) {
        // The end is checked before each turn. Cooldowns and statuses tick first and their
        // presentation is played and discarded. The automatic choice then queues the turn's
        // actions, and the leftover pause is cleared so those actions run at once.
        for (int turn = 0; turn < maxTurns; ++turn) {
            if (battle_->CheckBattleEnd() != kBattleRunning) return battle_->CheckBattleEnd();
            battle_->TickSkillCooldowns();
            battle_->TickStatuses();
            PlayQueue(*battle_);
            battle_->AutoChoose();
            battle_->script.scriptPause = 0;
            for (std::u16string& l : RunTurn()) lines.push_back(std::move(l));
        }
        return battle_->CheckBattleEnd();
    }
};

TEST_F(ScriptedBattle, TheSameSeedFightsTheSameBattle) {
    // With no scripted source, reseeding the kit generator with 77 before each fight must
    // reproduce the outcome, every line and every unit's final hp.
    BattleRandom::SetSource(nullptr);
    auto fight = [&] {
        KitSeedRandom(77);
        StatusValue(M(0), kStatusHp, StatusField::Current) = 100000;  // full again after the refresh
        Start(3);
        std::vector<std::u16string> lines;
        std::vector<double> trace;
        const int outcome = Fight(lines);
        for (const BattleUnit& u : battle_->enemyUnits) trace.push_back(u.hp);
        for (const BattleUnit& u : battle_->partyUnits) trace.push_back(u.hp);
        return std::make_tuple(outcome, lines, trace);
    };
    const auto first = fight();
    const auto second = fight();
    EXPECT_NE(std::get<0>(first), kBattleRunning);
    EXPECT_EQ(first, second);
}

TEST_F(ScriptedBattle, AStrongMemberWinsAndAFallenOneLoses) {
    Start(1);
    PlayerChara& m = M(0);
    StatusValue(m, kStatusHp, StatusField::Final) = 500;
    StatusValue(m, kStatusHp, StatusField::Current) = 500;
    StatusValue(m, 1, StatusField::Final) = 400;
    StatusValue(m, 3, StatusField::Final) = 300;
    // Setup built P(0) from the old stats, so the unit is rebuilt from the raised ones before the
    // fight.
    battle_->BuildPartyBattleUnit(m, P(0), true);
    std::vector<std::u16string> lines;
    Draws({});
    EXPECT_EQ(Fight(lines), kBattleVictory);
    EXPECT_EQ(E(0).down, 1);
    EXPECT_EQ(E(1).down, 1);

    // A fresh battle with the party's only unit down must end in defeat.
    Start(1);
    P(0).hp = 0;
    P(0).down = 1;
    EXPECT_EQ(Fight(lines), kBattleDefeat);
}

}  // namespace

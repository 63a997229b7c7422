// Hit, critical, special hit, element, defence and damage of one action.
#include "battle_fixture.h"

namespace {

// Each test starts from party actor A, with attack 100 and no critical rate, against enemy target
// T with 50 HP; both units are at agility 0.
class BattleFormulas : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        Stand(A, kSideParty);
        Stand(T, kSideEnemy, 50);
        A.attack = 100;
        A.crit = 0;
        T.agility = 0;
        A.agility = 0;
    }
    // Marks the row valid with its id, so the battle calculation that reads data_ accepts the
    // fields a test sets on it.
    UnitSkillRow& SkillRow(int id) {
        UnitSkillRow& row = *data_->UnitSkill.Edit(id);
        row.valid = 1;
        row.id = id;
        return row;
    }
    BattleUnit A, T;
};

// A non-zero status id gets 2 turns on the actor or the target. A non-zero accuracyClass goes on
// skill 7, which the actor then uses.
struct HitCase {
    const char* what;
    int accuracy, evasion;
    int actorStatus, targetStatus;
    int accuracyClass;
    int expected;
};

// Worked rows: accuracy 100 less evasion 5 gives 95. 200 is held to 99, and 0 less 50 is held to
// 0. The sure-hit class gives 99 even though 50 less 50 is 0. Status 21 on the target halves 95 to
// 47. Status 53 on the actor turns 80 into 52.8, truncated to 52.
TEST_F(BattleFormulas, HitRateIsClampedBelowOneHundred) {
    const HitCase cases[] = {
        {"plain", 100, 5, 0, 0, 0, 95},
        {"far above", 200, 0, 0, 0, 0, 99},
        {"far below", 0, 50, 0, 0, 0, 0},
        {"sure-hit class", 50, 50, 0, 0, 5, 99},
        {"blurred target halves", 100, 5, 0, 21, 0, 47},
        {"dazzled actor x 0.66", 80, 0, 53, 0, 0, 52},
        {"hard class", 80, 0, 0, 0, 2, 60},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        A.accuracy = c.accuracy;
        T.evasion = c.evasion;
        A.statusTurns.fill(0);
        T.statusTurns.fill(0);
        if (c.actorStatus) A.statusTurns[c.actorStatus] = 2;
        if (c.targetStatus) T.statusTurns[c.targetStatus] = 2;
        SkillRow(7).accuracyClass = c.accuracyClass;
        A.skill = c.accuracyClass ? 7 : 0;
        EXPECT_EQ(battle_->calc.CalcHitRate(A, T), c.expected);
    }
}

// Checking the target's statuses marks each status it finds, here 21, as seen in the status table.
TEST_F(BattleFormulas, HitRateMarksTheStatusesItFindsAsSeen) {
    Status(21);
    T.statusTurns[21] = 1;
    battle_->calc.CalcHitRate(A, T);
    EXPECT_EQ(data_->UnitStatusChange[21].seen, 1);
}

// Critical rate: base 10, plus 10 at 45 % HP, 80 with statuses 5, 19, 14 and 35, and a base of 500
// held to 99. Special rate: agility 30 against 10 gives 20, status 32 on the actor makes it 60,
// and a far quicker target gives 0, not a negative rate.
TEST_F(BattleFormulas, CriticalAndSpecialRates) {
    A.crit = 10;
    EXPECT_EQ(battle_->calc.CalcCriticalRate(A, T), 10);
    A.hp = 45;  // at 45 % of the maximum: +10
    EXPECT_EQ(battle_->calc.CalcCriticalRate(A, T), 20);
    for (int t : {5, 19, 14, 35}) A.statusTurns[static_cast<std::size_t>(t)] = 1;
    EXPECT_EQ(battle_->calc.CalcCriticalRate(A, T), 80);
    A.crit = 500;
    EXPECT_EQ(battle_->calc.CalcCriticalRate(A, T), 99);

    A.agility = 30;
    T.agility = 10;
    EXPECT_EQ(battle_->calc.CalcSpecialRate(A, T), 20);
    A.statusTurns[32] = 1;
    EXPECT_EQ(battle_->calc.CalcSpecialRate(A, T), 60);
    T.agility = 200;
    EXPECT_EQ(battle_->calc.CalcSpecialRate(A, T), 0);
}

struct ElementCase {
    const char* what;
    int weaponType;
    int skillClass;   // -1: basic attack
    int slot, resist;
    double expected;
};

// In the plain slots a weakness multiplies by 1.25 and a resistance divides by 1.5. The class-3
// slot 5 doubles both, giving 2.5 and 1/3. Slot 6 counts for every attack, while slot 4 counts
// only when a skill is used.
TEST_F(BattleFormulas, ElementRateBySlot) {
    const ElementCase cases[] = {
        {"weak to the weapon's type", 2, -1, 1, 1, 1.25},
        {"resists the weapon's type", 1, -1, 0, 2, 1 / 1.5},
        {"another weapon type does not apply", 3, -1, 0, 1, 1.0},
        {"physical skill slot", 0, 0, 3, 1, 1.25},
        {"class-3 skill slot weighs double", 0, 3, 5, 2, 1 / 3.0},
        {"class-3 weakness", 0, 3, 5, 1, 2.5},
        {"the last slot always applies", 0, -1, 6, 1, 1.25},
        {"a skill slot needs a skill", 0, -1, 4, 1, 1.0},
    };
    // The kind's attackType picks the slot a basic attack reads: type 2 reads slot 1 and type 1
    // reads slot 0, while type 3 does not read slot 0.
    UnitItemKbRow& kind = *data_->UnitItemKb.Edit(4);
    kind.valid = 1;
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.what);
        kind.attackType = c.weaponType;
        A.weaponKind = 4;
        SkillRow(8).attackClass = c.skillClass < 0 ? 0 : c.skillClass;
        A.skill = c.skillClass < 0 ? 0 : 8;
        T.resist.fill(0);
        T.resist[static_cast<std::size_t>(c.slot)] = c.resist;
        EXPECT_DOUBLE_EQ(battle_->calc.CalcElementRate(A, T), c.expected);
    }
    Stand(T, kSideParty);
    T.resist.fill(1);
    EXPECT_DOUBLE_EQ(battle_->calc.CalcElementRate(A, T), 1.0) << "party units have no resistances";
}

// Passive 5 at any level from 1 to 100 brings a defence of 40 down to 0. With the passive at 0,
// status 2 on the target raises the defence to 46.
TEST_F(BattleFormulas, AnyPierceLevelRemovesTheWholeDefence) {
    T.defence = 40;
    for (int p : {1, 50, 100}) {
        A.passives[5] = p;
        EXPECT_EQ(battle_->calc.CalcDefence(A, T), 0) << p;
    }
    A.passives[5] = 0;
    EXPECT_EQ(battle_->calc.CalcDefence(A, T), 40);
    T.statusTurns[2] = 1;
    EXPECT_EQ(battle_->calc.CalcDefence(A, T), 46);
}

struct DamageCase {
    const char* what;
    std::initializer_list<int> draws;
    int lastResist;
    int expectedKind;
    int expected;
};

// With A.crit at 50, a critical draw of 10 succeeds and a draw of 99 fails. Weak plus critical
// gives 125 x 3 = 375. A resisted hit gives 100 / 1.5 = 66.6, truncated to 66; it uses a single
// draw because no critical roll follows.
TEST_F(BattleFormulas, PartyDamageByHitKind) {
    A.crit = 50;
    const DamageCase cases[] = {
        // Draws: special, critical, the attack's rounding.
        {"normal", {99, 99, 0}, 0, kHitNormal, 100},
        {"critical doubles", {99, 10, 0}, 0, kHitCritical, 200},
        {"weak", {99, 99, 0}, 1, kHitWeak, 125},
        {"weak and critical: x 3 in all", {99, 10, 0}, 1, kHitCritical, 375},
        {"resisted: no critical roll", {0}, 2, kHitResisted, 66},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The script is cleared for each row, so draws a shorter row leaves unused cannot shift
        // the next row's rolls.
        ScriptedRandom::Script().clear();
        Draws(c.draws);
        T.resist[6] = c.lastResist;
        int kind = kHitNormal;
        EXPECT_EQ(battle_->calc.CalcDamage(A, T, kind), c.expected);
        EXPECT_EQ(kind, c.expectedKind);
    }
}

TEST_F(BattleFormulas, EnemyDamageOnThePartyKeepsOnePercentOfMaximumHp) {
    Stand(A, kSideEnemy);
    Stand(T, kSideParty, 1000);
    A.attack = 100;
    T.defence = 20;
    int kind = kHitNormal;
    Draws({99, 99, 0});
    // (100 - 20) / 10 = 8, raised to 1 % of 1,000.
    EXPECT_EQ(battle_->calc.CalcDamage(A, T, kind), 10);

    // A special hit of an enemy weakens its attack, then multiplies: (75 - 20) x 2.5 / 10.
    Stand(T, kSideParty, 100);
    T.defence = 20;
    // Agility 50 against 0 gives a special rate, and the first draw of 0 falls below it. So 75
    // less 20 is 55, x 2.5 is 137.5, / 10 is 13.75, truncated to 13.
    A.agility = 50;
    Draws({0, 0});
    kind = kHitNormal;
    EXPECT_EQ(battle_->calc.CalcDamage(A, T, kind), 13);
    EXPECT_EQ(kind, kHitSpecial);
}

// A fourth draw of 14 gives 15 x T's maximum HP of 50 = 750, while a draw of 15 gives 500.
TEST_F(BattleFormulas, InstantSkillsStrikeFifteenTimesTheMaximumOrFiveTimes) {
    SkillRow(9).attackClass = 2;
    A.skill = 9;
    T.statusTurns[37] = 1;  // damage-halving statuses do not apply
    int kind = kHitNormal;
    Draws({99, 99, 0, 14});
    EXPECT_EQ(battle_->calc.CalcDamage(A, T, kind), 15 * 50);
    Draws({99, 99, 0, 15});
    kind = kHitNormal;
    EXPECT_EQ(battle_->calc.CalcDamage(A, T, kind), 500);
}

// Results are queued in battle_->script rather than applied, so a miss shows as one kHitMiss entry
// and no SetHp entry.
TEST_F(BattleFormulas, ExecuteActionMissesOnlyBelowNinetyNine) {
    Stand(battle_->partyUnits[0], kSideParty);
    BattleUnit& a = battle_->partyUnits[0];
    BattleUnit& t = Stand(battle_->enemyUnits[0], kSideEnemy, 50);
    a.attack = 100;
    a.crit = 0;
    a.evasion = 0;
    t.evasion = 2;  // 100 - 2 = 98
    Draws({0, 99});  // nullify, hit
    battle_->ExecuteAction(a, t);
    EXPECT_EQ(EntriesOf(battle_->script, kHitMiss).size(), 1u);
    EXPECT_TRUE(EntriesOf(battle_->script, BattleScriptEntry::SetHp).empty());

    battle_->script.queue.clear();
    t.evasion = 1;  // 99: no hit roll at all
    Draws({0, /*special*/ 99, /*critical*/ 99, /*rounding*/ 0, /*roll*/ 0, 0, /*share*/ 40});
    battle_->ExecuteAction(a, t);
    // The share draw of 40 is both the kHitNormal value and the SetHp damage, leaving T at 50 - 40
    // = 10.
    const auto hp = EntriesOf(battle_->script, BattleScriptEntry::SetHp);
    ASSERT_EQ(hp.size(), 1u);
    EXPECT_EQ(hp[0].value, 50 - 40);
    EXPECT_EQ(hp[0].unit, &t);
    EXPECT_EQ(EntriesOf(battle_->script, kHitNormal).at(0).value, 40);
}

// The roll 100 - first draw + second draw: the first draw lowers the damage,
// the second raises it, whatever the compiler would order.
TEST_F(BattleFormulas, TheFinalRollTakesTheFirstDrawAndAddsTheSecond) {
    BattleUnit& a = Stand(battle_->partyUnits[0], kSideParty);
    BattleUnit& t = Stand(battle_->enemyUnits[0], kSideEnemy, 500);
    a.attack = 100;
    a.evasion = 0;
    t.evasion = 1;  // a hit rate of 99: no hit roll
    // Returns the bound of the last draw made, the share draw, whose range follows the rolled
    // damage. A first draw of 10 gives 0.9 x base, a second draw of 10 gives 1.1 x base, and 3
    // then 7 gives 1.04 x base.
    auto shareBound = [&](int first, int second) {
        battle_->script.queue.clear();
        ScriptedRandom::Bounds().clear();
        Draws({0, /*special*/ 99, /*critical*/ 99, /*rounding*/ 0, first, second});
        battle_->ExecuteAction(a, t);
        return ScriptedRandom::Bounds().back();
    };
    const int base = shareBound(0, 0);
    ASSERT_GT(base, 10);
    EXPECT_EQ(shareBound(10, 0), TruncSaturate(0.9 * base));
    EXPECT_EQ(shareBound(0, 10), TruncSaturate(1.1 * base));
    EXPECT_EQ(shareBound(3, 7), TruncSaturate(1.04 * base));
}

// Skill 10, with scope 1 and category 2, used on the lone enemy deals 1 and leaves 499. This holds
// even with attack 300 and a share draw of 77.
TEST_F(BattleFormulas, AGroupSkillOnALoneUnitDealsOne) {
    BattleUnit& a = Stand(battle_->partyUnits[0], kSideParty);
    BattleUnit& t = Stand(battle_->enemyUnits[0], kSideEnemy, 500);
    a.attack = 300;
    a.evasion = 0;
    t.evasion = 0;
    SkillRow(10).scope = 1;
    SkillRow(10).category = 2;
    a.skill = 10;
    Draws({0, 99, 99, 0, 0, 0, 77});
    battle_->ExecuteAction(a, t);
    const auto hp = EntriesOf(battle_->script, BattleScriptEntry::SetHp);
    ASSERT_EQ(hp.size(), 1u);
    EXPECT_EQ(hp[0].value, 499);
}

// The level-20 target loses one level and the level-12 actor gains one. The target's SetLevel is
// queued first, and action row 2 is marked used.
TEST_F(BattleFormulas, LevelDrainTakesAtLeastOneLevelAndGivesOne) {
    BattleUnit& a = Stand(battle_->enemyUnits[0], kSideEnemy);
    BattleUnit& t = Stand(battle_->partyUnits[0], kSideParty, 1000);
    a.attack = 100;
    a.level = 12;
    t.level = 20;
    SkillRow(11).action = 2;
    a.skill = 11;
    Draws({0, 0, 99, 99, 0});
    battle_->ExecuteAction(a, t);
    const auto levels = EntriesOf(battle_->script, BattleScriptEntry::SetLevel);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].unit, &t);
    EXPECT_EQ(levels[0].value, 19);
    EXPECT_EQ(levels[1].unit, &a);
    EXPECT_EQ(levels[1].value, 13);
    EXPECT_EQ(data_->UnitSkillAction[2].used, 1);
}

// A rebuild with false keeps the drained level 28 and derives attack from it: (28 + 4) x 0.5 x 10
// + 50 = 210.
TEST_F(BattleFormulas, DrainedEnemiesKeepTheirLevelWhenRebuilt) {
    Enemy(5);
    Request(0, 5, 30, 1);
    battle_->BuildEnemyUnits(true);
    BattleUnit& e = battle_->enemyUnits[0];
    EXPECT_EQ(e.level, 30);
    e.level = 28;
    battle_->BuildEnemyUnits(false);
    EXPECT_EQ(e.level, 28);
    EXPECT_EQ(e.attack, TruncSaturate((28 + 4) * 0.5 * 10 + 50));
}

// The name's %s and %d come out exactly as written, so the name is inserted as text and never read
// as a format.
TEST_F(BattleFormulas, NamesInLinesAreNeverFormats) {
    BattleUnit& a = Stand(battle_->partyUnits[0], kSideParty);
    BattleUnit& t = Stand(battle_->enemyUnits[0], kSideEnemy, 50);
    t.name = u"100%s%d";
    SystemMessageRow& row = *data_->SystemMessage.Edit(73);
    row.valid = 1;
    row.text.english = u"%s takes %d damage.";
    a.attack = 10;
    a.evasion = 0;
    t.evasion = 0;
    Draws({0, 99, 99, 0, 0, 0, 4});
    battle_->ExecuteAction(a, t);
    const auto lines = EntriesOf(battle_->script, BattleScriptEntry::Line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, u"100%s%d takes 4 damage.");
}

// Ids 0, -1, kUnitStatuses and 5000 set no status and queue nothing. Id 5 then takes its table
// duration of 3.
TEST_F(BattleFormulas, StatusIdsOutsideTheTableDoNothing) {
    BattleUnit& u = Stand(battle_->enemyUnits[0], kSideEnemy);
    Status(5).duration = 3;
    for (int id : {0, -1, kUnitStatuses, 5000}) battle_->ApplyStatusChange(&u, id, 100, true, true);
    for (int t = 0; t < kUnitStatuses; ++t) EXPECT_EQ(u.Status(t), 0) << t;
    EXPECT_TRUE(battle_->script.queue.empty());
    battle_->ApplyStatusChange(&u, 5, 100, false, true);
    EXPECT_EQ(u.Status(5), 3);
}

}  // namespace

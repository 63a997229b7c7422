// Command choice, turn order and the skill cooldowns.
#include "battle_fixture.h"

namespace {

// Fixture helpers that build skill rows and reach member cooldowns.
class BattleTurns : public BattleTest {
protected:
    // Builds skill row id through Skill with the given top level, then sets its category and base
    // cooldown. The defaults of 6 and 10 are the numbers the cases below assume.
    UnitSkillRow& Ready(int id, int category, int coolDown = 6, int maxLevel = 10) {
        UnitSkillRow& row = Skill(id, 0, maxLevel);
        row.category = category;
        row.coolDown = coolDown;
        return row;
    }
    // Returns a reference, so tests read and write the member's cooldown in place.
    static std::int32_t& Cooldown(PlayerChara& m, int skill) { return m.skills[skill].cooldown; }
};

struct CooldownCase {
    int category, coolDown, maxLevel, level;
    int expected;
};

// Categories 3 and 4 follow base + 2 x base x (1 - level / maxLevel). For base 6 and top level 10,
// level 0 gives 18 and level 10 gives 6. Any result under 5 becomes 5.
TEST_F(BattleTurns, FullCooldownScalesWithTheLevelAndKeepsFive) {
    const CooldownCase cases[] = {
        {3, 6, 10, 5, 12},    // trunc(6 + 12 x 0.5)
        {3, 6, 10, 10, 6},
        {4, 6, 10, 0, 18},
        {2, 6, 10, 1, 6},     // category 2: the base value as it is
        {2, 2, 10, 1, 5},     // never below 5
        {3, 6, 0, 3, 5},      // no top level counts as one: trunc(6 + 12 x (1 - 3)) = -18, then 5
        {3, 6, -4, 0, 18},
    };
    for (const CooldownCase& c : cases) {
        // Ready rewrites skill 20 for each case, so every case starts from its own row.
        Ready(20, c.category, c.coolDown, c.maxLevel);
        EXPECT_EQ(battle_->calc.FullCooldown(20, c.level), c.expected)
            << c.category << " " << c.coolDown << " " << c.maxLevel << " " << c.level;
    }
}

// Each cooldown is cut to a third of the full cooldown at the skill's level and never raised.
// Skill 20 at level 5 has a full cooldown of 12, so 11 falls to 4. At level 10 the cap is 6 / 3 =
// 2, so a cooldown of 1 stays 1.
TEST_F(BattleTurns, CooldownsAreCutAfterABattle) {
    Ready(20, 3);
    PlayerChara& m = InUse(0);
    m.skills[20].value = 5;
    Cooldown(m, 20) = 11;
    m.skills[21].value = 0;
    Cooldown(m, 21) = 3;   // a skill not in the file: cap 5 div 3 = 1
    battle_->CapSkillCooldowns();
    EXPECT_EQ(Cooldown(m, 20), 4);
    EXPECT_EQ(Cooldown(m, 21), 1);
    m.skills[20].value = 10;
    Cooldown(m, 20) = 1;
    battle_->CapSkillCooldowns();
    EXPECT_EQ(Cooldown(m, 20), 1);
}

// A tick takes one turn off each cooldown and stops at 0. With status 34 on the first party unit,
// one draw is made per skill: skill 20 gets 79 and the rest get 80. Only skill 20 loses an extra
// turn, going from 3 to 1.
TEST_F(BattleTurns, CooldownsFallAtTurnStartButNotBelowZero) {
    PlayerChara& m = InUse(0);
    Cooldown(m, 20) = 3;
    Cooldown(m, 21) = 0;
    battle_->TickSkillCooldowns();
    EXPECT_EQ(Cooldown(m, 20), 2);
    EXPECT_EQ(Cooldown(m, 21), 0);
    EXPECT_TRUE(ScriptedRandom::Bounds().empty()) << "no chance to roll, no draw";

    battle_->partyUnits[0].statusTurns[34] = 1;
    Cooldown(m, 20) = 3;
    for (int i = 0; i < kSkillCount; ++i) Draws({i == 20 ? 79 : 80});
    battle_->TickSkillCooldowns();
    EXPECT_EQ(Cooldown(m, 20), 1);
}

// The candidates are three basic attacks (0) and the one ready active skill, drawn over 0..4, so
// draws 3 and 4 both pick the skill. Choosing it sets its cooldown to the full 12 for level 5 of
// 10. A skill still cooling down, or one of category 1, is left out.
TEST_F(BattleTurns, MembersPickReadySkillsTheLastCandidateTwiceAsLikely) {
    Ready(20, 3);
    Ready(21, 1);   // a passive: never chosen
    PlayerChara& m = InUse(0);
    CharaInt(m, CharaField::ActionSlot) = 20;
    CharaInt(m, CharaField::ActionSlot + 1) = 21;
    m.skills[20].value = 5;
    m.skills[21].value = 5;
    struct {
        int draw;
        int expected;
    } cases[] = {{0, 0}, {2, 0}, {3, 20}, {4, 20}};
    for (const auto& c : cases) {
        Cooldown(m, 20) = 0;
        Draws({c.draw});
        EXPECT_EQ(battle_->ChoosePartySkill(0), c.expected) << c.draw;
        EXPECT_EQ(ScriptedRandom::Bounds().back(), 4) << "candidates 0, 0, 0 and the skill";
        EXPECT_EQ(Cooldown(m, 20), c.expected ? 12 : 0);
    }
    Cooldown(m, 20) = 1;
    Draws({4});
    EXPECT_EQ(battle_->ChoosePartySkill(0), 0) << "a skill cooling down waits";
}

// The bag holds six basic attacks plus the row's skills, and the drawn entry is removed: draw 6
// takes skill 30 and leaves six zeros. With status 30 the bag holds two attacks and skill 30, and
// draw 0 removes one attack.
TEST_F(BattleTurns, EnemyBagsHoldBasicAttacksAndTheRowsSkills) {
    Enemy(5).skills = {30, 0, 0, 0, 0};
    Ready(30, 2);
    BattleUnit& e = Stand(battle_->enemyUnits[0], kSideEnemy);
    e.enemyRow = 5;
    Draws({6});
    EXPECT_EQ(battle_->ChooseEnemySkill(e), 30);
    EXPECT_EQ(e.skillBag, std::vector<int>(6, 0)) << "six basic attacks stay";

    e.skillBag.clear();
    e.statusTurns[30] = 1;
    Draws({0});
    EXPECT_EQ(battle_->ChooseEnemySkill(e), 0);
    EXPECT_EQ(e.skillBag, (std::vector<int>{0, 30})) << "a limited enemy draws from two attacks and its skills";
}

// The queue runs from fastest to slowest, with the party first on ties. Unit 10 at 90 goes first,
// then party 1 before enemy 8 at 70, then party 0 before enemy 9 at 50.
TEST_F(BattleTurns, TurnOrderIsBySpeedPartyFirstOnTies) {
    Stand(battle_->partyUnits[0], kSideParty).speed = 50;
    Stand(battle_->partyUnits[1], kSideParty).speed = 70;
    Stand(battle_->enemyUnits[0], kSideEnemy).speed = 70;
    Stand(battle_->enemyUnits[1], kSideEnemy).speed = 50;
    Stand(battle_->enemyUnits[2], kSideEnemy).speed = 90;
    for (BattleUnit& e : battle_->enemyUnits) e.enemyRow = 0;
    InUse(0);
    InUse(1);
    battle_->AutoChoose();
    std::vector<int> order;
    for (const ActionEntry& a : battle_->actionQueue) order.push_back(battle_->UnitIndex(*a.actor));
    EXPECT_EQ(order, (std::vector<int>{10, 1, 8, 0, 9}));
    EXPECT_EQ(record_.listId, BattlePhase::TurnRunning);
    EXPECT_EQ(battle_->script.scriptPause, 10);
    for (const ActionEntry& a : battle_->actionQueue) EXPECT_EQ(a.steps, (std::list<int>{1, 3, 5}));
}

// Each extra action needs a higher draw: 3 or more for a second action, 4 for a third and 5 for a
// fourth, and four actions is the limit. Clearing the script keeps unused draws from leaking into
// the next case.
TEST_F(BattleTurns, BossesActUpToFourTimes) {
    BattleUnit& boss = Stand(battle_->enemyUnits[0], kSideEnemy);
    boss.boss = 1;
    struct {
        std::initializer_list<int> draws;
        std::size_t actions;
    } cases[] = {{{2}, 1}, {{3, 3}, 2}, {{3, 4, 3}, 3}, {{3, 4, 5, 0}, 4}, {{5, 5, 5, 5}, 4}};
    for (const auto& c : cases) {
        battle_->actionQueue.clear();
        ScriptedRandom::Script().clear();
        Draws(c.draws);
        battle_->QueueAction(boss);
        EXPECT_EQ(battle_->actionQueue.size(), c.actions);
    }
}

}  // namespace

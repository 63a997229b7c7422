// Skill values and rates, learning rules, forgetting in cascade, and the
// passive tables.
#include "tests/field/party/rules_fixture.h"

namespace {

// The value runs linearly from valueMin to valueMax over maxLevel: level 5 of 10 on a range of 0
// to 100 gives 50.
TEST_F(RulesTest, SkillValueByLevelAndWithoutAMember) {
    UnitSkillRow& s = Skill(4, 1, 10);
    s.valueMin = 0;
    s.valueMax = 100;
    PlayerChara& m = InUse(0);
    const int levels[][2] = {{0, 0}, {1, 10}, {5, 50}, {10, 100}, {3, 30}};
    for (const auto& [level, expected] : levels) {
        m.skills[4].value = level;
        EXPECT_EQ(player_.skill.GetSkillValue(4, &m), expected) << level;
    }
    // With no member the middle value is expected; raising the maximum to 101 still gives 50, so
    // the half is truncated.
    EXPECT_EQ(player_.skill.GetSkillValue(4, nullptr), 50);
    s.valueMax = 101;
    EXPECT_EQ(player_.skill.GetSkillValue(4, nullptr), 50);
    // A row without a maximum level divides by one.
    Skill(5, 1, 0).valueMax = 8;
    m.skills[5].value = 1;
    // A maxLevel of 0 is treated as 1, so level 1 already gives the full valueMax of 8.
    EXPECT_EQ(player_.skill.GetSkillValue(5, &m), 8);
}

TEST_F(RulesTest, SkillRateWithAndWithoutAMember) {
    UnitSkillRow& s = Skill(4, 1, 4);
    s.power = 50;
    s.grade = 2;
    PlayerChara& m = InUse(0);
    m.skills[4].value = 2;
    // Power 50 and grade 2 at level 2 of 4 give 1.5 x 1.5 x 1.1; with no member (-1) the rate is
    // 1.25 x 1.05. When maxLevel is 1, the same level gives a middle factor of 2.
    EXPECT_DOUBLE_EQ(player_.skill.CalcSkillRate(4, 0), 1.5 * 1.5 * 1.1);
    EXPECT_DOUBLE_EQ(player_.skill.CalcSkillRate(4, -1), 1.25 * 1.05);
    s.maxLevel = 1;
    EXPECT_DOUBLE_EQ(player_.skill.CalcSkillRate(4, 0), 1.5 * 2 * 1.1);
}

// Classes 1 and 2 carry families 3 and 4, while skill 12's family 5 is in neither, so skill 12 is
// refused. Skill 11 needs skill 10 at level 2, so level 1 is not enough.
TEST_F(RulesTest, LearningNeedsPrerequisitesAndAFamilyOfEitherClass) {
    Class(1, 3);
    Class(2, 4);
    Skill(10, 3);
    UnitSkillRow& later = Skill(11, 4);
    later.prerequisite2 = 10;
    later.prerequisiteLevel2 = 2;
    Skill(12, 5);
    PlayerChara& m = InUse(0, 1, 2);
    EXPECT_TRUE(player_.skill.CanLearnSkill(0, 10));
    EXPECT_FALSE(player_.skill.CanLearnSkill(0, 12));
    m.skills[10].value = 1;
    EXPECT_FALSE(player_.skill.CanLearnSkill(0, 11));
    m.skills[10].value = 2;
    EXPECT_TRUE(player_.skill.CanLearnSkill(0, 11));
    // Roster index 32 is expected to be refused even for a skill that member 0 can learn.
    EXPECT_FALSE(player_.skill.CanLearnSkill(32, 10));
}

TEST_F(RulesTest, DroppingAPrerequisiteDropsEverySkillThatNeedsItInOneRefresh) {
    Class(1, 3);
    // A chain 20 <- 21 <- 22 <- 23, listed so that one pass is not enough.
    Skill(23, 3).prerequisite1 = 22;
    Skill(22, 3).prerequisite1 = 21;
    Skill(21, 3).prerequisite1 = 20;
    // Skill 20 is dropped because its family is missing, and the other skills in the chain follow
    // through their prerequisites.
    Skill(20, 4);   // a family the member's classes do not have
    Skill(24, 3);   // no prerequisite: kept
    for (int s : {21, 22, 23}) data_->UnitSkill.Edit(s)->prerequisiteLevel1 = 1;
    PlayerChara& m = InUse(0, 1, 1);
    for (int s = 20; s <= 24; ++s) m.skills[s].value = 1;
    // Skill 22 sits in the first action slot, which is expected to be cleared to 0; the second
    // slot holds the kept skill 24 and stays as it is.
    CharaInt(m, CharaField::ActionSlot) = 22;
    CharaInt(m, CharaField::ActionSlot + 1) = 24;
    player_.Refresh();
    for (int s = 20; s <= 23; ++s) EXPECT_EQ(m.skills[s].value, 0) << s;
    EXPECT_EQ(m.skills[24].value, 1);
    EXPECT_EQ(CharaInt(m, CharaField::ActionSlot), 0);
    EXPECT_EQ(CharaInt(m, CharaField::ActionSlot + 1), 24);
}

// Skills 30 to 32 all feed passive 7. Skill 32 is switched off, so the best of the remaining
// values 10 and 11 is 11.
TEST_F(RulesTest, PassiveTablesKeepTheBestValueOfSkillsThatAreOn) {
    Class(1, 3);
    data_->UnitSkillPassive.Edit(7)->statRecord = 16;
    for (int s : {30, 31, 32}) {
        UnitSkillRow& row = Skill(s, 3, 1);
        row.passive = 7;
        row.valueMax = s - 20;   // 10, 11, 12
    }
    PlayerChara& m = InUse(0, 1, 1);
    for (int s : {30, 31, 32}) m.skills[s].value = 1;
    m.skills[32].flag = 1;   // switched off
    player_.Refresh();
    EXPECT_EQ(Cache().memberPassive[0][7], 11);
    // The party maximum counts only members whose current HP is above 0, and a fresh member has 0.
    EXPECT_EQ(player_.skill.MaxPartyPassive(7), 0);   // nobody standing yet: HP 0
    StatusValue(m, kStatusHp, StatusField::Current) = 5;
    EXPECT_EQ(player_.skill.MaxPartyPassive(7), 11);
    // By this point the passive row is expected to be marked as seen.
    EXPECT_EQ(data_->UnitSkillPassive[7].seen, 1);
    // The passive raised intellect's base by its value.
    player_.chara.Recalc(m, false);
    // The passive row's statRecord of 16 names the stat that is raised, here by its value of 11.
    EXPECT_EQ(StatusValue(m, 16, StatusField::Base), 4 + 11);
}

// Enemy 12 lists skill 40, and its passive value is the middle of 4 and 9: (4 + 9) / 2 = 6.5,
// truncated to 6.
TEST_F(RulesTest, EnemyPassivesAreTheMiddleValueBuiltOnce) {
    UnitSkillRow& s = Skill(40, 0, 3);
    s.passive = 9;
    s.valueMin = 4;
    s.valueMax = 9;
    data_->UnitEnemyIndivid.Edit(12)->skills[2] = 40;
    player_.skill.BuildPassiveTables();
    EXPECT_EQ(Cache().enemyPassive[12][9], 6);
    s.valueMax = 100;
    // The second build ignores the new maximum, which shows the enemy table is built once and not
    // refilled.
    player_.skill.BuildPassiveTables();
    EXPECT_EQ(Cache().enemyPassive[12][9], 6);
}

}  // namespace

// Member recomputation: family levels, the baseline figures, the HP bonus
// as a percentage, members that are never recomputed.
#include <cstring>
#include <string>

#include "tests/field/party/rules_fixture.h"

namespace {

// Each case is one instance; the lambda at the end of INSTANTIATE turns the name into the test's
// suffix.
struct RecalcCase {
    const char* name;
    int familyPoints;
    int expectedFamilyLevel;
    int hpBonus;        // on a worn item, 0 none
    int expectedMaxHp;
};

class RecalcCases : public RulesTest, public ::testing::WithParamInterface<RecalcCase> {};

// The only inputs are the points of family 3 and, for the bonus cases, one worn item; everything
// else is a bare member with classes 0.
TEST_P(RecalcCases, FamilyLevelAndMaxHp) {
    const RecalcCase& c = GetParam();
    PlayerChara& m = InUse(0);
    FamilyPoints(m, 3) = c.familyPoints;
    if (c.hpBonus != 0) {
        // Category 2 means item 7 is not a weapon, so it goes in the second slot, and stat8
        // carries the HP percentage.
        Kind(4, 2);
        Item(7, 4).stat8 = c.hpBonus;
        CharaInt(m, CharaField::SecondSlot) = Give(7);
    }
    // With true the current HP is expected to be filled to the new maximum, which the test checks
    // on the next lines.
    player_.chara.Recalc(m, true);
    EXPECT_EQ(FamilyLevel(m, 3), c.expectedFamilyLevel);
    EXPECT_EQ(Hp(m), c.expectedMaxHp);
    EXPECT_EQ(StatusValue(m, kStatusHp, StatusField::Current), c.expectedMaxHp);
    // The bonus is a percentage, never a flat addition.
    EXPECT_EQ(StatusValue(m, kStatusHp, StatusField::Equipment), 0);
}

// Family level edges: 1 and 11 points both give level 1, 12 give 2, 111 give 10 and 112 give 11.
// HP worked from a base of 62: a 20% bonus gives 62 x 1.2 = 74.4, which is truncated to 74, and
// 50% gives 93.
INSTANTIATE_TEST_SUITE_P(
    Members, RecalcCases,
    ::testing::Values(RecalcCase{"Baseline", 0, 0, 0, 62}, RecalcCase{"OnePoint", 1, 1, 0, 62},
                      RecalcCase{"ElevenPoints", 11, 1, 0, 62}, RecalcCase{"TwelvePoints", 12, 2, 0, 62},
                      RecalcCase{"Points111", 111, 10, 0, 62}, RecalcCase{"Points112", 112, 11, 0, 62},
                      RecalcCase{"HpBonus20", 0, 0, 20, 74}, RecalcCase{"HpBonus50", 0, 0, 50, 93}),
    [](const ::testing::TestParamInfo<RecalcCase>& p) { return std::string(p.param.name); });

// These are the values a bare member gets when both classes are 0 and nothing is spent: 5 free
// points, a base of 4 on each listed growth stat, 99 on status 3, and level 1.
TEST_F(RulesTest, BaselineMemberHasFivePointsAndGrowthBasesOfFour) {
    PlayerChara& m = InUse(0);
    player_.chara.Recalc(m, false);
    EXPECT_EQ(StatusValue(m, kStatusFreePoints, StatusField::Invested), 5);
    for (int k : {11, 12, 13, 15, 16}) EXPECT_EQ(StatusValue(m, k, StatusField::Base), 4) << k;
    EXPECT_EQ(StatusValue(m, 3, StatusField::Base), 99);
    EXPECT_EQ(CharaInt(m, CharaField::Level), 1);
}

// memcmp over the whole struct catches a write to any field, including the HP pair above, where
// Current is larger than Final.
TEST_F(RulesTest, KindFiveHundredIsNeverRecomputed) {
    PlayerChara& m = InUse(0);
    CharaInt(m, CharaField::Kind) = 500;
    CharaInt(m, CharaField::Level) = 0;
    FamilyPoints(m, 1) = 50;
    StatusValue(m, kStatusHp, StatusField::Final) = 7;
    StatusValue(m, kStatusHp, StatusField::Current) = 900;
    const PlayerChara before = m;
    player_.chara.Recalc(m, true);
    EXPECT_EQ(std::memcmp(&before, &m, sizeof m), 0);
}

TEST_F(RulesTest, ClassGrowthAndInvestedPoints) {
    Class(1, 1).growth12 = 5;    // vitality: trunc(3 + 1 x 5 x 0.4) = 5
    Class(2, 2).growth12 = 10;   // then trunc(5 + 1 x 10 x 0.3) = 8
    PlayerChara& m = InUse(0, 1, 2);
    StatusValue(m, 11, StatusField::Invested) = 5;   // all five free points spent on strength
    player_.chara.Recalc(m, false);
    EXPECT_EQ(StatusValue(m, kStatusFreePoints, StatusField::Invested), 0);
    EXPECT_EQ(StatusValue(m, 11, StatusField::Base), 8);
    EXPECT_EQ(StatusValue(m, 12, StatusField::Base), 8);
    // 3 x (0 + 8 + 5 / 5 + 8 / 5) + 50
    EXPECT_EQ(Hp(m), 80);
}

// Worked: with 10 and 21 the score is 10/2 + 21 + 3, and with both at 21 it is 21 + 21/2 + 3. The
// higher of stats 15 and 16 counts whole and the other is halved. The 3 is what family 5 with 7
// points adds in both checks.
TEST_F(RulesTest, EscapeScoreCountsTheStrongerWhole) {
    PlayerChara& m = InUse(0);
    StatusValue(m, 15, StatusField::Final) = 10;
    StatusValue(m, 16, StatusField::Final) = 21;
    FamilyPoints(m, 5) = 7;
    EXPECT_EQ(player_.chara.CalcEscapeScore(m), 5 + 21 + 3);
    StatusValue(m, 15, StatusField::Final) = 21;
    StatusValue(m, 16, StatusField::Final) = 21;
    EXPECT_EQ(player_.chara.CalcEscapeScore(m), 21 + 10 + 3);
}

// The first Recalc copies kind 3 and its weightClass 2 from the worn item's kind row. The second
// Recalc, run with the slot at -1, is expected to leave both stored values in place.
TEST_F(RulesTest, UnequippingKeepsTheStoredWeaponKindAndStyle) {
    Kind(3, 1).weightClass = 2;
    Item(5, 3);
    PlayerChara& m = InUse(0);
    CharaInt(m, CharaField::WeaponSlot) = Give(5);
    player_.chara.Recalc(m, false);
    EXPECT_EQ(CharaInt(m, CharaField::WeaponKind), 3);
    EXPECT_EQ(CharaInt(m, CharaField::WeaponStyle), 2);
    CharaInt(m, CharaField::WeaponSlot) = -1;
    player_.chara.Recalc(m, false);
    EXPECT_EQ(CharaInt(m, CharaField::WeaponKind), 3);
    EXPECT_EQ(CharaInt(m, CharaField::WeaponStyle), 2);
}

}  // namespace

// Achievement states of each kind, their loss, and the NEW badges.
#include "tests/field/party/rules_fixture.h"

namespace {

// Fixture whose helpers write table rows and save state directly, so each test sets only the
// figures one achievement kind compares.
class AchievementsTest : public RulesTest {
protected:
    // Marks row `id` valid with the given kind and target and a non-empty English description,
    // then returns the row so a test can add the fields one kind reads, such as `flagNumber` or
    // `enemy`.
    AchivementHistoryRow& Row(int id, int kind, int target) {
        AchivementHistoryRow& row = *data_->AchivementHistory.Edit(id);
        row.valid = 1;
        row.id = id;
        row.kind = kind;
        row.target = target;
        row.description.english = u"x";
        return row;
    }
    // Makes an individual enemy valid with object kind 3; only `counted` enemies get library group
    // 1. Every call also sets UnitEnemy row 3's kind to 4.
    void Enemy(int id, bool counted) {
        UnitEnemyIndividRow& row = *data_->UnitEnemyIndivid.Edit(id);
        row.valid = 1;
        row.objectKind = 3;
        row.libraryGroup = counted ? 1 : 0;
        data_->UnitEnemy.Edit(3)->kind = 4;
    }
    // A reference into the system save, so tests can seed a state before a check and read it
    // afterwards.
    AchievementState& State(int id) { return file_->systemSave.achievements[id]; }
};

TEST_F(AchievementsTest, EveryKindComparesItsFigureWithTheTarget) {
    Row(1, 1, 0).flagNumber = 12;
    Block().eventSeen[12] = 1;
    // A single roster record at level 9 is enough for kind 2; it does not need to be in use.
    Row(2, 2, 9);
    CharaInt(M(20), CharaField::Level) = 9;   // any roster record
    Row(3, 3, 9);
    CharaInt(InUse(0), CharaField::Level) = 4;
    CharaInt(InUse(1), CharaField::Level) = 5;
    Row(4, 4, 4);   // the uncounted enemy's 100 kills do not count
    Enemy(1, true);
    Enemy(2, true);
    Enemy(3, false);
    Block().kills[1] = 4;
    Block().kills[3] = 100;
    Row(5, 5, 3);
    data_->UnitMaterial.Edit(0)->valid = 1;
    data_->UnitMaterial.Edit(1)->valid = 1;
    Block().materials[0].totalGathered = 3;
    Block().materials[0].obtained = 1;
    Row(6, 6, 2);
    PlayerInt(Block(), PlayerCounter::TrapsDisarmed) = 2;
    // The targets of 50 for kinds 7 and 8 face one killed enemy out of two counted ones, and one
    // obtained material out of two valid ones.
    Row(7, 7, 50);
    Row(8, 8, 50);
    Row(9, 9, 4).enemy = 1;
    Row(10, 9, 5).enemy = 1;
    Row(11, 12, 1);   // unknown kind: state kept
    State(11).progress = 77;
    EXPECT_FALSE(player_.CheckAchivementHistory(false));
    for (int id = 1; id <= 9; ++id) EXPECT_EQ(State(id).achieved, 1) << id;
    // Kinds 2 and 3 are achieved here but are expected to keep a progress of 0.
    EXPECT_EQ(State(2).progress, 0);
    EXPECT_EQ(State(3).progress, 0);
    EXPECT_EQ(State(10).achieved, 0);
    EXPECT_EQ(State(10).progress, 1);
    EXPECT_EQ(State(11).progress, 77);
}

// Without any valid enemy or material row, both percentages come out as 0, so even a kind 7 target
// of 1 stays unmet.
TEST_F(AchievementsTest, PercentagesWithoutRowsAreZero) {
    EXPECT_EQ(player_.EnemyPercent(), 0);
    EXPECT_EQ(player_.MaterialPercent(), 0);
    Row(1, 7, 1);
    player_.CheckAchivementHistory(false);
    EXPECT_EQ(State(1).achieved, 0);
}

TEST_F(AchievementsTest, AnAchievementIsLostWithTheFigureAndClearsTheLibraryFlag) {
    Row(1, 9, 1).enemy = 1;
    Enemy(1, true);
    Block().kills[1] = 1;
    player_.CheckAchivementHistory(false);
    EXPECT_EQ(State(1).achieved, 1);
    // The library flag is set before the loss, so that its clearing by `UpdateNewBadges` can be
    // seen.
    file_->systemSave.enemyViewed[1] = 1;
    Block().kills[1] = 0;   // a game with less progress
    player_.CheckAchivementHistory(false);
    EXPECT_EQ(State(1).achieved, 0);
    player_.UpdateNewBadges();
    EXPECT_EQ(file_->systemSave.enemyViewed[1], 0);
    // Reaching the figure again is expected to raise `newFlags` 21 and 17.
    Block().kills[1] = 1;
    player_.CheckAchivementHistory(false);
    player_.UpdateNewBadges();
    EXPECT_EQ(param_->newFlags[21], 1);
    EXPECT_EQ(param_->newFlags[17], 1);
}

}  // namespace

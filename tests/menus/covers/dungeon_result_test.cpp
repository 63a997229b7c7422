// The dungeon result: what the gathered materials are worth, the sale into
// the funds with the debt's share, and the tally counting up.
#include <gtest/gtest.h>

#include "field/party/player_fields.h"
#include "menus/base/dialog_exchange.h"
#include "tests/menus/title_world.h"

namespace {

// Each case gives the table level, the mean level and whether the worth is tripled. In every case
// the unrounded worth is cut down to a step that grows with its size, never rounded to the nearest
// step: 2,187.5 becomes 2,180 and 11,165 becomes 11,100.
TEST(MaterialWorth, RoundsByTheSizeOfTheFigure) {
    struct Case {
        int level, mean;
        bool tripled;
        double worth;
    } cases[] = {
        {1, 1, false, 25},          // (1 + 1.5) x 10
        {0, 1, false, 5},           // 7.5 -> 7 -> 5
        {-1, 1, false, 1},          // nothing rounds to 1
        {1, 0, false, 25},          // the mean level counts as 1 at least
        {3, 5, false, 1050},        // above 1,000: steps of 10
        {4, 5, false, 2180},        // 2,187.5 -> 2,180
        {4, 5, true, 6560},         // tripled before rounding: 6,562
        {10, 2, false, 11100},      // 11,165: steps of 100
        {20, 3, false, 126000},     // 126,472: steps of 1,000
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneCoverDungeonResult::MaterialValue(c.level, c.mean, c.tripled), c.worth)
            << c.level << " " << c.mean << " " << c.tripled;
}

// Each call moves the shown figure up by a twenty-fifth of the target, and by at least one,
// stopping at the target. For example, 50 / 25 = 2 and 10 / 25 = 0, which is raised to 1. The
// largest int target gives a step of 85,899,345 without overflowing. A target below the shown
// figure is taken at once.
TEST(ResultCount, StepsOfATwentyFifthOrOne) {
    struct Case {
        int shown, target, next;
    } cases[] = {{0, 50, 2}, {48, 50, 50}, {0, 10, 1}, {0, 0, 0}, {0, 2147483647, 85899345}, {5, -3, -3}};
    for (const Case& c : cases) EXPECT_EQ(SceneCoverDungeonResult::CountStep(c.shown, c.target), c.next);
}

// Empty tables and a fresh player for each test, plus a helper that gives one material its level
// in the data table and its record in the player block.
class ResultTest : public TitleWorldTest {
protected:
    // The table level sets the worth. tripCount is what this trip gathered, meanLevel feeds the
    // worth, and storedCount is what the store already holds.
    void SetMaterial(int m, int level, int trip, int mean, int stored) {
        w->data.UnitMaterial.Edit(m)->level = level;
        MaterialRecord& r = w->file.player.materials[m];
        r.tripCount = trip;
        r.meanLevel = mean;
        r.storedCount = stored;
    }
    Player& Block() { return w->file.player; }
};

// Material 3 is worth 4 x 25 = 100, material 7 is worth 2 x 1,050 = 2,100, and material 9 has no
// trip. With flag 126 set, the funds gain 660, three times the 220 without it. With a debt of
// 1,000, 220 x 0.6 = 132 pays the debt down to 868, and the remaining 88 lifts the funds from 500
// to 588.
TEST_F(ResultTest, SellsTheTripIntoTheStoreAndTheFunds) {
    struct Case {
        bool merchants;
        int debt, funds, debtAfter, sold, repaid;
    } cases[] = {
        // Worth 4 x 25 + 2 x 1,050 = 2,200: a tenth, 220, goes to the funds.
        {false, 0, 720, 0, 220, 0},
        {true, 0, 1160, 0, 660, 0},
        // With a debt, 60 % of the sale pays it off.
        {false, 1000, 588, 868, 88, 132},
    };
    for (const Case& c : cases) {
        // Each case resets the player, so no funds, debt or stored counts carry over from the case
        // before.
        Block().ResetPlayer();
        SetMaterial(3, 1, 4, 1, 10);
        SetMaterial(7, 3, 2, 5, 0);
        SetMaterial(9, 5, 0, 3, 6);
        Block().gameFlags[126] = c.merchants ? 1 : 0;
        PlayerInt(Block(), PlayerCounter::Funds) = 500;
        PlayerInt(Block(), PlayerCounter::Debt) = c.debt;
        w->scenes.param.floor.Counter(1) = 37;
        w->scenes.coverDungeonResult.Open();
        EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Funds), c.funds);
        EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Debt), c.debtAfter);
        // Opening moves each trip count into the store (10 + 4 = 14, 0 + 2 = 2) and leaves the
        // trip at zero. A material with no trip keeps its stored count.
        EXPECT_EQ(Block().materials[3].tripCount, 0);
        EXPECT_EQ(Block().materials[3].storedCount, 14);
        EXPECT_EQ(Block().materials[7].storedCount, 2);
        EXPECT_EQ(Block().materials[9].storedCount, 6);
        const auto& lines = w->scenes.coverDungeonResult.lines;
        EXPECT_EQ(lines[1].target, 37);
        EXPECT_EQ(lines[6].target, c.sold);
        EXPECT_EQ(lines[7].target, c.repaid);
        EXPECT_EQ(Block().gameFlags[TownFlag::ResultCoverShowing], 1);
        EXPECT_EQ(w->scenes.sceneGadget.autoSaver.countdown, 600);
        // The cover is closed and given two frames before the next case opens it again.
        w->scenes.coverDungeonResult.Close();
        Frames(2);
    }
}

// Only trip counts are sold. The three stored units of material 4 stay where they are and add
// nothing to the funds.
TEST_F(ResultTest, NothingGatheredAddsNoFunds) {
    PlayerInt(Block(), PlayerCounter::Funds) = 500;
    Block().materials[4].storedCount = 3;
    w->scenes.coverDungeonResult.Open();
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Funds), 500);
    EXPECT_EQ(Block().materials[4].storedCount, 3);
    EXPECT_EQ(w->scenes.coverDungeonResult.lines[6].target, 0);
}

TEST_F(ResultTest, TallyShowsEachLineInTurnThenHoldsFadesAndCloses) {
    for (int k : {1, 2, 3}) w->data.StageDungeonResult.Edit(k)->valid = 1;
    w->scenes.param.floor.Counter(1) = 50;
    w->scenes.param.floor.Counter(3) = 10;
    Rec(SceneId::DungeonResult).openRequest = 1;
    Frames(1);
    SceneCoverDungeonResult& cover = w->scenes.coverDungeonResult;
    ASSERT_EQ(Rec(SceneId::DungeonResult).isOpen, 1);
    // The fade-in and the band, then three lines 30 frames apart.
    Frames(20 + 12 + 30);
    EXPECT_GT(cover.lines[1].shown, 0);
    EXPECT_EQ(cover.lines[2].shown, 0);
    Frames(100);
    EXPECT_EQ(cover.lines[1].shown, 50);
    EXPECT_EQ(cover.lines[2].shown, 0);
    EXPECT_EQ(cover.lines[3].shown, 10);
    EXPECT_EQ(cover.countingStarted, 1);
    EXPECT_EQ(Rec(SceneId::DungeonResult).isOpen, 1);
    // The 240-frame hold and the 20-frame fade-out, with five frames to spare for the close.
    Frames(240 + 20 + 5);
    EXPECT_EQ(Rec(SceneId::DungeonResult).isOpen, 0);
    EXPECT_EQ(w->file.player.gameFlags[181], 1);
    EXPECT_EQ(w->file.player.gameFlags[TownFlag::ResultCoverShowing], 0);
}

}  // namespace

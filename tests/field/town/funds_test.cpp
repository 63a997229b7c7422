// Money rules: payments and income against the debt, fund thresholds and
// growth, rewards and gifts, the inn's price and the loan.
#include <climits>
#include <filesystem>

#include "tests/common/temp_dir.h"
#include "tests/field/party/rules_fixture.h"

namespace {

class FundsTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        // The rewards write the system save: keep it out of the build folder.
        dir_ = EnterTempDir("galvorne-funds", &previous_);
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { LeaveTempDir(dir_, previous_); }
    std::int32_t& Funds() { return PlayerInt(Block(), PlayerCounter::Funds); }
    std::int32_t& Debt() { return PlayerInt(Block(), PlayerCounter::Debt); }
    FundRecord& Fund(int k) { return Block().funds[k]; }
    // Gift row `id`: the item a fund hands out on reaching a level.
    void GiftRow(int id, int fund, int level, int item) {
        AchivementFundGiftRow& row = *data_->AchivementFundGift.Edit(id);
        row.valid = 1;
        row.fund = fund;
        row.level = level;
        row.item = item;
    }
    static std::uint8_t Gift(const FundRecord& f, int level) {
        return reinterpret_cast<const std::uint8_t*>(&f)[7 + level];
    }
    std::filesystem::path dir_, previous_;
};

struct MoneyCase {
    int funds, debt, amount;
    int fundsAfter, debtAfter;
};

TEST_F(FundsTest, AddFundsPaysWithDebtAndRepaysFromIncome) {
    const MoneyCase cases[] = {
        {300, 0, -1000, 0, 700},                    // payment beyond the funds
        {0, 5000, 1000, 400, 4400},                 // 60 % repays the debt
        {0, 100, 1000, 900, 0},                     // the share clears the debt
        {0, 600, 1000, 400, 0},                     // share equal to the debt
        {0, 5, 1, 1, 5},                            // a share of 0
        {0, 0, 1, 1, 0},
        {99999990, 0, 100, kFundsCap, 0},           // the cap
        {0, 0, 2100000000, kFundsCap, 0},           // no overflow
        {10, 0, INT_MIN, 0, INT_MAX - 9},           // no negation overflow
        {0, INT_MAX - 5, -100, 0, INT_MAX},         // the debt saturates
        {500, 0, 0, 500, 0},
    };
    for (const MoneyCase& c : cases) {
        Funds() = c.funds;
        Debt() = c.debt;
        player_.AddFunds(c.amount);
        EXPECT_EQ(Funds(), c.fundsAfter) << c.funds << " " << c.debt << " " << c.amount;
        EXPECT_EQ(Debt(), c.debtAfter) << c.funds << " " << c.debt << " " << c.amount;
    }
}

TEST_F(FundsTest, ThresholdsAreNotMonotonic) {
    const int expected[] = {8, 8, 9, 9, 14, 14, 15, 15, 12, 12, 13};
    for (int level = 0; level <= 10; ++level) EXPECT_EQ(InterfacePlayer::FundThreshold(level), expected[level]);
}

TEST_F(FundsTest, AdvanceUsesBudgetPerLevelAndCapsIncome) {
    const int used[] = {44, 445, 1877, 6111, 10182, 22638, 42052, 76982, 165000, 270858, 389198};
    data_->AchivementFund.Edit(1)->incomeRate = 50;
    for (int level = 0; level <= 10; ++level) {
        Fund(1) = FundRecord{};
        Fund(1).level = level;
        Fund(1).invested = 1000;
        Fund(1).budget = 10000000;
        player_.AdvanceFunds();
        EXPECT_EQ(Fund(1).budget, 10000000 - used[level]) << level;
        EXPECT_EQ(Fund(1).points, 1);
    }
    // Income accrues but never beyond the invested amount.
    for (int n = 0; n < 5; ++n) player_.AdvanceFunds();
    EXPECT_DOUBLE_EQ(Fund(1).accruedIncome, 1000.0);
    // No budget: no points, yet income; a huge rate times the cap stays in range.
    Fund(1) = FundRecord{};
    Fund(1).invested = kFundsCap;
    data_->AchivementFund.Edit(1)->incomeRate = 90;
    player_.AdvanceFunds();
    player_.AdvanceFunds();
    EXPECT_EQ(Fund(1).points, 0);
    EXPECT_DOUBLE_EQ(Fund(1).accruedIncome, static_cast<double>(kFundsCap));
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::FundVictories), 18);
}

TEST_F(FundsTest, RewardsRaiseOneLevelAndGiftsWaitForRoom) {
    Kind(1, 1);
    Item(5, 1);
    GiftRow(1, 2, 1, 5);
    GiftRow(2, 2, 0, 5);   // level 0 has no gift byte: skipped
    Fund(2).points = 8;
    Fund(3).points = 20;
    // The inventory is full.
    for (InventorySlot& slot : Block().inventory) slot.item = 1;
    EXPECT_TRUE(player_.CollectFundRewards());
    EXPECT_EQ(Fund(2).level, 1);
    EXPECT_EQ(Fund(3).level, 1);
    EXPECT_EQ(Fund(3).points, 0);
    EXPECT_EQ(Gift(Fund(2), 1), 0);
    EXPECT_EQ(Fund(2).threshold, 8);
    // Room again: the next rise hands the waiting gift out.
    Block().inventory[7].item = -1;
    Fund(4).points = 8;
    EXPECT_TRUE(player_.CollectFundRewards());
    EXPECT_EQ(Gift(Fund(2), 1), 1);
    EXPECT_EQ(Block().inventory[7].item, 5);
    EXPECT_FALSE(player_.CollectFundRewards());
}

// The gift's notice is the check's one announcement: the income, collected
// only after a false, waits for the next check.
TEST_F(FundsTest, AWaitingGiftGoesOutWithRoomThoughNoFundRisesAndAnnouncesAlone) {
    Kind(1, 1);
    Item(5, 1);
    GiftRow(1, 2, 10, 5);
    for (int k = 1; k < 20; ++k) Fund(k).level = 10;   // no fund can rise again
    for (InventorySlot& slot : Block().inventory) slot.item = 1;
    EXPECT_FALSE(player_.CollectFundRewards());
    EXPECT_EQ(Gift(Fund(2), 10), 0);
    Block().inventory[9].item = -1;
    EXPECT_TRUE(player_.CollectFundRewards());
    EXPECT_EQ(Gift(Fund(2), 10), 1);
    EXPECT_EQ(Block().inventory[9].item, 5);
    // Given once, and nothing more to announce.
    Block().inventory[11].item = -1;
    EXPECT_FALSE(player_.CollectFundRewards());
    EXPECT_EQ(Block().inventory[11].item, -1);
}

TEST_F(FundsTest, IncomeIsCollectedWholeAndRepaysTheDebt) {
    Fund(1).accruedIncome = 0.9;
    Fund(2).accruedIncome = 3.7;
    Fund(3).accruedIncome = 1000.0;
    Debt() = 100;
    EXPECT_TRUE(player_.CollectFundIncome());
    EXPECT_DOUBLE_EQ(Fund(1).accruedIncome, 0.9);
    EXPECT_DOUBLE_EQ(Fund(2).accruedIncome, 0.0);
    // 1003: 601 repays the 100, the rest reaches the funds.
    EXPECT_EQ(Debt(), 0);
    EXPECT_EQ(Funds(), 903);
    EXPECT_FALSE(player_.CollectFundIncome());
}

TEST_F(FundsTest, MaterialGiftWithoutFundsSpendsTheBattlesOnly) {
    Fund(1).accruedIncome = 5.0;
    PlayerInt(Block(), PlayerCounter::FundVictories) = 7;
    EXPECT_TRUE(player_.CollectFundIncome());
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::FundVictories), 2);
    EXPECT_EQ(Block().gameFlags[GameFlag::MaterialGiftTaken], 1);
}

TEST_F(FundsTest, RefreshClampsHostileFundRecords) {
    Fund(3).level = 300;
    Fund(3).points = 99;
    Fund(4).level = -16;
    Fund(4).points = -5;
    player_.Refresh();
    EXPECT_EQ(Fund(3).level, 10);
    EXPECT_EQ(Fund(3).threshold, 13);
    EXPECT_EQ(Fund(3).points, 13);
    EXPECT_EQ(Fund(4).level, 0);
    EXPECT_EQ(Fund(4).points, 0);
    player_.AdvanceFunds();   // no crash, threshold never 0
}

TEST_F(FundsTest, InnCostCountsFallenMembersByLevel) {
    PlayerChara& a = InUse(0);
    CharaInt(a, CharaField::Level) = 5;
    PlayerChara& b = InUse(3);
    CharaInt(b, CharaField::Level) = 26;
    PlayerChara& standing = InUse(4);
    CharaInt(standing, CharaField::Level) = 40;
    StatusValue(standing, kStatusHp, StatusField::Current) = 10;
    EXPECT_EQ(player_.CalcReviveCost(), 716);
    Funds() = 500;
    const int cost = player_.CalcReviveCost();
    player_.AddFunds(-cost);
    player_.AddToFund(1, static_cast<int>(cost * 0.1));
    EXPECT_EQ(Funds(), 0);
    EXPECT_EQ(Debt(), 216);
    EXPECT_EQ(Fund(1).invested, 71);
    EXPECT_EQ(Fund(1).budget, 71);
}

TEST_F(FundsTest, LoanTruncatesAfterEachRecordAndSkipsNegativeLevels) {
    for (PlayerChara& m : Block().roster) CharaInt(m, CharaField::Level) = 1;
    EXPECT_EQ(player_.CalcLoanAmount(), 1992);
    EXPECT_EQ(static_cast<int>(player_.CalcLoanAmount() * 1.2), 2390);
    CharaInt(M(5), CharaField::Level) = -7;
    EXPECT_EQ(player_.CalcLoanAmount(), 1000 + 31 * 31);
}

}  // namespace

// The fund list: which funds are listed, their level bars, the amounts
// offered and an investment, answered through the choice dialog's record.
#include <vector>

#include "field/party/player_fields.h"
#include "menus/town/menu_main_fund_list.h"
#include "menus/town/menu_main_item_list.h"
#include "tests/scenario/scenario_world.h"

namespace {

using Funds = MenuMainFundList;

TEST(FundBars, FullBelowTheLevelAndAShareAtIt) {
    int bars[10];
    // Level 3 with 4 points against a threshold of 9 fills bars 0 to 2, and bar 3 gets 4 × 100 / 9
    // = 44, rounded down.
    Funds::LevelBars(3, 4, 9, bars);
    EXPECT_EQ(std::vector<int>(bars, bars + 10), (std::vector<int>{100, 100, 100, 44, 0, 0, 0, 0, 0, 0}));
    Funds::LevelBars(0, 5, 0, bars);   // a threshold of 0 counts as 1
    EXPECT_EQ(bars[0], 100);
    // At level 10 every bar is full, the last one included.
    Funds::LevelBars(10, 0, 13, bars);
    EXPECT_EQ(bars[9], 100);
    // Two billion points still cap at 100.
    Funds::LevelBars(0, 2000000000, 8, bars);   // saved points far past the threshold
    EXPECT_EQ(bars[0], 100);
    // Negative points give an empty bar.
    Funds::LevelBars(0, -5, 8, bars);
    EXPECT_EQ(bars[0], 0);
}

TEST(FundAmounts, TheFundsAndTheFundsRoomDecide) {
    struct Case {
        int funds, invested;
        std::vector<int> offered;
    };
    // The funds must cover the amount, and the fund must have room for it: with 99999000 invested
    // only 10 and 100 fit, and with 99999999 invested nothing does.
    const std::vector<Case> cases = {
        {9, 0, {}},
        {10, 0, {10}},
        {60000000, 0, {10, 100, 1000, 10000, 100000, 1000000, 10000000, 50000000}},
        {99999999, 0, {10, 100, 1000, 10000, 100000, 1000000, 10000000, 50000000}},
        {99999999, 99999000, {10, 100}},
        {99999999, 99999999, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> offered;
        for (int a : Funds::kAmountValues)
            if (Funds::AmountOffered(a, c.funds, c.invested)) offered.push_back(a);
        EXPECT_EQ(offered, c.offered) << c.funds << " " << c.invested;
    }
}

class FundListTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        // Every table is emptied first, so only the rows below exist.
        ClearEveryTable(w->data, &w->file.systemSave.language());
        Kind(1, 1, 1);   // light weapons
        Kind(2, 2, 2);   // medium armour
        // Fund 1 deals in kind 1 and opens from the start, its unlock event being 0.
        Fund(1, 1, 0);
        Fund(2, 2, 77);   // opens with event 77
        Fund(3, 0, 0);    // deals in no kind
        // Decide acts at depth 1 with input on; the depth test moves it.
        Main().Record().takesInput = 1;
        Main().Record().menuDepth = 1;
    }
    void Kind(int id, int category, int weight) {
        UnitItemKbRow& k = *w->data.UnitItemKb.Edit(id);
        k.valid = 1;
        k.category = category;
        k.weightClass = weight;
        // fundValue is what a listed row shows as the kind's picture: kind 1 gives 901.
        k.fundValue = 900 + id;
    }
    void Fund(int id, int kind, int event) {
        AchivementFundRow& f = *w->data.AchivementFund.Edit(id);
        f.valid = 1;
        f.itemKind1 = kind;
        f.unlockFlag = event;
    }
    SceneMain& Main() { return w->scenes.main; }
    Funds& L() { return Main().fundList; }
    Player& P() { return w->file.player; }
    std::vector<int> Listed() {
        // Indexes of the used rows, in order.
        std::vector<int> ids;
        for (const FundListRow& r : L().entries)
            if (r.used) ids.push_back(r.index);
        return ids;
    }
    std::vector<int> Offered() {
        // Values of the choices the question offers; 2 is the way back.
        std::vector<int> v;
        for (const SelecterChoiceEntry& c : w->scenes.sceneGadget.selecterMenu.choices) v.push_back(c.value);
        return v;
    }
    // A button of -1 leaves no row focused; tabs are cleared either way.
    void Focus(int button) {
        for (UIButton& b : L().rowButtons) b.focused = 0;
        for (UIButton& b : L().tabButtons) b.focused = 0;
        if (button >= 0) L().rowButtons[button].focused = 1;
    }
    void Decide(int answer = 0) {
        // A nonzero answer marks the choice record as closing with that answer, so this Decide
        // reads it instead of asking again.
        if (answer != 0) {
            Rec(SceneIdMenuSelecter).closeStarted = 1;
            w->scenes.sceneGadget.selecterMenu.answer = answer;
        }
        L().Decide();
    }
};

TEST_F(FundListTest, FundsOpenWithTheirEventAndFollowTheTabs) {
    L().Build(Funds::kList, true);
    // The first build puts the item tab filter at 867.
    EXPECT_EQ(ItemTabFilter(P()), 867);
    EXPECT_EQ(Listed(), (std::vector<int>{1, 3}));   // fund 3 with no kinds stays under "all"
    // Seeing event 77 opens fund 2.
    P().eventSeen[77] = 1;
    L().Build(Funds::kList, false);
    EXPECT_EQ(Listed(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(L().entries[0].kindPictures[0], 901);
    // Tab button 4 is armour, and only fund 2 deals in it.
    L().tabButtons[4].focused = 1;   // armour
    L().UpdateTabs();
    EXPECT_EQ(ItemTabFilter(P()), 868);
    EXPECT_EQ(Listed(), (std::vector<int>{2}));
}

TEST_F(FundListTest, InvestingMovesTheMoneyIntoTheFund) {
    P().counters[PlayerCounter::Funds] = 1500;
    L().Build(Funds::kList, true);
    Focus(0);
    Decide();
    // 1500 covers 10, 100 and 1000; 2 is the way back.
    EXPECT_EQ(Offered(), (std::vector<int>{10, 100, 1000, 2}));
    Decide(1000);
    // 1000 of the 1500 moves, leaving 500.
    EXPECT_EQ(P().counters[PlayerCounter::Funds], 500);
    EXPECT_EQ(P().funds[1].invested, 1000);
    // The budget rises with the amount invested, and the row's number shows the new total.
    EXPECT_EQ(P().funds[1].budget, 1000);
    EXPECT_EQ(L().entries[0].number, 1000);
}

TEST_F(FundListTest, WithNineGoldOnlyTheWayBackIsOffered) {
    P().counters[PlayerCounter::Funds] = 9;
    L().Build(Funds::kList, true);
    Focus(0);
    Decide();
    EXPECT_EQ(Offered(), (std::vector<int>{2}));
    // Answering 2 leaves the funds untouched.
    Decide(2);
    EXPECT_EQ(P().counters[PlayerCounter::Funds], 9);
}

TEST_F(FundListTest, DecideWithoutAFundRowDoesNothing) {
    P().counters[PlayerCounter::Funds] = 1000;
    L().Build(Funds::kList, true);
    Focus(-1);
    // A focused tab, not a row, opens no question.
    L().tabButtons[0].focused = 1;   // a click on a tab
    Decide();
    EXPECT_TRUE(w->scenes.sceneGadget.selecterMenu.choices.empty());
    Focus(5);                        // an empty row of the page
    Decide();
    EXPECT_TRUE(w->scenes.sceneGadget.selecterMenu.choices.empty());
    EXPECT_EQ(P().counters[PlayerCounter::Funds], 1000);
}

TEST_F(FundListTest, AnAnswerThatWasNotOfferedPaysNothing) {
    P().counters[PlayerCounter::Funds] = 1500;
    L().Build(Funds::kList, true);
    Focus(0);
    Decide();
    // 10000 is more than 1500, so no such choice was offered.
    Decide(10000);   // more than the funds hold
    EXPECT_EQ(P().counters[PlayerCounter::Funds], 1500);
    EXPECT_EQ(P().funds[1].invested, 0);
}

TEST_F(FundListTest, AFullFundRefusesWithANotice) {
    P().counters[PlayerCounter::Funds] = 1000;
    // A fund at kFundsCap gets an alert in place of a question.
    P().funds[1].invested = kFundsCap;
    L().Build(Funds::kList, true);
    Focus(0);
    Decide();
    EXPECT_TRUE(w->scenes.sceneGadget.selecterMenu.choices.empty());
    EXPECT_FALSE(w->scenes.sceneGadget.selecterAlert.pages.empty());
    EXPECT_EQ(P().counters[PlayerCounter::Funds], 1000);
}

TEST_F(FundListTest, OnlyTheMenuDepthOfTheOpenListDecides) {
    P().counters[PlayerCounter::Funds] = 1000;
    L().Build(Funds::kList, true);
    // Depth 2 is not the open list's depth, so Decide asks nothing.
    Main().Record().menuDepth = 2;
    Focus(0);
    Decide();
    EXPECT_TRUE(w->scenes.sceneGadget.selecterMenu.choices.empty());
}

}  // namespace

// The town's own events over the sample data: the first member's greeting
// opens Market Row, the fund office greets the party on its first visit
// there, and from then on the harbor pays out what the funds earned.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

constexpr int kMarketFunds = 300;
constexpr int kIncome = 250;

int Place() { return PlayerInt(Block(), PlayerCounter::CurrentTownPlace); }
int Funds() { return PlayerInt(Block(), PlayerCounter::Funds); }
bool Talking() { return Record(SceneId::Message).isOpen != 0; }

// The town after a talk: no talk for a quarter of a second, notices clicked away.
// Each frame lets the clock run on as the game's loop waits for it, so that a
// voiced line ends with its voice.
bool TalkDone(int limit) {
    int quiet = 0;
    for (int i = 0; i < limit && quiet < 15; ++i) {
        KitAdvanceClock(17);
        StepFrames(1);
        DismissNotices();
        quiet = Talking() ? 0 : quiet + 1;
    }
    return quiet >= 15;
}

// A click on a place button, then frames until the party stands there.
bool GoTo(int x, int y, int place) {
    KitInjectMouseMove(x, y);
    StepFrames(6);
    Click(x, y);
    KitInjectMouseMove(1270, 715);
    return RunUntil([place] { return Place() == place; }, 120);
}

TEST(MarketEvents, TheFirstMembersGreetingOpensMarketRowAndItsButtons) {
    HeadlessGame game;
    game.Start(5);
    WriteSampleGame([](Player& p) {
        p.eventSeen[1645] = 0;
        p.eventSeen[85] = 0;
    });
    KitInjectMouseMove(1270, 715);
    EnterTheTown(2);
    ASSERT_TRUE(RunUntil([] { return Talking(); }, 200)) << "no greeting for the first member";
    ASSERT_TRUE(TalkDone(2000));
    EXPECT_EQ(Block().eventSeen[1645], 1);
    EXPECT_EQ(Block().eventSeen[85], 1) << "the greeting runs the market's opening";
    StepFrames(60);
    const std::vector<std::uint32_t> harbor = RunFrames(1);
    ASSERT_TRUE(GoTo(360, 158, 2)) << "no Market Row button";
    // The fund office greets the party, then the market's commands stand at
    // the right: the fund list opens from the first.
    ASSERT_TRUE(RunUntil([] { return Talking(); }, 200));
    ASSERT_TRUE(TalkDone(2000));
    StepFrames(80);
    const std::vector<std::uint32_t> market = RunFrames(1);
    EXPECT_TRUE(BoxChanged(harbor, market, 700, 130, 940, 186)) << "the market's first command";
    Click(820, 130 + 26);
    KitInjectMouseMove(1270, 715);
    StepFrames(40);
    EXPECT_EQ(g_sceneSet.main.fundList.listId, 71) << "the fund list did not open";
}

TEST(MarketEvents, TheFundOfficeGreetsOnTheFirstVisitAndTheHarborThenPaysOut) {
    HeadlessGame game;
    game.Start(5);
    WriteSampleGame([](Player& p) {
        PlayerInt(p, PlayerCounter::Funds) = kMarketFunds;
        FundRecord& fund = p.funds[1];
        fund.invested = 1000;
        fund.budget = 1000;
        fund.accruedIncome = kIncome;
    });
    KitInjectMouseMove(1270, 715);
    EnterTheTown(2);
    // Before the fund office has greeted the party nothing is paid out.
    StepFrames(300);
    ASSERT_EQ(Block().eventSeen[87], 0);
    EXPECT_EQ(Funds(), kMarketFunds) << "income paid before the fund office opened";
    ASSERT_TRUE(GoTo(360, 158, 2)) << "no Market Row button";
    ASSERT_TRUE(RunUntil([] { return Talking(); }, 200)) << "no greeting at the fund office";
    ASSERT_TRUE(TalkDone(2000));
    EXPECT_EQ(Block().eventSeen[87], 1);
    StepFrames(60);
    // Back at the harbor the income comes in.
    ASSERT_TRUE(GoTo(140, 158, 1)) << "no harbor button";
    EXPECT_TRUE(RunUntil([] { return Funds() == kMarketFunds + kIncome; }, 600)) << "funds " << Funds();
    // The office greets only once.
    TalkDone(2000);
    ASSERT_TRUE(GoTo(360, 158, 2));
    StepFrames(200);
    EXPECT_FALSE(Talking());
}

}  // namespace

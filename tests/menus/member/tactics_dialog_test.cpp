// Tactics: entering and leaving mirror mode, and stepping the link.
#include <gtest/gtest.h>

#include <memory>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "menus/member/scene_dialog_tactics.h"
#include "tests/menus/dialog_fixture.h"

namespace {

// Record index of the tactics dialog; OpenDialog marks it open.
constexpr int kTacticsScene = 80;
// Record of the choice dialog. Setting its closeStarted lets the tactics dialog read the answer
// placed on the selecter.
constexpr int kMenuChoice = 24;

// Makes roster slot r an in-use member with the given mirror flag and link. A link of -1 is what
// the tests expect after leaving mirror mode.
void Use(Player& p, int r, bool mirror, int link) {
    PlayerChara& m = p.roster[r];
    CharaInt(m, CharaField::Status) = kMemberStatusInUse;
    CharaInt(m, CharaField::Mirror) = mirror ? 1 : 0;
    CharaInt(m, CharaField::Link) = link;
    CharaInt(m, CharaField::RosterIndex) = r;
}

// Traced from the cases: upward from link 2, slots 3 and 4 are empty, 5 mirrors, 6 is empty, 7 is
// the member itself and 8 to 30 are empty, so the step lands on 31.
TEST(TacticsLink, StepsSkipSelfMirrorsAndEmptyBlocksAndWrap) {
    struct Case {
        const char* what;
        int link, step, expected;
    };
    // In use: 0, 2, 5 (mirroring), 7 (the member stepped), 31; the rest empty.
    const Case cases[] = {
        {"up to the next normal member", 0, 1, 2},
        {"over a mirroring member", 2, 1, 31},
        {"past 31 to 0", 31, 1, 0},
        {"below 0 to 31", 0, -1, 31},
        {"down over self", 31, -1, 2},
        {"a link outside the roster is none: up starts at 0", 99, 1, 0},
        {"a link outside the roster is none: down starts at 31", -7, -1, 31},
    };
    auto player = std::make_unique<Player>();
    player->ResetPlayer();
    for (int r : {0, 2, 31}) Use(*player, r, false, -1);
    Use(*player, 5, true, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Member 7 is rewritten each case, so only the link differs between cases.
        Use(*player, 7, true, c.link);
        EXPECT_EQ(StepTacticsLink(*player, 7, c.step), c.expected);
    }
    // No other member qualifies: the link stays.
    for (int r : {2, 31}) CharaInt(player->roster[r], CharaField::Status) = 0;
    Use(*player, 7, true, 0);
    CharaInt(player->roster[0], CharaField::Mirror) = 1;
    EXPECT_EQ(StepTacticsLink(*player, 7, 1), 0);
}

class TacticsDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        dialog = MakeScene<SceneDialogTactics>(kTacticsScene);
    }
    void TearDown() override {
        dialog.reset();
        DialogFixture::TearDown();
    }
    void OpenDialog() {
        // The record is marked open on both sides of Open, so it reads open through the idle
        // commands that follow.
        param->records[kTacticsScene].isOpen = 1;
        dialog->Open();
        param->records[kTacticsScene].isOpen = 1;
        for (int i = 0; i < 12; ++i) dialog->Command(InputCode::None);
    }
    // Decide on the mode button of list row i, then the question's answer.
    void SwitchRow(int i, int answer) {
        for (UIButton& b : dialog->grid.modeButtons) b.focused = 0;
        dialog->grid.modeButtons[i].focused = 1;
        dialog->Command(InputCode::Decide);
        if (answer == 0) return;
        sceneGadget->selecterMenu.answer = answer;
        // The answer goes on the selecter, and closeStarted on the choice record lets the next
        // Decide read it.
        param->records[kMenuChoice].closeStarted = 1;
        dialog->Command(InputCode::Decide);
    }
    PlayerChara& M(int r) { return file->player.roster[r]; }

    std::unique_ptr<SceneDialogTactics> dialog;
};

TEST_F(TacticsDialogTest, EnteringMirrorModeLinksTheFirstNormalMemberAndErasesSkills) {
    Use(file->player, 0, false, -1);
    Use(file->player, 9, false, -1);   // a reserve: a linked pair may not both stand in the party
    M(9).skills[4].value = 2;
    OpenDialog();
    // List row 1 is member 9, after member 0.
    EXPECT_EQ(dialog->grid.items[1].index, 9);
    SwitchRow(1, 2);   // "no" changes nothing
    EXPECT_EQ(CharaInt(M(9), CharaField::Mirror), 0);
    SwitchRow(1, 1);
    EXPECT_EQ(CharaInt(M(9), CharaField::Mirror), 1);
    // The link goes to member 0, the first normal member.
    EXPECT_EQ(CharaInt(M(9), CharaField::Link), 0);
    EXPECT_EQ(M(9).skills[4].value, 0);
    // Leaving mirror mode drops the link.
    SwitchRow(1, 1);
    EXPECT_EQ(CharaInt(M(9), CharaField::Mirror), 0);
    EXPECT_EQ(CharaInt(M(9), CharaField::Link), -1);
}

TEST_F(TacticsDialogTest, TooFewNormalMembersOrAFollowedMemberRaiseAnAlert) {
    Use(file->player, 0, false, -1);
    Use(file->player, 1, true, 0);
    OpenDialog();
    // Answer 0: an alert is expected in place of a question.
    SwitchRow(0, 0);   // member 0 is the only normal one, and member 1 follows it
    EXPECT_EQ(CharaInt(M(0), CharaField::Mirror), 0);
    EXPECT_EQ(sceneGadget->selecterAlert.pages.size(), 1u);
    // An openRequest of 0 shows that no question was asked.
    EXPECT_EQ(param->records[kMenuChoice].openRequest, 0);
    Use(file->player, 2, false, -1);
    SwitchRow(0, 0);   // two normal members now, but still followed
    EXPECT_EQ(sceneGadget->selecterAlert.pages.size(), 2u);
    EXPECT_EQ(param->records[kMenuChoice].openRequest, 0);
}

TEST_F(TacticsDialogTest, TheWheelOnALinkButtonStepsTheLinkAndElsewhereTurnsNoPage) {
    Use(file->player, 0, false, -1);
    Use(file->player, 1, true, 0);
    Use(file->player, 4, false, -1);
    OpenDialog();
    // Link button 1 belongs to member 1.
    dialog->grid.linkButtons[1].focused = 1;
    dialog->Command(InputCode::WheelUp);
    // From link 0, member 1 (self) and the empty slots 2 and 3 are passed over; 4 is next.
    EXPECT_EQ(CharaInt(M(1), CharaField::Link), 4);
    dialog->Command(InputCode::WheelUp);
    // Past 4 nothing qualifies up to 31, so the step wraps to 0.
    EXPECT_EQ(CharaInt(M(1), CharaField::Link), 0);
    dialog->grid.linkButtons[1].focused = 0;
    // With no link button focused, the wheel changes neither the link nor the page.
    dialog->Command(InputCode::WheelUp);
    EXPECT_EQ(CharaInt(M(1), CharaField::Link), 0);
    EXPECT_EQ(dialog->grid.page, 0);
}

}  // namespace

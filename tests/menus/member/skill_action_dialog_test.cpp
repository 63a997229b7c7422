// The skill action pick: which skills are listed, which can be picked, and
// what the town reads back.
#include <gtest/gtest.h>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "menus/base/dialog_exchange.h"
#include "menus/member/scene_dialog_skill_action.h"
#include "tests/menus/dialog_fixture.h"

namespace {

constexpr int kSkillActionScene = 31;

class SkillActionDialogTest : public DialogFixture {
protected:
    // Classes 1..3 get family equal to their id. Member 2 has main class 1 and sub class 2, so
    // only skills of families 1 and 2 can be listed.
    void SetUp() override {
        DialogFixture::SetUp();
        for (int c = 1; c <= 3; ++c) {
            UnitClassRow* row = data->UnitClass.Edit(c);
            row->valid = 1;
            row->ginou = c;
        }
        // id, family, category
        const int skills[][3] = {{1, 1, 3}, {2, 1, 1}, {3, 2, 2}, {4, 3, 4}, {5, 1, 4}, {6, 2, 5}};
        for (const auto& s : skills) {
            UnitSkillRow* row = data->UnitSkill.Edit(s[0]);
            row->valid = 1;
            row->family = s[1];
            row->category = s[2];
        }
        dialog = MakeScene<SceneDialogSkillAction>(kSkillActionScene);
        PlayerChara& m = file->player.roster[2];
        CharaInt(m, CharaField::MainClass) = 1;
        CharaInt(m, CharaField::SubClass) = 2;
        m.skills[1].value = 1;
        // Skill 1 is learned and listable. Skill 4 is learned, but its family 3 is on neither
        // class, so it must stay out of the list.
        m.skills[4].value = 2;   // learned, but of a family neither class has
        SelectedMember(*param) = 2;
        // -1 is the "nothing chosen" value; the cases below check whether Decide overwrote it.
        ChosenActionSkill(*param) = -1;
        param->records[kSkillActionScene].isOpen = 1;
        dialog->Open();
        param->records[kSkillActionScene].isOpen = 1;
        for (int i = 0; i < 12; ++i) dialog->Command(InputCode::None);
    }
    void TearDown() override {
        dialog.reset();
        DialogFixture::TearDown();
    }
    // b = -1 leaves no button focused, standing for nothing under the mouse.
    void DecideOn(int b) {
        for (UIButton& button : dialog->grid.buttons) button.focused = 0;
        if (b >= 0) dialog->grid.buttons[b].focused = 1;
        dialog->Command(InputCode::Decide);
    }
    // Clears what the last close left, as the next open would.
    void Reopen() {
        SceneRecord& r = param->records[kSkillActionScene];
        r.closeRequest = 0;
        r.closing = 0;
        r.closeStarted = 0;
        r.isOpen = 1;
    }
    // True once a close is requested or under way, the sign that a pick ended the dialog.
    bool Closing() { return param->records[kSkillActionScene].closeRequest || param->records[kSkillActionScene].closing; }

    std::unique_ptr<SceneDialogSkillAction> dialog;
};

// Item 0 has index 0, an entry ahead of the skills that a pick returns as 0. Four items fill
// indices 0..3, so lastIndex reads 3.
TEST_F(SkillActionDialogTest, TheActionSkillsOfTheTwoClassFamiliesAreListed) {
    const MenuRow* items = dialog->grid.items;
    EXPECT_EQ(items[0].index, 0);
    EXPECT_EQ(items[1].index, 1);
    EXPECT_FALSE(items[1].masked);
    EXPECT_EQ(items[2].index, 3);   // unlearned: listed grey
    EXPECT_TRUE(items[2].masked);
    EXPECT_EQ(items[3].index, 5);
    EXPECT_FALSE(items[4].used);    // 2 and 6 are of other categories, 4 of another family
    EXPECT_EQ(param->records[kSkillActionScene].lastIndex[0][0], 3);
}

TEST_F(SkillActionDialogTest, PicksReturnTheSkillOrZeroAndCancelReturnsMinusOne) {
    struct Case { int button; int chosen; bool closes; };
    // Button 2 is the masked skill 3 and button -1 is nothing: both leave -1 and stay open. Button
    // 1 returns skill 1 and button 0 returns 0, and both close.
    const Case cases[] = {{2, -1, false}, {-1, -1, false}, {1, 1, true}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ChosenActionSkill(*param) = -1;
        Reopen();
        DecideOn(c.button);
        EXPECT_EQ(ChosenActionSkill(*param), c.chosen);
        EXPECT_EQ(Closing(), c.closes);
    }
    // Cancel writes -1 over any earlier value, here 7, and closes.
    ChosenActionSkill(*param) = 7;
    Reopen();
    dialog->Command(InputCode::Cancel);
    EXPECT_EQ(ChosenActionSkill(*param), -1);
    EXPECT_TRUE(Closing());
}

TEST_F(SkillActionDialogTest, AHundredRowsAtMost) {
    // 190 more listable skills push past the cap, so the list stops at item 99. With lastPage 2,
    // pages hold 48 items and page 2 starts at item 96.
    for (int s = 10; s < 200; ++s) {
        UnitSkillRow* row = data->UnitSkill.Edit(s);
        row->valid = 1;
        row->family = 1;
        row->category = 3;
    }
    dialog->grid.Build(0, true);
    EXPECT_EQ(param->records[kSkillActionScene].lastIndex[0][0], 99);
    EXPECT_EQ(dialog->grid.lastPage, 2);
    // Items 96..99 on the last page; cursor cells 45..47 have no button.
    dialog->grid.page = 2;
    *dialog->grid.CursorCell(0, 0) = 46;
    // Cell 46 on page 2 would be item 142, beyond the rows filled, so nothing is chosen and -1
    // stays.
    dialog->Command(InputCode::Decide);
    EXPECT_EQ(ChosenActionSkill(*param), -1);
}

}  // namespace

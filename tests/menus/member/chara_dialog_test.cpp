// The appearance choice: who is on offer, who is taken, and leaving when
// nothing is left to wear.
#include <gtest/gtest.h>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "menus/base/dialog_exchange.h"
#include "menus/member/scene_dialog_chara.h"
#include "tests/menus/dialog_fixture.h"

namespace {

constexpr int kCharaScene = 75;

class CharaDialog : public DialogFixture {};

TEST_F(CharaDialog, OfferedTakenAndLeavingWithNothingToWear) {
    // 1 from the start, 2 after event 40, 3 never offered.
    struct Row { int id, unlocked, event, byEvent; };
    for (const Row& r : {Row{1, 1, 0, 0}, Row{2, 0, 40, 1}, Row{3, 0, 0, 0}}) {
        UnitCharaRow* row = data->UnitChara.Edit(r.id);
        row->valid = 1;
        row->unlocked = static_cast<std::uint8_t>(r.unlocked);
        row->joinEvent = r.event;
        row->triggerEvent = r.byEvent;
    }
    auto dialog = MakeScene<SceneDialogChara>(kCharaScene);
    Player& p = file->player;
    const auto open = [&] {
        param->records[kCharaScene].isOpen = 1;
        dialog->Open();
        param->records[kCharaScene].isOpen = 1;
        for (int i = 0; i < 12; ++i) dialog->Command(InputCode::None);
    };
    open();
    EXPECT_EQ(dialog->grid.items[0].index, 1);
    EXPECT_FALSE(dialog->grid.items[1].used);   // event 40 not seen yet
    p.eventSeen[40] = 1;
    CharaInt(p.roster[4], CharaField::Appearance) = 1;
    open();
    EXPECT_TRUE(dialog->grid.items[0].masked);
    EXPECT_EQ(dialog->grid.items[1].index, 2);
    // Cancel does nothing while a character can be chosen.
    dialog->Command(InputCode::Cancel);
    EXPECT_EQ(param->records[kCharaScene].isOpen, 1);
    // A taken character cannot be asked about.
    dialog->grid.buttons[0].focused = 1;
    dialog->Command(InputCode::Decide);
    EXPECT_EQ(param->records[24].openRequest, 0);

    CharaInt(p.roster[5], CharaField::Appearance) = 2;
    ChosenAppearance(*param) = 7;
    open();
    EXPECT_EQ(dialog->grid.ChoosableCount(), 0);
    dialog->Command(InputCode::Cancel);
    EXPECT_EQ(param->records[kCharaScene].isOpen, 0);
    EXPECT_EQ(ChosenAppearance(*param), 7);
}

// The character under the mouse is the cursor the arrows move on from; the
// cursor they move shows nothing and chooses nothing: Decide asks only
// about the character under the mouse.
TEST_F(CharaDialog, TheArrowsMoveACursorThatChoosesNothing) {
    for (int id = 1; id <= 9; ++id) {
        UnitCharaRow* row = data->UnitChara.Edit(id);
        row->valid = 1;
        row->unlocked = 1;
    }
    auto dialog = MakeScene<SceneDialogChara>(kCharaScene);
    SceneRecord& rec = param->records[kCharaScene];
    rec.isOpen = 1;
    dialog->Open();
    rec.isOpen = 1;
    for (int i = 0; i < 12; ++i) dialog->Command(InputCode::None);
    dialog->grid.buttons[4].focused = 1;
    dialog->Command(InputCode::None);
    EXPECT_EQ(rec.cursor[0][0], 4);
    dialog->grid.buttons[4].focused = 0;
    dialog->Command(InputCode::Right);
    EXPECT_EQ(rec.cursor[0][0], 5);
    dialog->Command(InputCode::None);
    EXPECT_EQ(dialog->grid.HoveredItem(), -1);
    dialog->Command(InputCode::Decide);
    EXPECT_EQ(param->records[24].openRequest, 0);
}

}  // namespace

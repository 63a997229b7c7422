// The formation: who may take a party slot, and the swap itself.
#include <gtest/gtest.h>

#include <memory>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "menus/base/dialog_exchange.h"
#include "menus/member/scene_dialog_position.h"
#include "tests/menus/dialog_fixture.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kPositionScene = 81;

// Turns roster entry r into a member with the given status, no link and its own roster index. Its
// current HP is hp out of a final 50. The tests give each member a different current HP, so
// reading HP tells who sits in a slot after a swap.
void MakeMember(Player& p, int r, int hp, int status) {
    PlayerChara& m = p.roster[r];
    CharaInt(m, CharaField::Status) = status;
    CharaInt(m, CharaField::Link) = -1;
    CharaInt(m, CharaField::RosterIndex) = r;
    StatusValue(m, kStatusHp, StatusField::Current) = hp;
    StatusValue(m, kStatusHp, StatusField::Final) = 50;
}

// Each case resets the player, fills party slots 0..2 with standing members at HP 30, and asks
// whether roster member 9 may take slot 0. Status 1 is refused only when CurrentDungeon is
// nonzero. Links count only between members inside the roster, other than the slot being replaced.
TEST(Formation, WhoMayTakeAPartySlot) {
    struct Case {
        const char* what;
        int reserveHp, reserveStatus, dungeon;
        int reserveLink, partyLink;   // links of member 9 and of party member 1; slot 0 is replaced
        bool allowed;
    };
    const Case cases[] = {
        {"a standing member", 10, 2, 0, -1, -1, true},
        {"HP 0", 0, 2, 0, -1, -1, false},
        {"open block in the town", 10, 1, 0, -1, -1, true},
        {"open block in a dungeon", 10, 1, 3, -1, -1, false},
        {"linked to another party member", 10, 2, 0, 1, -1, false},
        {"another party member links to it", 10, 2, 0, -1, 9, false},
        {"both link to one member", 10, 2, 0, 20, 20, false},
        {"linked to the slot it replaces", 10, 2, 0, 0, 9, true},
        {"a link outside the roster is no link", 10, 2, 0, 77, 77, true},
    };
    // One Player serves every case; ResetPlayer at the top of each loop clears what the previous
    // case wrote.
    auto player = std::make_unique<Player>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->ResetPlayer();
        for (int r = 0; r < 3; ++r) MakeMember(*player, r, 30, 2);
        MakeMember(*player, 9, c.reserveHp, c.reserveStatus);
        player->counters[PlayerCounter::CurrentDungeon] = c.dungeon;
        CharaInt(player->roster[9], CharaField::Link) = c.reserveLink;
        CharaInt(player->roster[1], CharaField::Link) = c.partyLink;
        EXPECT_EQ(CanTakePlace(*player, 9, 0), c.allowed);
    }
}

// The dialog over empty tables, opened for party slot 0, its lock-out over.
class FormationDialog : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        dialog = MakeScene<SceneDialogPosition>(kPositionScene);
    }
    void TearDown() override {
        dialog.reset();
        DialogFixture::TearDown();
    }
    // SelectedMember 0 opens the dialog for party slot 0. isOpen is written both before and after
    // Open, so the record reads open whatever Open itself left there.
    void Open() {
        SelectedMember(*param) = 0;
        param->records[kPositionScene].isOpen = 1;
        dialog->Open();
        param->records[kPositionScene].isOpen = 1;
        for (int i = 0; i < 12; ++i) dialog->Command(InputCode::None);
    }
    // Reads current HP, the value MakeMember made distinct per member, so a swap shows as two HP
    // values exchanged.
    int Hp(int r) const { return StatusValue(file->player.roster[r], kStatusHp, StatusField::Current); }

    std::unique_ptr<SceneDialogPosition> dialog;
};

TEST_F(FormationDialog, DecideSwapsTheHoveredReserveIntoTheSlot) {
    Player& p = file->player;
    // Slot 0 holds HP 30. Member 8 is down and listed first, on button 0. Member 30 holds HP 40,
    // and lastPage 1 means its item 22 falls on a second page.
    MakeMember(p, 0, 30, 2);
    MakeMember(p, 8, 0, 2);    // down: refused
    MakeMember(p, 30, 40, 2);  // on the second page, item 22
    Open();
    EXPECT_EQ(dialog->grid.lastPage, 1);

    dialog->grid.buttons[0].focused = 1;   // member 8
    dialog->Command(InputCode::Decide);
    EXPECT_EQ(Hp(0), 30);
    EXPECT_EQ(param->handover.PartyChanged, 0);

    // Right leaves the page at 0 while WheelDown turns it, so only the wheel reaches member 30.
    dialog->Command(InputCode::Right);     // the arrows do nothing here
    EXPECT_EQ(dialog->grid.page, 0);
    dialog->Command(InputCode::WheelDown);
    EXPECT_EQ(dialog->grid.page, 1);
    dialog->grid.buttons[0].focused = 0;
    dialog->grid.buttons[1].focused = 1;   // item 22: member 30
    dialog->Command(InputCode::Decide);
    // The swap exchanges the two roster entries: slot 0 now reads 40, member 30 reads 30.
    // PartyChanged is raised and the dialog closes.
    EXPECT_EQ(Hp(0), 40);
    EXPECT_EQ(Hp(30), 30);
    EXPECT_EQ(param->handover.PartyChanged, 1);
    EXPECT_EQ(param->records[kPositionScene].isOpen, 0);
}

TEST_F(FormationDialog, InBattleItWaitsWhileQueuedResultsStillNameTheParty) {
    Player& p = file->player;
    MakeMember(p, 0, 30, 2);
    MakeMember(p, 8, 40, 2);
    // With a battle active and partyBusy set, the candidates are built masked and Decide leaves
    // slot 0 untouched.
    param->battle.BattleActive = 1;
    param->battle.partyBusy = 1;
    Open();
    EXPECT_EQ(dialog->grid.items[0].masked, 1);
    dialog->grid.buttons[0].focused = 1;   // member 8
    dialog->Command(InputCode::Decide);
    EXPECT_EQ(Hp(0), 30);
    EXPECT_EQ(param->handover.PartyChanged, 0);

    // Once the queues have played the same choice swaps.
    param->battle.partyBusy = 0;
    // Masks are set when the list is built, so clearing partyBusy has no effect until Build runs
    // again.
    dialog->grid.Build(dialog->grid.listId, false);
    EXPECT_EQ(dialog->grid.items[0].masked, 0);
    dialog->Command(InputCode::Decide);
    EXPECT_EQ(Hp(0), 40);
    EXPECT_EQ(param->handover.PartyChanged, 1);

    // Outside a battle a stale byte changes nothing.
    param->battle.BattleActive = 0;
    // partyBusy is read only while BattleActive is set; a rebuild outside battle leaves the item
    // unmasked.
    param->battle.partyBusy = 1;
    dialog->grid.Build(dialog->grid.listId, false);
    EXPECT_EQ(dialog->grid.items[0].masked, 0);
}

}  // namespace

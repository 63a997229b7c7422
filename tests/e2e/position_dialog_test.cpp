// The formation opened over the town: a click on the reserve member's box
// brings it into the party slot, and the save block shows the swap.
#include <gtest/gtest.h>

#include "menus/base/dialog_exchange.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

TEST(PositionDialog, AClickOnAReserveSwapsItIntoTheParty) {
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    Player& p = g_managerFile.player;
    PlayerChara& reserve = p.roster[8];
    reserve = p.roster[0];
    const std::u16string name = u"Bryn";
    std::copy(name.begin(), name.end() + 1, reserve.name);
    CharaInt(reserve, CharaField::RosterIndex) = 8;
    CharaInt(reserve, CharaField::WeaponSlot) = -1;
    StatusValue(p.roster[0], kStatusHp, StatusField::Current) = 30;
    StatusValue(reserve, kStatusHp, StatusField::Current) = 30;

    SceneParam& param = g_sceneSet.param;
    KitInjectMouseMove(1200, 700);
    const std::vector<std::uint32_t> town = EnterTheTown(60);

    SelectedMember(param) = 0;
    param.handover.PartyChanged = 0;
    param.records[SceneId::Position].openRequest = 1;
    const std::vector<std::uint32_t> open = RunFrames(40);
    EXPECT_FALSE(g_sceneSet.dialogPosition.grid.items[0].masked);
    // The reserve's box stands over the blurred town; the empty blocks too.
    EXPECT_TRUE(BoxChanged(town, open, 40, 46, 270, 116));
    EXPECT_TRUE(BoxChanged(town, open, 440, 46, 670, 116));

    KitInjectMouseMove(150, 60);
    StepFrames(3);
    KitInjectMouseButton(1, true);
    StepFrames(2);
    KitInjectMouseButton(1, false);
    StepFrames(30);
    EXPECT_EQ(std::u16string(p.roster[0].name), u"Bryn");
    EXPECT_EQ(std::u16string(p.roster[8].name), u"Arin");
    EXPECT_EQ(param.handover.PartyChanged, 1);
    EXPECT_FALSE(param.records[SceneId::Position].isOpen);

}

}  // namespace

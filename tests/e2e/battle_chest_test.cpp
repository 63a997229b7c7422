// The chest screen after a won battle drawn headless over the sample data,
// probed by its pixels: the chest, the buttons of each step and the typing.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_chest.h"
#include "framework/globals.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

namespace {

using namespace sample_game;

class ChestScreenShot : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Start();
        // The main scene outlives a test: the chest starts untouched in each.
        InterfaceBattleChest& box = Chest();
        box.chestTrap = 0;
        box.chestOpened = box.chestInspected = box.trapShown = box.partyWiped = box.forcedLeave = 0;
        Battle().resultOffset = 0;
        Step(0, 0);
    }
    static InterfaceBattle& Battle() { return g_sceneSet.main.battle; }
    static InterfaceBattleChest& Chest() { return *Battle().chest; }
    static void Step(int depth, int cursor) {
        SceneRecord& record = *Battle().context.record;
        record.menuDepth = depth;
        record.cursor[kResultList][0] = cursor;
    }
    // One frame of the chest screen alone, at the draw offset the battle gives it.
    static std::vector<std::uint32_t> Shoot() {
        KitSetDrawTarget(KitBackScreen);
        KitClearDrawTarget(nullptr);
        g_managerGraphic.LoadCgSheet(13);
        g_managerGraphic.offsetX = 0;
        g_managerGraphic.offsetY = Battle().resultOffset;
        Battle().DrawChest();
        g_managerGraphic.offsetY = 0;
        std::vector<std::uint32_t> shown;
        EXPECT_TRUE(KitReadBackScreen(shown));
        for (auto& px : shown) px &= 0xFFFFFF;
        return shown;
    }

    sample_game::HeadlessGame game_;
};

// Pictures of the sample data (the chest screen's layout stands at 40, 40).
constexpr std::uint32_t kClosedChest = 0x7A4A1E, kOpenChest = 0xE0B040;
constexpr std::uint32_t kOpenIcon = 0x40A040, kInspectIcon = 0x4060C0, kLeaveIcon = 0x806060;

TEST_F(ChestScreenShot, TheClosedChestRisesWithThePanelAndItsButtonsWaitForIt) {
    Battle().resultOffset = 300;
    std::vector<std::uint32_t> shown = Shoot();
    EXPECT_TRUE(Near(At(shown, 60, 360), kClosedChest, 8)) << std::hex << At(shown, 60, 360);
    EXPECT_FALSE(Near(At(shown, 60, 60), kClosedChest, 8));
    EXPECT_FALSE(Near(At(shown, 80, 575), kOpenIcon, 8));   // no buttons while it rises

    Battle().resultOffset = 0;
    shown = Shoot();
    EXPECT_TRUE(Near(At(shown, 60, 60), kClosedChest, 8)) << std::hex << At(shown, 60, 60);
    EXPECT_TRUE(Near(At(shown, 80, 275), kOpenIcon, 8)) << std::hex << At(shown, 80, 275);
    EXPECT_TRUE(Near(At(shown, 510, 275), kInspectIcon, 8)) << std::hex << At(shown, 510, 275);
    EXPECT_TRUE(Near(At(shown, 510, 365), kLeaveIcon, 8)) << std::hex << At(shown, 510, 365);

    // Inspected: the inspect cell shows the message frame behind it.
    Chest().chestInspected = 1;
    shown = Shoot();
    EXPECT_FALSE(Near(At(shown, 510, 275), kInspectIcon, 40)) << std::hex << At(shown, 510, 275);
    EXPECT_TRUE(Near(At(shown, 510, 365), kLeaveIcon, 8));
}

TEST_F(ChestScreenShot, TheOpenedChestShowsUnlessTheTrapTookTheScene) {
    Chest().chestOpened = 1;
    Step(2, 0);
    std::vector<std::uint32_t> shown = Shoot();
    EXPECT_TRUE(Near(At(shown, 60, 60), kOpenChest, 8)) << std::hex << At(shown, 60, 60);
    Chest().trapShown = 1;
    shown = Shoot();
    EXPECT_FALSE(Near(At(shown, 60, 60), kOpenChest, 40));
    EXPECT_FALSE(Near(At(shown, 60, 60), kClosedChest, 40));
    Chest().trapShown = 0;
}

TEST_F(ChestScreenShot, TheDisarmListMarksTheSuspectedTraps) {
    for (TrapCandidate& c : Chest().candidates) c.suspected = 0;
    Chest().candidates[4].suspected = 1;
    Step(1, 2);
    const std::vector<std::uint32_t> shown = Shoot();
    // Cell j stands at (70 + 285 (j mod 3), 265 + 85 (j div 3)).
    const std::uint32_t plain = At(shown, 70 + 8, 265 + 30);
    const std::uint32_t suspected = At(shown, 355 + 8, 350 + 30);
    EXPECT_GT(Channel(suspected, 16), Channel(suspected, 8) + 60) << std::hex << suspected;
    EXPECT_LT(std::abs(Channel(plain, 16) - Channel(plain, 8)), 30) << std::hex << plain;
    // The chest buttons are not offered in the list.
    EXPECT_FALSE(Near(At(shown, 80, 275), kOpenIcon, 8));
}

TEST_F(ChestScreenShot, TheMessageIsTypedOutFromItsFirstCharacter) {
    Battle().RestartChestText();
    const std::vector<std::uint32_t> first = Shoot();
    EXPECT_EQ(Battle().chestTextDone, 0);
    Battle().chestReveal = 200;
    const std::vector<std::uint32_t> whole = Shoot();
    EXPECT_EQ(Battle().chestTextDone, 1);
    // Past the first character the line is only there once typed.
    EXPECT_TRUE(BoxChanged(first, whole, 100, 215, 600, 255));
}

}  // namespace

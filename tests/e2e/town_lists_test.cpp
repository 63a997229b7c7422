// From the town over the sample game: the dungeon list sends the party into
// the cellar's first floor, and the achievement history opens from its
// command, shows its entries and closes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "field/dungeon/dungeon_floor.h"
#include "menus/base/dialog_exchange.h"
#include "menus/dialogs/scene_dialog_library.h"
#include "menus/town/menu_main_dungeon_list.h"
#include "kit/kit.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

// The sample game in town with its member standing.
class TownLists : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Start();
        ASSERT_NO_FATAL_FAILURE(WriteSampleGame());
        PlayerChara& member = g_managerFile.player.roster[0];
        StatusValue(member, kStatusHp, StatusField::Current) = 9999;   // held to the maximum
        town_ = EnterTheTown(150);
    }

    HeadlessGame game_;
    std::vector<std::uint32_t> town_;
};

TEST_F(TownLists, TheDungeonListSetsOutForTheCellarsFirstFloor) {
    SceneParam& param = g_sceneSet.param;
    SceneRecord& main = param.records[SceneId::Main];
    Player& p = g_managerFile.player;
    ASSERT_GT(StatusValue(p.roster[0], kStatusHp, StatusField::Current), 0);

    // "Dungeons" is the harbor's first command; the list slides in.
    Click(820, 156);
    KitInjectMouseMove(1200, 700);
    const std::vector<std::uint32_t> list = RunFrames(60);
    if (const char* folder = std::getenv("GALVORNE_SHOTS"))
        KitSaveBackScreenPng(std::string(folder) + "/town_dungeon_list.png");
    EXPECT_EQ(main.menuDepth, 1);
    EXPECT_TRUE(BoxChanged(town_, list, 60, 120, 380, 156));   // the cellar's row
    // The floor column's pane hides the member's portrait behind it: one dark
    // colour under the floor rows, no streaks of the face.
    for (int y = 170; y < 530; y += 4)
        for (int x : {406, 470, 534}) ASSERT_EQ(At(list, x, y), 0x101018u) << x << "," << y;
    EXPECT_EQ(PlayerInt(p, MenuMainDungeonList::kTabFilterCounter), MenuMainDungeonList::kTabAll);

    // Resting on the cellar chooses it; the floor list offers 1F.
    KitInjectMouseMove(200, 138);
    const std::vector<std::uint32_t> chosen = RunFrames(5);
    EXPECT_EQ(PlayerInt(p, MenuMainDungeonList::kChosenDungeonCounter), 1);
    EXPECT_EQ(PlayerInt(p, MenuMainDungeonList::kChosenFloorCounter), 1);
    EXPECT_TRUE(BoxChanged(list, chosen, 60, 120, 380, 156));   // hovered, then chosen

    Click(200, 138);
    StepFrames(10);
    Answer(1);
    EXPECT_EQ(main.takesInput, 0);   // the wait and the fade take no input
    StepFrames(60);
    EXPECT_EQ(PlayerInt(p, PlayerCounter::CurrentDungeon), 1);
    EXPECT_EQ(PlayerInt(p, PlayerCounter::CurrentFloor), 1);
    const std::vector<std::uint32_t> floor = RunFrames(120);
    EXPECT_EQ(param.floor.built, 1);
    ASSERT_NE(param.floor.player, nullptr);
    EXPECT_EQ(main.menuDepth, 0);
    EXPECT_EQ(main.takesInput, 1);
    // The floor is drawn in the field window where the town was.
    EXPECT_TRUE(BoxChanged(town_, floor, 300, 150, 700, 450));
    // The automatic saves were written before setting out.
    Player saved;
    ASSERT_TRUE(ManagerFile::LoadSlot(saved, 15));
    EXPECT_EQ(saved.counters[PlayerCounter::CurrentDungeon], 0);
}

TEST_F(TownLists, TheHistoryOpensFromItsCommandAndCloses) {
    SceneParam& param = g_sceneSet.param;
    SceneRecord& history = param.records[SceneId::History];

    // "History" is the harbor's sixth command.
    Click(820, 130 + 62 * 5 + 26);
    KitInjectMouseMove(1200, 700);
    const std::vector<std::uint32_t> open = RunFrames(40);
    ASSERT_EQ(history.isOpen, 1);
    const MenuDialogAchivementHistory& list = g_sceneSet.dialogHistory.list;
    EXPECT_EQ(list.entries[0].index, 1);
    EXPECT_EQ(list.totalCount, 4);   // two of growth, two of kills
    if (const char* folder = std::getenv("GALVORNE_SHOTS"))
        KitSaveBackScreenPng(std::string(folder) + "/town_history.png");
    // The first entry's button stands over the blurred town.
    EXPECT_TRUE(BoxChanged(town_, open, 20, 76, 260, 110));
    // Between the rows and columns one dark pane hides the member's portrait.
    for (int y = 80; y < 600; y += 38) ASSERT_EQ(At(open, 265, y), 0x101018u) << y;
    for (int x = 30; x < 1260; x += 50) ASSERT_EQ(At(open, x, 112), 0x101018u) << x;

    KitInjectMouseButton(2, true);   // a right click cancels
    StepFrames(2);
    KitInjectMouseButton(2, false);
    StepFrames(30);
    EXPECT_EQ(history.isOpen, 0);
    EXPECT_EQ(param.records[SceneId::Main].menuDepth, 0);
}

// The materials library over the sample data: its cells lie below the help
// band, and the pointer resting on an obtained material shows it in the
// panel and marks it viewed.
TEST_F(TownLists, TheMaterialsLibraryAnswersThePointer) {
    const ManagerGadgetData& data = g_managerGadgetData;
    Player& p = g_managerFile.player;
    const MenuDialogLibraryItem& list = g_sceneSet.dialogLibraryItem.list;
    g_sceneSet.param.records[SceneId::LibraryItem].openRequest = 1;
    KitInjectMouseMove(1270, 715);
    StepFrames(40);
    ASSERT_EQ(g_sceneSet.param.records[SceneId::LibraryItem].isOpen, 1);
    const int material = list.entries[0].index;
    ASSERT_GT(material, 0);
    p.materials[material].obtained = 1;
    // Reopened, the material is listed as obtained.
    Press(KitKey::X);
    StepFrames(30);
    g_sceneSet.param.records[SceneId::LibraryItem].openRequest = 1;
    const std::vector<std::uint32_t> idle = RunFrames(40);
    ASSERT_FALSE(list.entries[0].masked);
    const UIButton& cell = list.buttons[0];
    const int helpBottom = data.DesignScreenChild[280].y + data.Image[data.DesignScreenChild[280].image].height;
    EXPECT_GE(cell.y1, helpBottom) << "the first row lies under the help band";

    KitInjectMouseMove((cell.x1 + cell.x2) / 2, (cell.y1 + cell.y2) / 2);
    const std::vector<std::uint32_t> shown = RunFrames(5);
    EXPECT_EQ(g_managerFile.systemSave.materialViewed[material], 1);
    // The panel's text line under the window's speaker plate.
    EXPECT_TRUE(BoxChanged(idle, shown, 240, 585, 900, 660));
}

}  // namespace

// How the sample data's screens look in each language: texts sit in the
// middle of their rows, and pictures carry no words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/globals.h"
#include "menus/dialogs/scene_dialog_library.h"
#include "menus/town/menu_main_item_list.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

// The first and one past the last row between y1 and y2 where two pictures
// differ inside x1..x2; {y2, y2} when they do not.
std::pair<int, int> ChangedRows(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x1,
                                int y1, int x2, int y2) {
    int top = y2, bottom = y2;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (At(a, x, y) != At(b, x, y)) {
                if (top == y2) top = y;
                bottom = y + 1;
                break;
            }
    return {top, bottom};
}

// The enemy library's names, as the player reads them: the ink of each
// language's name has its middle within a pixel of its row's middle.
TEST(SampleDataLayout, TheEnemyLibrarysNamesSitInTheMiddleOfTheirRows) {
    constexpr int kRow = 544, kLabel = 545, kCount = 546;
    HeadlessGame game;
    game.Start();
    WriteSampleGame([](Player& p) { std::fill(std::begin(p.kills), std::end(p.kills), 1); });
    KitInjectMouseMove(1270, 715);
    EnterTheTown(150);
    Record(SceneId::LibraryEnemy).openRequest = 1;
    StepFrames(40);
    ASSERT_EQ(Record(SceneId::LibraryEnemy).isOpen, 1);
    MenuDialogLibraryEnemy& list = g_sceneSet.dialogLibraryEnemy.list;
    ASSERT_GT(list.entryCount, 0);
    const ManagerGadgetData& data = g_managerGadgetData;
    const int top = g_managerGraphic.PlaceChildY(kRow, 0, -1);
    const int bottom = top + data.Image[data.DesignScreenChild[kRow].image].height;
    const int left = g_managerGraphic.PlaceChildX(kLabel, 0, -1), right = g_managerGraphic.PlaceChildX(kCount, 0, -1);
    MenuRow& entry = list.entries[0];
    for (const auto& [language, tag] : kFourLanguages) {
        SCOPED_TRACE(tag);
        SetGameLanguage(language);
        entry.label.clear();
        const std::vector<std::uint32_t> bare = RunFrames(2);
        entry.label = data.UnitEnemyIndivid[entry.index].GetText2();
        const std::vector<std::uint32_t> named = RunFrames(2);
        const auto [inkTop, inkBottom] = ChangedRows(bare, named, left, top - 10, right, bottom + 10);
        ASSERT_LT(inkTop, inkBottom) << "the name shows";
        EXPECT_GE(inkTop, top);
        EXPECT_LE(inkBottom, bottom);
        // Each language has its own font size, so the middles may part by a pixel.
        EXPECT_LE(std::abs((inkTop + inkBottom) - (top + bottom)), 2)
            << "the name's ink from " << inkTop << " to " << inkBottom << " in the row from " << top << " to " << bottom;
    }
}

// The workshop's stat grid, in every language: each cell is labelled by its
// stat's mark (the picture's own colour shows at the cell's left end), no
// word is drawn in any cell, and the hovered cell names its stat above in
// the player's language.
TEST(SampleDataLayout, TheWorkshopsStatCellsShowMarksNotWords) {
    constexpr int kCell = 439, kMarkColour = 0xF0E0B0;
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    KitInjectMouseMove(640, 700);
    EnterTheTown(150);
    // The harbor's fourth command: the crafting list.
    Click(820, 130 + 62 * 3 + 26);
    StepFrames(40);
    ASSERT_EQ(g_sceneSet.main.itemList.listId, MenuMainItemList::kCraftList);
    const ManagerGadgetData& data = g_managerGadgetData;
    const ImageRow& cellPicture = data.Image[data.DesignScreenChild[kCell].image];
    struct Box {
        int x1, y1, x2, y2;
    };
    std::vector<Box> cells;
    for (int i = 0; i < 8; ++i) {
        const int x = g_managerGraphic.PlaceChildX(kCell, i % 2, -1), y = g_managerGraphic.PlaceChildY(kCell, i / 2, -1);
        cells.push_back({x, y, x + cellPicture.width, y + cellPicture.height});
    }
    // The pointer on the first cell: the attack of a weapon or the defence of the rest.
    KitInjectMouseMove((cells[0].x1 + cells[0].x2) / 2, (cells[0].y1 + cells[0].y2) / 2);
    PumpedSteps(3);
    const int firstStat = g_sceneSet.main.itemList.lastEquipKind == 1 ? 1 : 2;
    for (const auto& [language, tag] : kFourLanguages) {
        SCOPED_TRACE(tag);
        SetGameLanguage(language);
        std::vector<KitTextExtent> drawn;
        KitSetTextWatch([&drawn](const KitTextExtent& e) {
            if (e.target == KitBackScreen) drawn.push_back(e);
        });
        const std::vector<std::uint32_t> shown = PumpedFrames(2);
        KitSetTextWatch(nullptr);
        for (const KitTextExtent& e : drawn)
            for (const Box& c : cells)
                EXPECT_FALSE(e.x < c.x2 && c.x1 < e.x + e.width && e.y < c.y2 && c.y1 < e.y + e.height)
                    << "a text in a stat cell at " << e.x << "," << e.y;
        for (const Box& c : cells) {
            int mark = 0;
            for (int y = c.y1; y < c.y2; ++y)
                for (int x = c.x1; x < c.x1 + 40; ++x) mark += At(shown, x, y) == kMarkColour;
            EXPECT_GT(mark, 20) << "the mark of the cell at " << c.x1 << "," << c.y1;
        }
        EXPECT_EQ(g_sceneSet.param.upperLog.GetText(), data.UnitCharaStatus[firstStat].GetName());
    }
}

}  // namespace

// How the sample data's screens look in each language's font: texts sit in
// the middle of their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/globals.h"
#include "menus/dialogs/scene_dialog_library.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

constexpr std::pair<int, const char*> kLanguages[] = {{0, "ja"}, {1, "en"}, {2, "zh-Hant"}, {3, "zh-Hans"}};

void SetLanguage(int language) {
    System().options[SystemSave::kOptionLanguage] = language;
    g_managerGraphic.language = language;
}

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
    for (const auto& [language, tag] : kLanguages) {
        SCOPED_TRACE(tag);
        SetLanguage(language);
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

}  // namespace

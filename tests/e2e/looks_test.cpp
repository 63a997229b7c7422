// How the town's dialogs look over the sample game: the achievement history's
// empty cells stay inside their columns, the blurred backdrop keeps the
// colours of the screen behind it, and the roster panel's page guide does not
// show under a dialog that has one page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

namespace {

using namespace sample_game;

TEST(Looks, TheHistoryOverTheTownKeepsItsCellsItsColoursAndNoForeignPageGuide) {
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    SceneParam& param = g_sceneSet.param;
    const std::vector<std::uint32_t> town = EnterTheTown(150);
    // The town's sky at the window's top, even for a blur's reach around it.
    const std::uint32_t sky = At(town, 300, 52);

    // "History" is the harbor's sixth command; the mouse then rests on the
    // roster panel, which has four pages.
    Click(820, 130 + 62 * 5 + 26);
    KitInjectMouseMove(1200, 700);
    const std::vector<std::uint32_t> open = RunFrames(60);
    ASSERT_EQ(param.records[SceneId::History].isOpen, 1);
    ASSERT_EQ(g_sceneSet.dialogHistory.list.totalCount, 4);
    ASSERT_EQ(g_sceneSet.dialogHistory.list.lastPage, 0);

    // Row 1 holds only empty cells (240 wide, 250 apart from x 20): the
    // gaps between them and the strip before the frame show the band, not
    // the empty-cell picture.
    const int y = 76 + 38 + 17;
    for (int column = 0; column < 5; ++column) {
        const int inside = 20 + 250 * column + 120;
        const int after = 20 + 250 * column + 245;
        EXPECT_FALSE(Near(At(open, inside, y), At(open, after, y), 6))
            << "column " << column << std::hex << " inside " << At(open, inside, y) << " after "
            << At(open, after, y);
    }

    // Above the band, below the description line's softened edge, the
    // blurred backdrop still shows the sky's colour. (The roster panel's
    // blue was probed here while the panel was an opaque plate; its frame is
    // now a thin see-through band, too narrow to keep its colour under a blur.)
    EXPECT_TRUE(Near(At(open, 300, 52), sky, 6)) << std::hex << At(open, 300, 52) << " " << sky;

    // The history has one page: the guide shows no page change, not even the
    // roster panel's under it.
    EXPECT_EQ(param.controlGuide.GetLine(0), u"");

    if (const char* folder = std::getenv("GALVORNE_SHOTS"))
        KitSaveBackScreenPng(std::string(folder) + "/looks_history.png");
}

}  // namespace

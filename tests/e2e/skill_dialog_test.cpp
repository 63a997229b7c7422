// The skill tree opened over the town: the mouse on Slash and the wheel buy
// its first level with the member's points, and the cell shows it.
#include <gtest/gtest.h>

#include <vector>

#include "kit/kit.h"
#include "menus/base/dialog_exchange.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

TEST(SkillDialog, TheWheelOverASkillLearnsItsFirstLevel) {
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    SceneParam& param = g_sceneSet.param;
    const std::vector<std::uint32_t> town = EnterTheTown(60);

    PlayerChara& member = g_managerFile.player.roster[0];
    SelectedMember(param) = 0;
    SkillDialogClass(param) = CharaInt(member, CharaField::MainClass);
    param.records[SceneId::Skill].openRequest = 1;
    KitInjectMouseMove(1200, 300);   // off every cell
    const std::vector<std::uint32_t> open = RunFrames(40);
    EXPECT_EQ(g_sceneSet.dialogSkill.grid.cells[0].index, 1);
    // Slash's cell and its level mark stand over the blurred town.
    EXPECT_TRUE(BoxChanged(town, open, 10, 40, 82, 104));
    EXPECT_EQ(member.skills[1].value, 0);

    // Hovered, the cell's long key guide and the names all fit: on the
    // screen and, for the names, under their own cells; and the points line
    // meets no other text of the last frame, the guide's lines among them.
    std::vector<KitTextExtent> unfit, last;
    KitSetTextWatch([&unfit, &last](const KitTextExtent& e) {
        if (e.target != KitBackScreen) return;
        const bool onScreen = e.x >= 0 && e.y >= 0 && e.x + e.width <= 1280 && e.y + e.height <= 720;
        const bool inBox = e.boxWidth == 0 || (e.x >= e.boxX && e.x + e.width <= e.boxX + e.boxWidth &&
                                               e.y >= e.boxY && e.y + e.height <= e.boxY + e.boxHeight);
        if (!onScreen || !inBox) unfit.push_back(e);
        if (!last.empty() && last.back().frame != e.frame) last.clear();
        last.push_back(e);
    });
    KitInjectMouseMove(46, 60);   // on Slash
    StepFrames(40);
    KitSetTextWatch(nullptr);
    for (const KitTextExtent& e : unfit)
        ADD_FAILURE() << "text at " << e.x << "," << e.y << " size " << e.width << "x" << e.height << " box "
                      << e.boxX << "," << e.boxY << " " << e.boxWidth << "x" << e.boxHeight;
    const DesignScreenChildRow& points = g_managerGadgetData.DesignScreenChild[645];
    int pointsLines = 0;
    for (const KitTextExtent& a : last) {
        if (a.x != points.x || a.y != points.y) continue;
        ++pointsLines;
        for (const KitTextExtent& b : last) {
            if (b.x == a.x && b.y == a.y) continue;
            const bool meet = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
            EXPECT_FALSE(meet) << "the points line meets the text at " << b.x << "," << b.y;
        }
    }
    EXPECT_GT(pointsLines, 0) << "the points line was drawn at its place";
    KitInjectMouseWheel(1);
    const std::vector<std::uint32_t> learned = RunFrames(3);
    EXPECT_EQ(member.skills[1].value, 1);
    EXPECT_EQ(CharaInt(member, CharaField::FreeSkillPoints), 4);
    // The level mark turned from "+" to "1", the points line changed.
    EXPECT_TRUE(BoxChanged(open, learned, 12, 84, 30, 98));
    EXPECT_TRUE(BoxChanged(open, learned, points.x, points.y, points.x + 280, points.y + 30));

    KitInjectMouseButton(2, true);   // a right click cancels
    StepFrames(2);
    KitInjectMouseButton(2, false);
    StepFrames(30);
    EXPECT_FALSE(param.records[SceneId::Skill].isOpen);

}

}  // namespace

// The title at rest: its layers copied from the work screen they were drawn
// into once give the same pixels as the layers drawn anew each frame.
#include <gtest/gtest.h>

#include <vector>

#include "framework/globals.h"
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

TEST(TitleLayers, TheRestingLayersCopiedMatchTheLayersDrawnAnew) {
    HeadlessGame game;
    game.Start();
    SceneTitle& title = g_sceneSet.title;
    for (int i = 0; i < 600 && !(title.OpeningDone() && title.logoPosition == 0); ++i) RunFrames(1);
    ASSERT_TRUE(title.OpeningDone());
    ASSERT_EQ(title.logoPosition, 0);
    RunFrames(5);
    ASSERT_NE(g_managerGraphic.workScreenKey, 0u); // the copy is what was shown
    const std::vector<std::uint32_t> copied = RunFrames(1);
    // Without the shortcuts the target is never known to be black, so the
    // layers are drawn as in the opening. The prompt pulses once a second:
    // sixty frames later it is where it was.
    kit::SetDrawShortcuts(false);
    const std::vector<std::uint32_t> drawn = RunFrames(60);
    kit::SetDrawShortcuts(true);
    ASSERT_EQ(copied.size(), drawn.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < copied.size(); ++i) differ += copied[i] != drawn[i];
    EXPECT_EQ(differ, 0u);
}

}  // namespace

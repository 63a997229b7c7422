// The title once its glow is over: the layers that stand still, copied from
// the work screen they were drawn into once, give the same pixels as the
// layers drawn anew each frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/globals.h"
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

std::size_t DifferingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) differ += a[i] != b[i];
    return differ;
}

TEST(TitleLayers, TheRestingLayersCopiedMatchTheLayersDrawnAnew) {
    HeadlessGame game;
    game.Start();
    SceneTitle& title = g_sceneSet.title;
    for (int i = 0; i < 600 && !(title.OpeningDone() && title.logoPosition == 0); ++i) StepFrames(1);
    ASSERT_TRUE(title.OpeningDone());
    ASSERT_EQ(title.logoPosition, 0);
    StepFrames(5);
    ASSERT_NE(g_managerGraphic.workScreenKey, 0u); // the copy is what was shown
    const std::vector<std::uint32_t> copied = RunFrames(1);
    // Without the shortcuts the target is never known to be black, so the
    // layers are drawn as in the opening. The prompt pulses once a second:
    // sixty frames later it is where it was.
    kit::SetDrawShortcuts(false);
    const std::vector<std::uint32_t> drawn = RunFrames(60);
    kit::SetDrawShortcuts(true);
    EXPECT_EQ(DifferingPixels(copied, drawn), 0u);
}

TEST(TitleLayers, WhileTheLogoBouncesTheCopiedLayersUnderItMatchTheLayersDrawnAnew) {
    HeadlessGame game;
    game.Start();
    SceneTitle& title = g_sceneSet.title;
    for (int i = 0; i < 600 && !(title.glow <= 0 && title.logoPosition > -400); ++i) StepFrames(1);
    ASSERT_LE(title.glow, 0);
    StepFrames(1); // the sky and the light are in the work screen now
    for (int bounce = 0; bounce < 3; ++bounce) {
        SCOPED_TRACE("frame " + std::to_string(bounce));
        ASSERT_LE(title.logoPosition, -1.0); // the logo is still falling
        // The same frame twice: copied, then drawn anew on the plain road.
        const int shutter = title.shutter, glow = title.glow, textFade = title.textFade;
        const double speed = title.logoSpeed, position = title.logoPosition;
        const int frames600 = title.Record().frames600;
        const std::vector<std::uint32_t> copied = RunFrames(1);
        ASSERT_NE(g_managerGraphic.workScreenKey, 0u);
        title.shutter = shutter, title.glow = glow, title.textFade = textFade;
        title.logoSpeed = speed, title.logoPosition = position;
        title.Record().frames600 = frames600;
        kit::SetDrawShortcuts(false);
        const std::vector<std::uint32_t> drawn = RunFrames(1);
        kit::SetDrawShortcuts(true);
        EXPECT_EQ(DifferingPixels(copied, drawn), 0u);
        StepFrames(1);
    }
}

}  // namespace

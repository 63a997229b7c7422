// The title's layers: once the glow is over, the layers that stand still,
// copied from the work screens they were drawn into once, give the same
// pixels as the layers drawn anew each frame; while the glow runs, the sky
// copied onto black and the light drawn from the rows that reach the
// screen give the same pixels as the layers drawn whole.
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

// The same frame twice: on the shortcut road, then drawn anew on the
// plain road; the title's state put back between them.
void ExpectTheFrameAgainOnThePlainRoad(SceneTitle& title) {
    const int shutter = title.shutter, glow = title.glow, textFade = title.textFade;
    const double speed = title.logoSpeed, position = title.logoPosition;
    const int frames600 = title.Record().frames600;
    const std::vector<std::uint32_t> shortcut = RunFrames(1);
    title.shutter = shutter, title.glow = glow, title.textFade = textFade;
    title.logoSpeed = speed, title.logoPosition = position;
    title.Record().frames600 = frames600;
    kit::SetDrawShortcuts(false);
    const std::vector<std::uint32_t> plain = RunFrames(1);
    kit::SetDrawShortcuts(true);
    EXPECT_EQ(DifferingPixels(shortcut, plain), 0u);
}

TEST(TitleLayers, TheRestingLayersCopiedMatchTheLayersDrawnAnew) {
    HeadlessGame game;
    game.Start();
    SceneTitle& title = g_sceneSet.title;
    for (int i = 0; i < 600 && !(title.OpeningDone() && title.logoPosition == 0); ++i) StepFrames(1);
    ASSERT_TRUE(title.OpeningDone());
    ASSERT_EQ(title.logoPosition, 0);
    StepFrames(5);
    ASSERT_NE(g_managerGraphic.workScreenKeys[1], 0u); // the copy is what was shown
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
        ExpectTheFrameAgainOnThePlainRoad(title);
        ASSERT_NE(g_managerGraphic.workScreenKeys[0], 0u);
        StepFrames(1);
    }
}

TEST(TitleLayers, WhileTheGlowRunsTheLayersDrawnByTheirVisibleRowsMatchTheLayersDrawnWhole) {
    HeadlessGame game;
    game.Start();
    SceneTitle& title = g_sceneSet.title;
    // The glow's first frame (the light stretched from the screen's top
    // down past its bottom), then frames where the sky's seam and the light's
    // top edge cross the screen.
    for (int wanted : {title.glowLength, 90, 45, 2}) {
        SCOPED_TRACE("glow " + std::to_string(wanted));
        for (int i = 0; i < 600 && title.glow > wanted; ++i) StepFrames(1);
        ASSERT_EQ(title.glow, wanted);
        ExpectTheFrameAgainOnThePlainRoad(title);
    }
}

TEST(TitleLayers, OnceTheLogoHasRestedItsBouncesCopyTheLayersKeptWithoutDrawingThemAgain) {
    HeadlessGame game;
    game.Start();
    SceneTitle& title = g_sceneSet.title;
    for (int i = 0; i < 600 && !(title.glow <= 0 && title.logoPosition == 0); ++i) StepFrames(1);
    ASSERT_EQ(title.logoPosition, 0);
    StepFrames(1); // the resting layers are in the second screen now
    const std::uint64_t back = g_managerGraphic.workScreenKeys[0], resting = g_managerGraphic.workScreenKeys[1];
    ASSERT_NE(back, 0u);
    ASSERT_NE(resting, 0u);
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ExpectTheFrameAgainOnThePlainRoad(title);
        StepFrames(1);
        EXPECT_EQ(g_managerGraphic.workScreenKeys[0], back);
        EXPECT_EQ(g_managerGraphic.workScreenKeys[1], resting);
    }
}

}  // namespace

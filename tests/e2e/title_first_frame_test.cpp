// The title's first frame with its texts readied under the logo: it renders
// no glyph of its own and shows what it shows drawn cold.
#include <gtest/gtest.h>

#include <vector>

#include "framework/globals.h"
#include "kit/text/font.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

std::vector<std::uint32_t> FirstTitleFrame(bool readied) {
    HeadlessGame game;
    game.Start();
    if (readied) g_sceneSet.title.ReadyFirstFrame();
    const std::int64_t misses = kit::text::GlyphCacheMisses();
    std::vector<std::uint32_t> shown = RunFrames(1);
    if (readied) EXPECT_EQ(kit::text::GlyphCacheMisses(), misses);
    else EXPECT_GT(kit::text::GlyphCacheMisses(), misses);
    return shown;
}

TEST(TitleFirstFrame, ReadiedTextsDrawFromTheCacheAsDrawnCold) {
    const std::vector<std::uint32_t> cold = FirstTitleFrame(false);
    const std::vector<std::uint32_t> readied = FirstTitleFrame(true);
    ASSERT_FALSE(cold.empty());
    EXPECT_TRUE(readied == cold);
}

}  // namespace

// The effect overlay played headless: direct requests pushed while the title
// shows start their cues from the sample rows, and the effect is drawn where
// it was asked for, above every scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/globals.h"
#include "framework/spine.h"
#include "kit/kit.h"
#include "tests/e2e/sample_game.h"

namespace {

// The logo takes frames 0..130; the title shows from 131.
constexpr int kPush = 150;
// Sample direct 151 starts effect 125: one still red mark, 64 pixels wide.
constexpr int kMarkDirect = 151;

struct Probe {
    int frame;
    std::vector<std::uint32_t> pixels;
    std::size_t groups = 0;
    int firstX = -1;
};

std::uint32_t RgbAt(const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y) * 1280 + x] & 0xffffff;
}

bool IsMark(std::uint32_t p) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return r >= 230 && g <= 60 && b <= 60;
}

TEST(EffectOverlay, DirectRequestsDrawTheirEffectAtTheAskedPlaceAndStopAllComesFirst) {
    sample_game::HeadlessGame game;
    game.EnterFolder();

    std::vector<Probe> probes;
    KitHeadlessOptions options;
    options.seed = 7;
    KitEnableHeadless(options);
    KitSetPresentHook([&](int frame) {
        SceneParam& param = g_sceneSet.param;
        if (frame == kPush - 1) {
            std::vector<std::uint32_t> pixels;
            KitReadBackScreen(pixels);
            probes.push_back({frame, pixels});
        }
        if (frame == kPush) param.PushDirectRequest(kMarkDirect, 300, 200);
        if (frame == kPush + 1 || frame == kPush + 6) {
            Probe probe{frame, {}};
            KitReadBackScreen(probe.pixels);
            const auto& groups = g_sceneSet.upperCommonDirect.direct.effect.groups;
            probe.groups = groups.size();
            probe.firstX = groups.empty() ? -1 : static_cast<int>(groups.front().x);
            probes.push_back(probe);
        }
        // Stop-all and a new request in one frame: the old group ends first.
        if (frame == kPush + 5) {
            param.directStop = 1;
            param.PushDirectRequest(kMarkDirect, -1, -1);
        }
        if (frame == kPush + 7) KitInjectQuit();
    });
    const int result = GameMain();
    KitSetPresentHook(nullptr);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(probes.size(), 3u);

    const Probe& before = probes[0];
    EXPECT_FALSE(IsMark(RgbAt(before.pixels, 300, 200)));

    const Probe& drawn = probes[1];
    EXPECT_EQ(drawn.groups, 1u);
    for (const auto& [x, y] : {std::pair{300, 200}, {270, 170}, {329, 229}})
        EXPECT_TRUE(IsMark(RgbAt(drawn.pixels, x, y))) << x << "," << y << " " << std::hex << RgbAt(drawn.pixels, x, y);
    for (const auto& [x, y] : {std::pair{300, 240}, {340, 200}, {260, 200}})
        EXPECT_FALSE(IsMark(RgbAt(drawn.pixels, x, y))) << x << "," << y;

    // After stop-all the only group is the new one at the screen centre; the
    // first mark's particle lives on until its own life ends.
    const Probe& after = probes[2];
    EXPECT_EQ(after.groups, 1u);
    EXPECT_EQ(after.firstX, 640);
    EXPECT_TRUE(IsMark(RgbAt(after.pixels, 640, 360)));
    EXPECT_TRUE(IsMark(RgbAt(after.pixels, 300, 200)));
}

}  // namespace

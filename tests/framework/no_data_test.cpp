// A game folder without its tables: the line that says so, shown for a
// while, then a clean stop instead of a black window that runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/spine.h"
#include "kit/kit.h"
#include "tests/common/temp_dir.h"

namespace {

TEST(NoGameData, TheMissingTablesAreSaidOnScreenAndTheGameStops) {
    std::filesystem::path previous;
    const std::filesystem::path folder = EnterTempDir("galvorne-nodata", &previous);
    ASSERT_FALSE(folder.empty());
    // A copy: the game reads nothing that leads out of its folder.
    std::filesystem::create_directory("font");
    std::filesystem::copy_file(std::filesystem::path(GALVORNE_GAME_DIR) / "font" / "SourceHanSans-Medium.otf",
                               "font/SourceHanSans-Medium.otf");
    KitEnableHeadless(KitHeadlessOptions{});
    int frames = 0;
    std::vector<std::uint32_t> last;   // the last frame presented
    KitSetPresentHook([&](int) {
        ++frames;
        KitReadBackScreen(last);
    });
    testing::internal::CaptureStderr();
    const int result = GameMain();
    const std::string err = testing::internal::GetCapturedStderr();
    KitSetPresentHook(nullptr);
    LeaveTempDir(folder, previous);
    EXPECT_NE(result, 0);
    EXPECT_NE(err.find("SystemMessage, Image, DesignScreenChild, Font"), std::string::npos) << err;
    EXPECT_LT(frames, 1000) << "the game stops by itself";
    EXPECT_GT(frames, 300) << "the line stays a while";

    // The line is on the last frame, white on black, whole: its letters in
    // a band from x 40, none cut by the screen's right edge, nothing else.
    ASSERT_EQ(last.size(), 1280u * 720u);
    // For a look by eye when GALVORNE_SHOTS names a folder.
    if (const char* shots = std::getenv("GALVORNE_SHOTS"))
        KitWritePngFile(std::string(shots) + "/NoGameData.StopLine.png", 1280, 720, last);
    const auto bright = [&](int x, int y) {
        const std::uint32_t c = last[static_cast<std::size_t>(y) * 1280 + x];
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 600;
    };
    int inBand = 0, outside = 0, left = 1280, right = -1;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            if (!bright(x, y)) continue;
            if (y < 330 || y >= 380) {
                ++outside;
                continue;
            }
            ++inBand;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_GT(inBand, 2000) << "the line's letters";
    EXPECT_EQ(outside, 0);
    EXPECT_GE(left, 40);
    EXPECT_LT(left, 60);
    EXPECT_GT(right, 640) << "a whole line, not a word";
    EXPECT_LT(right, 1270) << "the line ends on the screen";
}

}  // namespace

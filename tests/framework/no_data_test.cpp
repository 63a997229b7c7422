// A game folder without its tables: the line that says so, shown for a
// while, then a clean stop instead of a black window that runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    KitSetPresentHook([&](int) { ++frames; });
    testing::internal::CaptureStderr();
    const int result = GameMain();
    const std::string err = testing::internal::GetCapturedStderr();
    KitSetPresentHook(nullptr);
    LeaveTempDir(folder, previous);
    EXPECT_NE(result, 0);
    EXPECT_NE(err.find("SystemMessage, Image, DesignScreenChild, Font"), std::string::npos) << err;
    EXPECT_LT(frames, 1000) << "the game stops by itself";
    EXPECT_GT(frames, 300) << "the line stays a while";
}

}  // namespace

// The title's roads played headless: a new game through the prologue into
// the town, saved in slot 7, the game restarted and slot 7 loaded back
// whole; and the options changed, the game started again and both kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/save_blocks.h"
#include "kit/kit.h"
#include "tests/e2e/new_game_road.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/save_bytes.h"

namespace {

using namespace new_game_road;
using save_bytes::Block;
using save_bytes::IntAt;

constexpr int kSavedFunds = 106;  // Player 188,248

std::uint32_t PixelAt(const std::filesystem::path& png, int x, int y) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!KitReadPngFile(png.string(), &w, &h, pixels) || x >= w || y >= h) return 0;
    return pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
}

TEST(NewGameReplay, NewGamePrologueTownSaveRestartLoadGivesTheSameGame) {
    Script s = NewGameIntoTown("prologue.png");
    // The save screen, opened straight by the replay (not through the
    // town's system menu): cell 7, its question's text, then yes.
    s.At(1490, "open 5").Tap(1532, kDown).Tap(1542, kDown).Tap(1552, kRight).Tap(1564, kReturn);
    s.Tap(1592, kReturn).Tap(1606, kReturn);
    // Escape: asked first (its text, then up from "No" to "Yes"), back to
    // the title; "load", cell 7, text, then yes (every question starts on
    // its first answer).
    s.Tap(1640, kEscape).Tap(1660, kReturn).Tap(1672, kUp).Tap(1684, kReturn);
    s.Tap(1740, kReturn).Tap(1755, kReturn).Tap(1785, kDown).Tap(1798, kDown);
    s.Tap(1812, kReturn).Tap(1882, kDown).Tap(1894, kDown).Tap(1906, kRight).Tap(1918, kReturn);
    s.Tap(1945, kReturn).Tap(1970, kReturn);
    s.At(2010, "shot loaded.png");
    // The loaded game saved again, in slot 3.
    s.At(2020, "open 5").Tap(2065, kDown).Tap(2077, kReturn).Tap(2102, kReturn).Tap(2117, kReturn);
    s.At(2150, "quit");

    ReplayFolder game;
    const ReplayResult r = game.Run(s.text);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The prologue's talk window covers the bottom of the screen.
    const std::uint32_t window = PixelAt(r.folder / "prologue.png", 1100, 700);
    EXPECT_LT(window >> 16, 0x40u) << std::hex << window;
    // The town: funds 100 in the saved block.
    const std::vector<std::uint8_t> seven = Block(r, 7);
    ASSERT_FALSE(seven.empty());
    EXPECT_EQ(IntAt(seven, offsetof(Player, counters) + 4 * kSavedFunds), 100);
    EXPECT_EQ(seven[offsetof(Player, eventSeen) + 1666], 1) << "the prologue was seen";
    EXPECT_GT(IntAt(seven, offsetof(Player, counters) + 4 * Player::kStampYear), 2000);

    // Loaded: the town again, as it was saved.
    EXPECT_EQ(PixelAt(r.folder / "loaded.png", 500, 200), PixelAt(r.folder / "town.png", 500, 200));
    EXPECT_EQ(PixelAt(r.folder / "loaded.png", 1100, 700), PixelAt(r.folder / "town.png", 1100, 700));
    // Slot 3, saved after the load, holds the same game but for its play time and stamp.
    std::vector<std::uint8_t> three = Block(r, 3);
    ASSERT_EQ(three.size(), seven.size());
    std::vector<std::uint8_t> expected = seven;
    for (int counter : {Player::kPlayFrames, Player::kStampDay, Player::kStampHour, Player::kStampMinute,
                        Player::kStampMonth, Player::kStampYear}) {
        const std::size_t at = offsetof(Player, counters) + 4 * static_cast<std::size_t>(counter);
        std::memcpy(expected.data() + at, three.data() + at, 4);
    }
    EXPECT_TRUE(expected == three);
    EXPECT_TRUE(Block(r, 0) == three) << "slot 0 holds the latest save";
    EXPECT_GT(IntAt(three, offsetof(Player, counters) + 4 * Player::kPlayFrames),
              IntAt(seven, offsetof(Player, counters) + 4 * Player::kPlayFrames));
}

// Options: the BGM slider clicked at half and the language switched to
// Simplified Chinese; after a restart of the program both are there.
TEST(NewGameReplay, OptionsChangedAreKeptAcrossARestart) {
    Script s;
    // The title menu's third answer: up twice from no answer.
    s.Tap(161, kReturn).Tap(176, kReturn).Tap(206, kUp).Tap(220, kUp).Tap(234, kReturn);
    s.At(255, "mouse 707 200").At(263, "click left");
    s.At(270, "mouse 800 495").At(285, "click left");
    s.At(300, "shot options.png").Tap(301, kCancel).At(330, "quit");
    ReplayFolder game;
    ReplayResult r = game.Run(s.text);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto option = save_bytes::SystemOption;
    EXPECT_EQ(option(r, SystemSave::kOptionVolumeBgm), 50);
    EXPECT_EQ(option(r, SystemSave::kOptionLanguage), 3);

    // Started again in the same folder: the options open as they were left.
    Script again;
    again.Tap(161, kReturn).Tap(176, kReturn).Tap(206, kUp).Tap(220, kUp).Tap(234, kReturn);
    again.At(300, "shot again.png").At(310, "quit");
    r = game.Run(again.text);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(option(r, SystemSave::kOptionVolumeBgm), 50);
    EXPECT_EQ(option(r, SystemSave::kOptionLanguage), 3);
    // The BGM bar ends at half its track, as it did before; the language
    // label is the one drawn before.
    for (int x : {600, 720}) EXPECT_EQ(PixelAt(r.folder / "again.png", x, 200), PixelAt(r.folder / "options.png", x, 200)) << x;
    EXPECT_NE(PixelAt(r.folder / "again.png", 600, 200), PixelAt(r.folder / "again.png", 720, 200));
    EXPECT_EQ(PixelAt(r.folder / "again.png", 700, 498), PixelAt(r.folder / "options.png", 700, 498));
}

}  // namespace

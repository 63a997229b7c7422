// Event stills played headless from a test event (2471): a still fades in,
// cross-fades to a second one, then fades out to what lies below.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/replay_runner.h"
#include "tests/e2e/shot.h"

namespace {

constexpr int kStart = 140;                 // the title is up from frame 131
constexpr std::uint32_t kFirst = 0xB04020;  // the field of still 1 (data/pictures/stills.still.tsv)
constexpr std::uint32_t kFirstDisc = 0xF0C060;
constexpr std::uint32_t kSecond = 0x2040A0;

TEST(EventStill, StillsShowAndCrossFadeOverThirtyFrames) {
    ReplayFolder game;
    // Each still's line shows for 120 frames; every change then runs 30 frames.
    struct At { int frame; const char* name; } shots[] = {
        {kStart - 1, "before"}, {kStart + 60, "first"}, {kStart + 136, "first_to_second"},
        {kStart + 190, "second"}, {kStart + 256, "second_to_none"}, {kStart + 380, "after"},
    };
    std::string script = "at " + std::to_string(kStart) + " event 2471\n";
    for (const At& a : shots) script += "at " + std::to_string(a.frame) + " shot " + a.name + ".png\n";
    script += "at " + std::to_string(kStart + 381) + " quit\n";
    const ReplayResult r = game.Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Shot before, first, toSecond, second, toNone, after;
    ASSERT_TRUE(before.Read(game.path() / "before.png"));
    ASSERT_TRUE(first.Read(game.path() / "first.png"));
    ASSERT_TRUE(toSecond.Read(game.path() / "first_to_second.png"));
    ASSERT_TRUE(second.Read(game.path() / "second.png"));
    ASSERT_TRUE(toNone.Read(game.path() / "second_to_none.png"));
    ASSERT_TRUE(after.Read(game.path() / "after.png"));

    // The still covers the screen above the talk window, stretched from its file.
    EXPECT_FALSE(Near(before.At(100, 100), kFirst, 40)) << std::hex << before.At(100, 100);
    EXPECT_TRUE(Near(first.At(100, 100), kFirst, 2)) << std::hex << first.At(100, 100);
    EXPECT_TRUE(Near(first.At(1200, 40), kFirst, 2)) << std::hex << first.At(1200, 40);
    EXPECT_TRUE(Near(first.At(640, 320), kFirstDisc, 2)) << std::hex << first.At(640, 320);
    // Midway through the cross-fade each still shows at half strength.
    EXPECT_TRUE(Near(toSecond.At(100, 100), Midway(kFirst, kSecond), 16)) << std::hex << toSecond.At(100, 100);
    EXPECT_TRUE(Near(second.At(100, 100), kSecond, 2)) << std::hex << second.At(100, 100);
    // "HCG 0": the second still thins out over the screen below it, then is gone.
    EXPECT_FALSE(Near(after.At(100, 100), kSecond, 40)) << std::hex << after.At(100, 100);
    EXPECT_TRUE(Near(toNone.At(100, 100), Midway(kSecond, after.At(100, 100)), 16))
        << std::hex << toNone.At(100, 100);
}

}  // namespace

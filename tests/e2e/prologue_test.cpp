// The prologue (event 1666) played headless from its script: the talk
// window with its name plate, face and text, then the choice it ends in,
// asked under the talk's last line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/shot.h"

namespace {

constexpr int kStart = 140;   // the title is up from frame 131

// Bright pixels inside a rectangle: drawn text.
int WhitePixels(const Shot& s, int x1, int y1, int x2, int y2, int threshold = 600) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const std::uint32_t c = s.At(x, y);
            if (Channel(c, 0) + Channel(c, 8) + Channel(c, 16) > threshold) ++n;
        }
    return n;
}

TEST(Prologue, TalkWindowShowsNamePlateFaceAndTextThenTheChoice) {
    ReplayFolder game;
    // Each line is read on with Return 100 frames after the last, the pointer
    // resting on the window, as a player does (every line's voice lasts longer).
    std::string readOn = "at " + std::to_string(kStart + 62) + " mouse 640 650\n";
    for (int k = 0; k < 6; ++k) {
        const int at = kStart + 100 * (k + 1);
        readOn += "at " + std::to_string(at) + " key down 28\nat " + std::to_string(at + 2) + " key up 28\n";
    }
    const std::string script = "at " + std::to_string(kStart - 1) + " shot before.png\n" +
                               "at " + std::to_string(kStart) + " event 1666\n" +
                               "at " + std::to_string(kStart + 60) + " shot talk.png\n" + readOn +
                               "at " + std::to_string(kStart + 950) + " shot choice.png\n" +
                               "at " + std::to_string(kStart + 960) + " quit\n";
    const ReplayResult r = game.Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Shot before, talk, choice;
    ASSERT_TRUE(before.Read(game.path() / "before.png"));
    ASSERT_TRUE(talk.Read(game.path() / "talk.png"));
    ASSERT_TRUE(choice.Read(game.path() / "choice.png"));

    // The window (Image 1390, a dark blue panel) covers the bottom of the screen.
    EXPECT_TRUE(Near(talk.At(1100, 700), 0x182038, 40)) << std::hex << talk.At(1100, 700);
    EXPECT_FALSE(Near(before.At(1100, 700), talk.At(1100, 700), 8));
    // The name plate (Image 1391) has slid in above the window's left end.
    EXPECT_TRUE(Near(talk.At(340, 520), 0x302818, 48)) << std::hex << talk.At(340, 520);
    // Aldric's face 1 (his forehead, then his blue coat) inside the face frame of layout 300.
    EXPECT_TRUE(Near(talk.At(131, 612), 0xE8C8A8, 40)) << std::hex << talk.At(131, 612);
    EXPECT_TRUE(Near(talk.At(80, 670), 0x3050A0, 40)) << std::hex << talk.At(80, 670);
    // The two text lines stand at layout 302; the name stands on the plate.
    EXPECT_GT(WhitePixels(talk, 240, 585, 900, 660), 200);
    EXPECT_GT(WhitePixels(talk, 60, 498, 300, 530), 30);
    EXPECT_EQ(WhitePixels(before, 60, 498, 300, 530), 0);
    EXPECT_LT(WhitePixels(before, 240, 585, 900, 660), WhitePixels(talk, 240, 585, 900, 660));

    // After its last line the event offers its choice: the choice dialog's
    // band across the middle, two answers on it.
    EXPECT_TRUE(Near(choice.At(100, 300), 0x14182C, 40)) << std::hex << choice.At(100, 300);
    // The talk window stays below it with the question, its last line.
    EXPECT_TRUE(Near(choice.At(1100, 700), 0x182038, 40)) << std::hex << choice.At(1100, 700);
    EXPECT_GT(WhitePixels(choice, 240, 585, 900, 660), 150);
    EXPECT_GT(WhitePixels(choice, 0, 300, 1280, 420), 100);
}

TEST(Prologue, TheLogOpensFromTheWindowWithTheLinesAlreadyRead) {
    ReplayFolder game;
    // Line 3 is read on with Return, the pointer on the window; the wheel
    // over the window then opens the log.
    const std::string script = "at " + std::to_string(kStart) + " event 1666\n" +
                               "at " + std::to_string(kStart + 150) + " mouse 640 650\n" +
                               "at " + std::to_string(kStart + 160) + " key down 28\n" +
                               "at " + std::to_string(kStart + 162) + " key up 28\n" +
                               "at " + std::to_string(kStart + 194) + " shot talk.png\n" +
                               "at " + std::to_string(kStart + 196) + " wheel 1\n" +
                               "at " + std::to_string(kStart + 230) + " shot log.png\n" +
                               "at " + std::to_string(kStart + 232) + " quit\n";
    const ReplayResult r = game.Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Shot talk, log;
    ASSERT_TRUE(talk.Read(game.path() / "talk.png"));
    ASSERT_TRUE(log.Read(game.path() / "log.png"));
    // The log's lines (blank, "Aldric", the text indented) stand at x 120
    // from the top, the newest rows fading in; the talk screen has nothing
    // bright there.
    const int logText = WhitePixels(log, 120, 30, 700, 120, 330);
    EXPECT_GT(logText, 100);
    EXPECT_LT(WhitePixels(talk, 120, 30, 700, 120, 330), logText / 4);
}

}  // namespace

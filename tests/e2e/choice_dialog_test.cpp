// The title's question played headless through the real choice dialog: the
// band opening with no rows during the lock-out, the rows, the key guide and
// the description band, the cursor moved by key and then taken by the mouse,
// and a click answering it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"

namespace {

constexpr int kAsk = 161;  // 30 frames into the title

std::uint32_t PixelAt(const std::filesystem::path& png, int x, int y) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!KitReadPngFile(png.string(), &w, &h, pixels) || x >= w || y >= h) return 0;
    return pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
}

int Red(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }

std::string At(int frame, const std::string& what) { return "at " + std::to_string(frame) + " " + what + "\n"; }

TEST(ChoiceDialogReplay, TheTitlesQuestionOpensMovesAndIsAnsweredByMouse) {
    ReplayFolder game;
    const std::string script = At(kAsk, "key down 28") + At(kAsk + 2, "key up 28") +
                               At(kAsk + 5, "shot opening.png") + At(kAsk + 30, "shot question.png") +
                               At(kAsk + 32, "key down 208") + At(kAsk + 34, "key up 208") +
                               At(kAsk + 45, "shot moved.png") + At(kAsk + 49, "mouse 640 335") +
                               At(kAsk + 54, "shot hover.png") + At(kAsk + 55, "click left") + At(400, "quit");
    const ReplayResult r = game.Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto shot = [&](const char* name) { return r.folder / name; };

    // Rows of the two answers (Yes above No) and the key guide's first band.
    const int yesX = 450, yesY = 340, noY = 370;
    const int guideX = 770, guideY = 664;

    // Locked out: the band opens over the blurred title, no rows, no guide.
    EXPECT_LT(Red(PixelAt(shot("opening.png"), yesX, yesY)), 0x40);
    EXPECT_EQ(PixelAt(shot("opening.png"), guideX, guideY), 0x000000u);

    // Open: Yes under the cursor, the guide slid in, the description band on top.
    EXPECT_EQ(PixelAt(shot("question.png"), yesX, yesY), 0xDCA54Bu);
    EXPECT_EQ(PixelAt(shot("question.png"), yesX, noY), 0x27334Bu);
    EXPECT_EQ(PixelAt(shot("question.png"), guideX, guideY), 0xE0B060u);
    EXPECT_EQ(PixelAt(shot("question.png"), 640, 5), 0x0F1727u);

    // Down moves the highlight to No.
    EXPECT_LT(Red(PixelAt(shot("moved.png"), yesX, yesY)), 0x40);
    EXPECT_GT(Red(PixelAt(shot("moved.png"), yesX, noY)), 0xC0);

    // The mouse resting on Yes wins over the cursor, and a click answers Yes.
    EXPECT_GT(Red(PixelAt(shot("hover.png"), yesX, yesY)), 0xC0);
    EXPECT_LT(Red(PixelAt(shot("hover.png"), yesX, noY)), 0x40);
    EXPECT_NE(r.err.find("the game ended by itself"), std::string::npos) << r.err;
}

TEST(ChoiceDialogReplay, CancelDuringTheLockOutIsDropped) {
    ReplayFolder game;
    // The default cancel key (X) pressed while the band still opens, then
    // Return once the rows show: the question is still there to answer.
    const std::string script = At(kAsk, "key down 28") + At(kAsk + 2, "key up 28") + At(kAsk + 12, "key down 45") +
                               At(kAsk + 14, "key up 45") + At(kAsk + 30, "shot question.png") +
                               At(kAsk + 32, "key down 28") + At(kAsk + 34, "key up 28") + At(400, "quit");
    const ReplayResult r = game.Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(PixelAt(r.folder / "question.png", 450, 340), 0xDCA54Bu);
    EXPECT_NE(r.err.find("the game ended by itself"), std::string::npos) << r.err;
}

}  // namespace

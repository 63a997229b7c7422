// The title menu played headless through the real choice dialog: the band
// opening with no rows during the lock-out, the rows with none under the
// cursor, the key guide and the description band, the cursor moved by key
// and then taken by the mouse, and a click answering it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/shot.h"

namespace {

constexpr int kSkip = 161;       // 30 frames into the title: skips its opening
constexpr int kAsk = kSkip + 15;  // Decide again, once its repeat lock is over

std::uint32_t PixelAt(const std::filesystem::path& png, int x, int y) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!KitReadPngFile(png.string(), &w, &h, pixels) || x >= w || y >= h) return 0;
    return pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
}


std::string ScriptLine(int frame, const std::string& what) { return "at " + std::to_string(frame) + " " + what + "\n"; }

std::string SkipOpening() { return ScriptLine(kSkip, "key down 28") + ScriptLine(kSkip + 2, "key up 28"); }

TEST(ChoiceDialogReplay, TheTitleMenuOpensMovesAndIsAnsweredByMouse) {
    ReplayFolder game;
    const std::string script = SkipOpening() + ScriptLine(kAsk, "key down 28") + ScriptLine(kAsk + 2, "key up 28") +
                               ScriptLine(kAsk + 5, "shot opening.png") + ScriptLine(kAsk + 30, "shot question.png") +
                               ScriptLine(kAsk + 32, "key down 208") + ScriptLine(kAsk + 34, "key up 208") +
                               ScriptLine(kAsk + 45, "shot moved.png") + ScriptLine(kAsk + 49, "mouse 640 404") +
                               ScriptLine(kAsk + 54, "shot hover.png") + ScriptLine(kAsk + 55, "click left") + ScriptLine(400, "quit");
    const ReplayResult r = game.Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto shot = [&](const char* name) { return r.folder / name; };

    // Rows of the four answers (new game, load, options, quit) and the key guide's first band.
    const int rowX = 450, firstY = 296, secondY = 332, quitY = 404;
    const int guideX = 790, guideY = 566;

    // Locked out: the band opens over the blurred title, no rows, no guide.
    EXPECT_LT(Red(PixelAt(shot("opening.png"), rowX, firstY)), 0x40);
    EXPECT_NE(PixelAt(shot("opening.png"), guideX, guideY), 0xE0B060u);

    // Open: no answer under the cursor, the guide slid in, the description band on top.
    for (int y : {firstY, secondY, quitY}) EXPECT_LT(Red(PixelAt(shot("question.png"), rowX, y)), 0x40) << y;
    EXPECT_EQ(PixelAt(shot("question.png"), guideX, guideY), 0xE0B060u);
    EXPECT_EQ(PixelAt(shot("question.png"), 640, 5), 0x0F1727u);

    // Down takes the cursor to the first answer.
    EXPECT_GT(Red(PixelAt(shot("moved.png"), rowX, firstY)), 0xA0);
    EXPECT_LT(Red(PixelAt(shot("moved.png"), rowX, secondY)), 0x40);

    // The mouse resting on quit wins over the cursor, and a click ends the game.
    EXPECT_GT(Red(PixelAt(shot("hover.png"), rowX, quitY)), 0xA0);
    EXPECT_LT(Red(PixelAt(shot("hover.png"), rowX, firstY)), 0x40);
    EXPECT_NE(r.err.find("the game ended by itself"), std::string::npos) << r.err;
}

TEST(ChoiceDialogReplay, CancelDuringTheLockOutIsDropped) {
    ReplayFolder game;
    // The default cancel key (X) pressed while the band still opens, then
    // Up and Return once the rows show: the menu is still there to answer.
    const std::string script = SkipOpening() + ScriptLine(kAsk, "key down 28") + ScriptLine(kAsk + 2, "key up 28") + ScriptLine(kAsk + 12, "key down 45") +
                               ScriptLine(kAsk + 14, "key up 45") + ScriptLine(kAsk + 30, "shot question.png") +
                               ScriptLine(kAsk + 32, "key down 200") + ScriptLine(kAsk + 34, "key up 200") +
                               ScriptLine(kAsk + 45, "key down 28") + ScriptLine(kAsk + 47, "key up 28") + ScriptLine(400, "quit");
    const ReplayResult r = game.Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(PixelAt(r.folder / "question.png", 640, 5), 0x0F1727u);
    EXPECT_NE(r.err.find("the game ended by itself"), std::string::npos) << r.err;
}

}  // namespace

// A new game played short of file handles: none free for a while as the
// logo fades (the tables read before it), and again over the title and the
// prologue's start. Every picture, font and sound not opened meanwhile is
// loaded once handles are free, so the town is drawn as on the same road
// played with handles to spare.
//
// It runs in the optimized build only: the sanitizers' own checks open
// handles (a pipe), and with none free they would take the game for faulty.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/new_game_road.h"
#include "tests/e2e/replay_runner.h"

namespace {

TEST(ShortOfHandlesRoad, PicturesNotOpenedMeanwhileAreBackInTheTown) {
    ReplayFolder spare, shortOfHandles;
    const ReplayResult plain = spare.Run(new_game_road::NewGameIntoTown().At(1490, "quit").text);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    new_game_road::Script s = new_game_road::NewGameIntoTown();
    s.At(91, "handles none").At(140, "handles back").At(160, "handles none").At(300, "handles back");
    const ReplayResult r = shortOfHandles.Run(s.At(1490, "quit").text);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("not opened: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("missing: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
    EXPECT_TRUE(r.ReadFile("town.png") == plain.ReadFile("town.png"));
}

}  // namespace

// Escape's question in a game stands over whatever is open (a talk faded to
// black, an event's choice, the message log): it is drawn on top and its
// keys answer it, not the scene under it. The whole game runs, its frame
// loop's Escape included, into the prologue of a new game.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/globals.h"
#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"
#include "tests/e2e/whole_game.h"
#include "tests/road/road_stages.h"

namespace {

using namespace road;

// A new game's prologue, its talk running.
void IntoThePrologue() {
    StartNewGame();
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(RunUntil([] { return Record(SceneId::Message).isOpen != 0; }, 200)) << "no talk";
    StepFrames(60);
}

ManagerEventDetail Line(const char16_t* command) {
    ManagerEventDetail line;
    line.command = command;
    line.holdInput = 1;
    return line;
}

// Escape, and the frames until its question takes keys.
Picture AskToLeave() {
    KitInjectMouseMove(1275, 2);
    Tap(KitKey::Escape, 2);
    const SceneRecord& record = Record(SceneIdMenuSelecter);
    const bool listens =
        RunUntil([&] { return record.isOpen && g_sceneSet.dialogMenuChoice.inputLockout == 0; }, 120);
    EXPECT_TRUE(listens) << "Escape asked nothing";
    return RunFrames(10);
}

// The question's text and its two answers, drawn in the middle of the screen.
void ExpectQuestionShown(const Picture& shown) {
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(BrightPixels(shown, 300, 240, 980, 480), 400) << "the question is not in view";
}

struct LeaveCase {
    const char* name;
    // What stands open when Escape is pressed.
    std::function<void()> reach;
    // The keys after Escape, and what must then hold.
    std::function<void()> answer;
};

std::vector<LeaveCase> Cases() {
    return {
        {"TalkFadedToBlack",
         [] {
             auto& list = g_managerEvent.EventMessageList;
             list.insert(list.begin(), Line(u"FADEIN_BLACK"));
             StepFrames(80);
             ASSERT_EQ(g_sceneSet.message.fadeColour, 2);
         },
         // Return on its text, Return on "No": the game goes on.
         [] {
             Tap(KitKey::Return, kDecideGap);
             Tap(KitKey::Return, 30);
             EXPECT_EQ(Record(SceneIdMenuSelecter).isOpen, 0);
             EXPECT_EQ(Record(SceneId::Main).isOpen, 1) << "the game was left";
             EXPECT_EQ(Record(SceneId::Message).isOpen, 1) << "the talk was lost";
         }},
        {"EventChoice",
         [] {
             ASSERT_TRUE(ReadTalkUntil([] { return Record(SceneId::EventChoice).isOpen != 0; }, 900)) << "no choice";
             StepFrames(20);
         },
         // Its text, Down onto "Yes", Return: the game is dropped, the
         // event's choice never answered.
         [] {
             Tap(KitKey::Return, kDecideGap);
             Tap(KitKey::Down, kMoveGap);
             Tap(KitKey::Return, 2);
             EXPECT_EQ(g_sceneSet.sceneGadget.selecterEvent.answer, 0) << "the keys answered the event's choice";
             EXPECT_TRUE(RunUntil([] { return Record(SceneIdTitle).isOpen && !Record(SceneId::Main).isOpen; }, 60))
                 << "the game was not left";
         }},
        {"MessageLog",
         [] {
             Record(SceneId::MessageLog).openRequest = 1;
             StepFrames(30);
             ASSERT_EQ(Record(SceneId::MessageLog).isOpen, 1);
         },
         // Its text, then the cancel key answers the question; the log stays.
         [] {
             Tap(KitKey::Return, kDecideGap);
             Tap(KitKey::X, 30);
             EXPECT_EQ(Record(SceneIdMenuSelecter).isOpen, 0) << "the cancel key did not answer";
             EXPECT_EQ(Record(SceneId::MessageLog).isOpen, 1) << "the cancel key closed the log";
             EXPECT_EQ(Record(SceneId::Main).isOpen, 1);
         }},
    };
}

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class LeaveQuestion : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveQuestion, StandsOnTopAndTakesTheKeys) {
    const LeaveCase& c = GetParam();
    const int result = WholeGame::PlayInAFreshFolder(7, [&c] {
        StepFrames(140);
        IntoThePrologue();
        if (testing::Test::HasFatalFailure()) return;
        c.reach();
        if (testing::Test::HasFatalFailure()) return;
        ExpectQuestionShown(AskToLeave());
        if (testing::Test::HasFatalFailure()) return;
        c.answer();
    });
    EXPECT_EQ(result, 0);
}

INSTANTIATE_TEST_SUITE_P(OverEachScene, LeaveQuestion, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<LeaveCase>& param) { return std::string(param.param.name); });

// Return held for 120 ms (seven frames) on a question's text passes the text
// only: its answers then wait for a press of their own.
TEST(ReturnOnATextSign, HeldAFewFramesPassesOnlyTheText) {
    const int result = WholeGame::PlayInAFreshFolder(7, [] {
        StepFrames(140);
        IntoThePrologue();
        if (testing::Test::HasFatalFailure()) return;
        (void)AskToLeave();
        const SceneGadgetSelecterFlex& ask = g_sceneSet.sceneGadget.selecterMenu;
        ASSERT_FALSE(ask.pages.empty()) << "no text before the answers";
        KitInjectKey(KitKey::Return, true);
        StepFrames(7);
        KitInjectKey(KitKey::Return, false);
        StepFrames(40);
        EXPECT_TRUE(ask.pages.empty()) << "the text was not passed";
        EXPECT_EQ(Record(SceneIdMenuSelecter).isOpen, 1) << "the same press answered the question";
        EXPECT_EQ(Record(SceneId::Main).isOpen, 1);
    });
    EXPECT_EQ(result, 0);
}

}  // namespace

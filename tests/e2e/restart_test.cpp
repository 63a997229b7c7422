// A restart from whatever scene is open at the time (a talk under a black
// cover, a choice, each dialog, each cover, a battle) leaves the next new
// game as a fresh one: its prologue opens with its first line, over the
// field, not under an old cover. The whole game runs, its frame loop's own
// restart included; the first game's prologue is the fresh one compared with.
#include <gtest/gtest.h>

#include <cstdint>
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

// What the prologue shows a second after its talk opened.
struct PrologueLook {
    Picture picture;
    std::u16string firstLine;
    int fadeColour = -1;
};

PrologueLook SeePrologue() {
    PrologueLook look;
    EXPECT_TRUE(RunUntil([] { return Record(SceneId::Message).isOpen != 0; }, 200)) << "no talk";
    look.picture = RunFrames(60);
    look.firstLine = g_sceneSet.message.current.lines[0];
    look.fadeColour = g_sceneSet.message.fadeColour;
    return look;
}

void ExpectFresh(const PrologueLook& fresh, const PrologueLook& again) {
    ASSERT_FALSE(again.picture.empty());
    EXPECT_EQ(again.fadeColour, 0) << "an old cover";
    EXPECT_EQ(again.firstLine, fresh.firstLine) << "the first line was lost";
    // The talk window and its text, and the field above it, as the fresh game showed them.
    EXPECT_TRUE(Near(At(again.picture, 1100, 700), 0x182038, 40)) << std::hex << At(again.picture, 1100, 700);
    EXPECT_GT(BrightPixels(again.picture, 240, 585, 900, 660), 150);
    for (auto [x, y] : {std::pair{200, 150}, {640, 300}, {1000, 420}}) {
        EXPECT_FALSE(Near(At(again.picture, x, y), 0x000000, 10)) << "black at " << x << "," << y;
        EXPECT_TRUE(Near(At(again.picture, x, y), At(fresh.picture, x, y), 24)) << x << "," << y;
    }
}

ManagerEventDetail Line(const char16_t* command, const std::u16string& argument = {}) {
    ManagerEventDetail line;
    line.command = command;
    line.argument = argument;
    line.holdInput = 1;
    return line;
}

// Scripts lines to run before the shown one, as an event would.
void RunNext(std::initializer_list<ManagerEventDetail> lines) {
    auto& list = g_managerEvent.EventMessageList;
    list.insert(list.begin(), lines);
}

struct RestartCase {
    const char* name;
    // Takes the first game, its prologue running, to the scene.
    std::function<void()> reach;
    // Restarts: by default as a script's END does.
    std::function<void()> restart;
};

void Restart() {
    g_gadgetSet.RestartRequest = 1;
    StepFrames(2);
}

void OpenScene(int scene) {
    Record(scene).openRequest = 1;
    StepFrames(30);
    EXPECT_EQ(Record(scene).isOpen, 1) << "scene " << scene << " did not open";
}

// The prologue read through to its choice.
void ToTheChoice() {
    ASSERT_TRUE(ReadTalkUntil([] { return Record(SceneId::EventChoice).isOpen != 0; }, 900)) << "no choice";
    StepFrames(20);
}

// Back to the title, a game saved on the cellar's first floor loaded, and
// a rat's symbol walked into until its battle is drawn and takes commands.
void ToABattle() {
    Restart();
    ASSERT_TRUE(RunUntil([] { return Record(SceneIdTitle).isOpen && !Record(SceneId::Main).isOpen; }, 60));
    ASSERT_NO_FATAL_FAILURE(sample_game::WriteGameInTheCellar(7, [](PlayerChara& m) {
        StatusValue(m, kStatusHp, StatusField::Current) = 9999;   // the rules cut it to the member's maximum
    }));
    ASSERT_NO_FATAL_FAILURE(sample_game::EnterTheCellar());
    ASSERT_GE(sample_game::WalkIntoEnemySymbol({{11, 1, 1}}), 0);
    sample_game::UntilBattleDrawn();
    ASSERT_EQ(g_sceneSet.param.battle.BattleActive, 1);
    ASSERT_TRUE(RunUntil([] { return g_sceneSet.main.battle.commandOffset == 0; }, 600)) << "no command panel";
}

std::vector<RestartCase> Cases() {
    std::vector<RestartCase> cases = {
        {"TalkUnderABlackCoverWithACue",
         [] {
             RunNext({Line(u"FADEIN_BLACK"), Line(u"DIRECT", u"29")});
             StepFrames(30);
             EXPECT_EQ(g_sceneSet.message.fadeColour, 2);
         },
         {}},
        {"EventThatFadesToBlackAndEnds",
         [] { RunNext({Line(u"FADEIN_BLACK"), Line(u"END")}); },
         [] { StepFrames(3); }},
        {"TalkLeftByEscape",
         [] { StepFrames(30); },
         [] {
             Tap(KitKey::Escape, 30);
             ASSERT_TRUE(Choose(1)) << "Escape asked nothing";
             StepFrames(3);
         }},
        {"EventChoice", ToTheChoice, {}},
        {"BattleLeftByEscape", ToABattle,
         [] {
             Tap(KitKey::Escape, 30);
             ASSERT_TRUE(Choose(1)) << "Escape asked nothing";
             StepFrames(3);
         }},
    };
    // Every dialog and cover that can stand over a game.
    const std::pair<const char*, int> scenes[] = {
        {"Options", SceneId::Option},           {"SaveScreen", SceneId::FileSave},
        {"LoadScreen", SceneId::FileLoad},      {"History", SceneId::History},
        {"Memo", SceneId::Memo},                {"LibraryItem", SceneId::LibraryItem},
        {"LibraryEnemy", SceneId::LibraryEnemy}, {"MessageLog", SceneId::MessageLog},
        {"DungeonMap", SceneId::DungeonMap},    {"GameOverCover", SceneId::GameOver},
        {"DungeonResultCover", SceneId::DungeonResult}, {"StaffRollCover", SceneId::StaffRoll},
        {"FloorTitleCover", SceneId::DungeonFloor},     {"BattleTitleCover", SceneId::BattleTitle},
    };
    for (auto [name, scene] : scenes) cases.push_back({name, [scene = scene] { OpenScene(scene); }, {}});
    return cases;
}

void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

class RestartMatrix : public testing::TestWithParam<RestartCase> {};

TEST_P(RestartMatrix, TheNextNewGameStartsAsAFreshOne) {
    const RestartCase& c = GetParam();
    const int result = WholeGame::PlayInAFreshFolder(7, [&c] {
        StepFrames(140);
        StartNewGame();
        if (testing::Test::HasFatalFailure()) return;
        const PrologueLook fresh = SeePrologue();
        ASSERT_EQ(fresh.fadeColour, 0);
        c.reach();
        if (testing::Test::HasFatalFailure()) return;
        if (c.restart) c.restart();
        else Restart();
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(RunUntil([] { return Record(SceneIdTitle).isOpen && !Record(SceneId::Main).isOpen; }, 60))
            << "no restart";
        StepFrames(20);
        StartNewGame();
        if (testing::Test::HasFatalFailure()) return;
        ExpectFresh(fresh, SeePrologue());
        // Nothing of an old battle is left to draw over the new game.
        EXPECT_EQ(g_sceneSet.param.battle.BattleActive, 0);
        EXPECT_EQ(g_sceneSet.param.floor.built, 0);
    });
    EXPECT_EQ(result, 0);
}

INSTANTIATE_TEST_SUITE_P(FromEachScene, RestartMatrix, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RestartCase>& param) { return std::string(param.param.name); });

}  // namespace

// The town played headless over a sample game block: its commands on screen,
// a place change, a member creation whose appearance is never chosen, the
// inn with two fallen members, and the money in the saved block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "field/party/player_fields.h"
#include "files/file_layer.h"
#include "framework/globals.h"
#include "framework/spine.h"
#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

using sample_game::PumpedClick;
using sample_game::StartGame;
using sample_game::System;

namespace {

std::vector<std::uint32_t> Frames(int n) { return sample_game::PumpedFrames(n); }

constexpr int kTownSlot = 4;

// Two fallen members of levels 5 and 26, 500 gold; the market is open.
void WriteTownGame() {
    Player& p = g_managerFile.player;
    p.ResetPlayer();
    for (int r : {0, 1}) {
        PlayerChara& m = p.roster[r];
        CharaInt(m, CharaField::Status) = kMemberStatusInUse;
        CharaInt(m, CharaField::Kind) = 1;
        CharaInt(m, CharaField::Appearance) = 1;
        CharaInt(m, CharaField::MainClass) = 1;
        CharaInt(m, CharaField::SubClass) = 2;
        CharaInt(m, CharaField::Level) = r == 0 ? 5 : 26;
    }
    PlayerInt(p, PlayerCounter::Funds) = 500;
    p.eventSeen[1645] = 1;   // the market is open; no greeting waits
    p.eventSeen[1644] = 1;
    p.eventSeen[85] = 1;     // the market's buttons show
    ASSERT_TRUE(p.SaveSlot(kTownSlot));
    p.ResetPlayer();
    ASSERT_TRUE(ManagerFile::LoadSlot(p, kTownSlot));
}

// The open question is answered through its record, as the choice dialog
// hands an answer back when it closes.
void Answer(int value) {
    SceneParam& param = g_sceneSet.param;
    ASSERT_EQ(param.records[SceneIdMenuSelecter].isOpen, 1);
    g_sceneSet.sceneGadget.selecterMenu.answer = value;
    param.records[SceneIdMenuSelecter].closeStarted = 1;
    param.records[SceneIdMenuSelecter].closeRequest = 1;
    Frames(1);
}

// White ink of a text drawn alone at a layout element and row.
std::set<int> InkAlone(int child, int row, const std::u16string& text) {
    KitSetDrawTarget(KitBackScreen);
    KitSetBlendMode(KitBlendNone, 0);
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(0, 0, 0), 1);
    KitSetBlendMode(KitBlendAlpha, 255);
    g_managerGraphic.DrawDesignText({child, text, 0, row, -1, 1, -1, -1});
    KitSetBlendMode(KitBlendNone, 0);
    std::vector<std::uint32_t> back;
    EXPECT_TRUE(KitReadBackScreen(back));
    std::set<int> ink;
    for (int i = 0; i < static_cast<int>(back.size()); ++i)
        if ((back[i] & 0xFFFFFF) == 0xFFFFFF) ink.insert(i);
    return ink;
}

bool Shows(const std::vector<std::uint32_t>& shown, const std::set<int>& ink) {
    for (int i : ink)
        if (shown[i] != 0xFFFFFF) return false;
    return !ink.empty();
}

std::int32_t BlockInt(const Player& p, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&p) + offset, sizeof v);
    return v;
}

TEST(Town, CommandsPlacesCreationAndTheInnOverASavedGame) {
    sample_game::HeadlessGame game;
    game.Start();
    WriteTownGame();
    // A third character waits to be made: one open slot.
    UnitCharaRow& third = *g_managerGadgetData.UnitChara.Edit(3);
    third.valid = 1;
    third.unlocked = 1;

    SceneParam& param = g_sceneSet.param;
    Player& p = g_managerFile.player;
    param.records[SceneIdTitle].closeRequest = 1;
    param.records[SceneId::Main].openRequest = 1;
    std::vector<std::uint32_t> shown = Frames(150);

    // The harbor's five commands slid in, the inn second; the open slot is third.
    const std::vector<std::uint32_t> town = shown;
    EXPECT_TRUE(Shows(town, InkAlone(397, 1, u"Inn")));
    EXPECT_TRUE(Shows(town, InkAlone(397, 4, u"Loan")));
    EXPECT_EQ(CharaInt(p.roster[2], CharaField::Status), 1);

    // A new member: yes, then the character dialog closes without a choice.
    PumpedClick(1100, 20 + 65 * 2 + 32);
    Frames(40);
    Answer(1);
    for (int k = 0; k < 16; ++k) {
        Frames(10);
        if (param.records[SceneId::Alert].isOpen) PumpedClick(640, 360);
        // The character dialog is left without a choice, as when nothing can be worn.
        if (param.records[SceneId::Chara].isOpen && !param.records[SceneId::Chara].closeStarted) {
            param.records[SceneId::Chara].closeStarted = 1;
            param.records[SceneId::Chara].closeRequest = 1;
        }
    }
    SceneRecord& main = param.records[SceneId::Main];
    EXPECT_EQ(main.menuDepth, 0);
    EXPECT_EQ(main.takesInput, 1);
    EXPECT_EQ(CharaInt(p.roster[2], CharaField::Status), 1);   // still open

    // To the market and back: the place buttons change the place.
    PumpedClick(360, 158);
    Frames(30);
    EXPECT_EQ(PlayerInt(p, PlayerCounter::CurrentTownPlace), 2);
    PumpedClick(140, 158);
    Frames(60);
    EXPECT_EQ(PlayerInt(p, PlayerCounter::CurrentTownPlace), 1);

    // The inn: 716 gold for the two fallen, 500 on hand.
    PumpedClick(820, 130 + 62 + 26);
    Frames(20);
    Answer(1);
    Frames(40);
    EXPECT_EQ(main.menuDepth, 0);
    EXPECT_EQ(main.takesInput, 1);
    EXPECT_EQ(PlayerInt(p, PlayerCounter::Funds), 0);
    EXPECT_EQ(PlayerInt(p, PlayerCounter::Debt), 216);
    for (int r : {0, 1}) {
        EXPECT_GT(StatusValue(p.roster[r], kStatusHp, StatusField::Current), 0);
        EXPECT_EQ(StatusValue(p.roster[r], kStatusHp, StatusField::Current),
                  StatusValue(p.roster[r], kStatusHp, StatusField::Final));
    }

    // The saved block holds the money at its places.
    ASSERT_TRUE(g_managerFile.SaveSlot(kTownSlot));
    Player loaded;
    ASSERT_TRUE(ManagerFile::LoadSlot(loaded, kTownSlot));
    EXPECT_EQ(BlockInt(loaded, 188248), 0);
    EXPECT_EQ(BlockInt(loaded, 188252), 216);
    EXPECT_EQ(BlockInt(loaded, 187024 + 40 + 32), 71);   // fund 1 invested
    EXPECT_EQ(BlockInt(loaded, 187024 + 40 + 36), 71);   // and its budget
    EXPECT_EQ(BlockInt(loaded, 188264), 1);
    EXPECT_GT(BlockInt(loaded, 4 + 4928), 0);

}


// The backdrop a dialog opened from the town took: the town entered with the
// pointer resting at (x, y), then `open`; `guide` tells whether the key
// guide showed a line as it opened.
std::vector<std::uint32_t> TownBackdrop(int x, int y, int scene, void (*open)(), bool& guide) {
    sample_game::HeadlessGame game;
    game.Start();
    WriteTownGame();
    KitInjectMouseMove(x, y);
    g_sceneSet.param.records[SceneIdTitle].closeRequest = 1;
    g_sceneSet.param.records[SceneId::Main].openRequest = 1;
    Frames(150);
    guide = !g_sceneSet.param.controlGuide.lines[0].empty();
    open();
    const SceneRecord& dialog = g_sceneSet.param.records[scene];
    for (int i = 0; i < 30 && !dialog.backdropCaptured; ++i) Frames(1);
    EXPECT_EQ(dialog.backdropCaptured, 1) << "dialog " << scene << " did not open";
    Frames(20);
    KitSetDrawTarget(KitBackScreen);
    KitClearDrawTarget(nullptr);
    KitSetBlendMode(KitBlendNone, 0);
    KitDrawImage(0, 0, g_managerGraphic.GetCapture(scene), 0);
    std::vector<std::uint32_t> backdrop;
    EXPECT_TRUE(KitReadBackScreen(backdrop));
    if (const char* folder = std::getenv("GALVORNE_SHOTS"))
        KitSaveBackScreenPng(std::string(folder) + "/Town.backdrop_" + std::to_string(scene) + "_" + std::to_string(x) + ".png");
    for (auto& px : backdrop) px &= 0xFFFFFF;
    return backdrop;
}

// Pixels of the box that differ by more than a step between two screens.
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x, int y, int w, int h) {
    int n = 0;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) n += !Near(a[row * 1280 + col], b[row * 1280 + col], 1);
    return n;
}

// The overlays draw over the town's dialogs but never into their backdrops:
// the key guide's line, shown while the pointer rests on a roster row, and
// the help line along the top (emptied by the History dialog as it opens).
TEST(Town, TheOverlaysLieOverTheDialogsBackdropsNotInThem) {
    const auto pressX = [] {
        KitInjectKey(KitKey::X, true);
        Frames(2);
        KitInjectKey(KitKey::X, false);
    };
    const auto clickHistory = [] { PumpedClick(820, 448); };
    bool guide = false;
    // The save, load and options question over the town, the pointer on a roster row...
    const std::vector<std::uint32_t> guided = TownBackdrop(1100, 20 + 32, SceneIdMenuSelecter, pressX, guide);
    EXPECT_TRUE(guide);
    // ... and on the sky, where neither the guide nor the help line shows.
    const std::vector<std::uint32_t> plain = TownBackdrop(400, 300, SceneIdMenuSelecter, pressX, guide);
    EXPECT_FALSE(guide);
    const std::vector<std::uint32_t> history = TownBackdrop(820, 448, SceneId::History, clickHistory, guide);
    // The guide's band and the help line's; the roster's first portrait and
    // the position button beside it, which the pointer on it moves and
    // shows, aside (the backdrop's blur spreads them a little).
    constexpr int kGuideY = 530, kGuideH = 90, kHelpH = 45, kBesideRoster = 1140;
    EXPECT_EQ(Differing(guided, plain, 0, kGuideY, 1280, kGuideH), 0) << "the guide's line in the question's backdrop";
    EXPECT_EQ(Differing(guided, plain, 0, 0, kBesideRoster, kHelpH), 0) << "the help line in the question's backdrop";
    EXPECT_EQ(Differing(history, plain, 0, 0, kBesideRoster, kHelpH), 0) << "the help line in the History's backdrop";
}

}  // namespace

// A member made in the town through the real dialogs, headless over the
// sample data: the side panel's open slot, yes, a look chosen in the
// character dialog, a name typed into the name input, two classes. The
// first member is the player: the scenario's "<pl>" becomes that name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "menus/base/dialog_exchange.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

using sample_game::AnswerWhenOpen;
using sample_game::DismissNotices;
using sample_game::PumpedClick;
using sample_game::Record;
using sample_game::StartGame;
using sample_game::WaitOpen;

namespace {

std::vector<std::uint32_t> Frames(int n) { return sample_game::PumpedFrames(n); }

constexpr int kMadeSlot = 5;

TEST(MemberCreation, ThroughTheCharacterAndNameDialogsTheFirstMemberNamesThePlayer) {
    sample_game::HeadlessGame game;
    game.Start();
    Player& p = g_managerFile.player;
    p.ResetPlayer();
    const std::u16string before = u"Guildmaster";
    std::copy(before.begin(), before.end(), p.playerName());
    p.eventSeen[1644] = 1;   // no greeting waits in the town
    p.eventSeen[1645] = 1;
    ASSERT_TRUE(p.SaveSlot(kMadeSlot));
    p.ResetPlayer();
    ASSERT_TRUE(ManagerFile::LoadSlot(p, kMadeSlot));

    Record(SceneIdTitle).closeRequest = 1;
    Record(SceneId::Main).openRequest = 1;
    Frames(150);
    ASSERT_EQ(CharaInt(p.roster[0], CharaField::Status), 1) << "slot 0 is open";

    // The open slot, then yes.
    PumpedClick(1100, 59);
    AnswerWhenOpen(1);
    DismissNotices();

    // The character dialog: the first cell, then yes to "this appearance?".
    ASSERT_TRUE(WaitOpen(SceneId::Chara));
    DismissNotices();
    const DesignScreenChildRow& cell = g_managerGadgetData.DesignScreenChild[330];
    PumpedClick(cell.x + 100, cell.y + 30);
    KitInjectKey(KitKey::Return, true);
    Frames(2);
    KitInjectKey(KitKey::Return, false);
    AnswerWhenOpen(1);
    for (int i = 0; i < 60 && Record(SceneId::Chara).isOpen; ++i) Frames(1);
    EXPECT_EQ(Record(SceneId::Chara).isOpen, 0);
    const int chosen = ChosenAppearance(g_sceneSet.param);
    EXPECT_GT(chosen, 0);
    DismissNotices();

    // The name input: the kit's entry gets the name and Return on its first frame.
    static bool typed = false;
    typed = false;
    KitSetPresentHook([](int) {
        if (typed || !Record(SceneId::InputName).isOpen) return;
        if (g_sceneSet.dialogInputName.inputLockout > 0) return;
        typed = true;
        KitInjectText(u"Kaia");
        KitInjectKey(KitKey::Return, true);
        KitInjectKey(KitKey::Return, false);
    });
    ASSERT_TRUE(WaitOpen(SceneId::InputName));
    DismissNotices();
    for (int i = 0; i < 60 && !g_sceneSet.dialogInputName.entered; ++i) Frames(1);
    KitSetPresentHook(nullptr);
    ASSERT_EQ(g_sceneSet.dialogInputName.entered, 1);
    AnswerWhenOpen(1);
    DismissNotices();

    // The class and the second class: the first family, then the second.
    AnswerWhenOpen(1);
    AnswerWhenOpen(2);
    DismissNotices();
    Frames(60);

    const PlayerChara& m = p.roster[0];
    EXPECT_EQ(CharaInt(m, CharaField::Status), kMemberStatusInUse);
    EXPECT_EQ(CharaInt(m, CharaField::Appearance), chosen);
    EXPECT_EQ(std::u16string(m.name), u"Kaia");
    EXPECT_EQ(CharaInt(m, CharaField::MainClass), g_managerGadgetData.UnitCharaGinou[1].baseClass);
    EXPECT_EQ(CharaInt(m, CharaField::SubClass), g_managerGadgetData.UnitCharaGinou[2].baseClass);
    EXPECT_EQ(std::u16string(p.playerName()), u"Kaia");
    EXPECT_EQ(Record(SceneId::Main).menuDepth, 0);
    EXPECT_EQ(Record(SceneId::Main).takesInput, 1);

    // Saved and read back, the name and the member stay.
    ASSERT_TRUE(p.SaveSlot(kMadeSlot));
    Player loaded;
    ASSERT_TRUE(ManagerFile::LoadSlot(loaded, kMadeSlot));
    EXPECT_EQ(std::u16string(loaded.playerName()), u"Kaia");
    EXPECT_EQ(std::u16string(loaded.roster[0].name), u"Kaia");

}

}  // namespace

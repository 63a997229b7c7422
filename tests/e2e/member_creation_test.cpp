// A member made in the town through the real dialogs, headless over the
// sample data: the side panel's open slot, yes, a look chosen in the
// character dialog, a name typed into the name input, two classes. The
// first member is the player: the scenario's "<pl>" becomes that name.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "field/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "menus/dialog_exchange.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

using namespace sample_game;

namespace {

constexpr int kSlot = 5;

TEST(MemberCreation, ThroughTheCharacterAndNameDialogsTheFirstMemberNamesThePlayer) {
    ReplayFolder game;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(game.path());
    KitEnableHeadless(KitHeadlessOptions{});
    StartGame();
    Player& p = g_managerFile.player;
    p.ResetPlayer();
    const std::u16string before = u"Guildmaster";
    std::copy(before.begin(), before.end(), p.playerName());
    p.eventSeen[1644] = 1;   // no greeting waits in the town
    p.eventSeen[1645] = 1;
    ASSERT_TRUE(p.SaveSlot(kSlot));
    p.ResetPlayer();
    ASSERT_TRUE(ManagerFile::LoadSlot(p, kSlot));

    Record(SceneIdTitle).closeRequest = 1;
    Record(SceneId::Main).openRequest = 1;
    PumpedFrames(150);
    ASSERT_EQ(CharaInt(p.roster[0], CharaField::Status), 1) << "slot 0 is open";

    const int chosen = MakeMember(u"Kaia");
    EXPECT_GT(chosen, 0);
    PumpedFrames(60);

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
    ASSERT_TRUE(p.SaveSlot(kSlot));
    Player loaded;
    ASSERT_TRUE(ManagerFile::LoadSlot(loaded, kSlot));
    EXPECT_EQ(std::u16string(loaded.playerName()), u"Kaia");
    EXPECT_EQ(std::u16string(loaded.roster[0].name), u"Kaia");

    KitShutDown();
    std::filesystem::current_path(previous);
}

}  // namespace

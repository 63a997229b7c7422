// The main scene played headless over a sample game block written to and read
// back from a save slot: pixel probes of its frame, the mask of the field
// window, the place name, the play time and the funds, and the side panel
// under the field's see-through frame in town and on a floor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "field/party/player_fields.h"
#include "files/file_layer.h"
#include "framework/globals.h"
#include "framework/helpers.h"
#include "framework/spine.h"
#include "kit/kit.h"
#include "tables/text_format.h"
#include "tests/e2e/sample_game.h"

using sample_game::At;
using sample_game::RunFrames;
using sample_game::System;

namespace {

constexpr int kPanelFunds = 12345;
// 123 hours, 45 minutes and 6 seconds, in frames.
constexpr int kPlayFrames = ((123 * 60 + 45) * 60 + 6) * 60;

// The pixels of one colour inside a box: the solid middle of drawn glyphs.
std::set<int> PixelsOf(const std::vector<std::uint32_t>& screen, int x1, int y1, int x2, int y2,
                       std::uint32_t colour) {
    std::set<int> found;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (At(screen, x, y) == colour) found.insert(y * 1280 + x);
    return found;
}

// What a text or number looks like alone at its layout element, on black.
template <class Draw>
std::vector<std::uint32_t> Alone(Draw draw) {
    KitSetDrawTarget(KitBackScreen);
    KitSetBlendMode(KitBlendNone, 0);
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(0, 0, 0), 1);
    KitSetBlendMode(KitBlendAlpha, 255);
    draw();
    KitSetBlendMode(KitBlendNone, 0);
    std::vector<std::uint32_t> back;
    EXPECT_TRUE(KitReadBackScreen(back));
    for (auto& px : back) px &= 0xFFFFFF;
    return back;
}

TEST(MainScene, OpensOverASavedGameWithItsFrameNamePlayTimeAndFunds) {
    sample_game::HeadlessGame game;
    game.Start();
    // The sample party with its funds, standing in town place 3.
    ASSERT_NO_FATAL_FAILURE(sample_game::WriteSampleGame([](Player& p) {
        PlayerInt(p, PlayerCounter::Funds) = kPanelFunds;
        PlayerInt(p, PlayerCounter::CurrentTownPlace) = 3;
    }));
    System().options[SystemSave::kOptionPlayTimeShown] = kPlayFrames;

    SceneParam& param = g_sceneSet.param;
    const std::vector<std::uint32_t> shown = sample_game::EnterTheTown(120);
    ASSERT_EQ(shown.size(), 1280u * 720u);

    // Opening put the party in place 1 and refreshed the sample member.
    const Player& p = g_managerFile.player;
    EXPECT_EQ(PlayerInt(const_cast<Player&>(p), PlayerCounter::CurrentTownPlace), 1);
    EXPECT_EQ(p.inventory[1].owner, 0);
    // Level 3 of the sample classes: vitality 9 and strength 9 give 3 x (9 + 9 / 5) + 50;
    // the sword's 12 and strength 9 with half of dexterity 8 attack, at accuracy 99 + 5.
    EXPECT_EQ(StatusValue(p.roster[0], kStatusHp, StatusField::Final), 80);
    EXPECT_EQ(CharaInt(p.roster[0], CharaField::Power1), 25 * 104 / 100);
    EXPECT_EQ(p.counters[PlayerCounter::PartyPower], 26);

    // The backdrop where the window mask keeps the town out: behind the
    // roster's slots and in the window's corners; the town inside the window.
    EXPECT_EQ(At(shown, 1100, 300), 0x0A0E14u);
    EXPECT_EQ(At(shown, 14, 700), 0x171D32u);   // the talk window's backdrop, opaque, drawn with the frame
    EXPECT_EQ(At(shown, 965, 10), 0x0A0E14u);
    const std::uint32_t town = At(shown, 400, 400);
    EXPECT_NE(town, 0x0A0E14u);
    EXPECT_NE(town, 0u);
    EXPECT_NE(At(shown, 14, 360), 0x0A0E14u);
    // The window frame's border.
    EXPECT_EQ(At(shown, 1, 300), 0xC8A060u);

    ManagerGraphic& graphic = g_managerGraphic;
    // The place name, the play time and the funds, each as drawn alone.
    const auto name = Alone([&] { graphic.DrawDesignText({291, u"Harbor Ward", 0, 0, -1, 1, -1, -1}); });
    const std::set<int> nameInk = PixelsOf(name, 0, 0, 980, 140, 0xFFF0C8);
    EXPECT_GT(nameInk.size(), 50u);
    EXPECT_EQ(PixelsOf(shown, 0, 0, 980, 140, 0xFFF0C8), nameInk);

    const auto time = Alone([&] { graphic.DrawDesignText({327, u"123:45:06", 0, 0, -1, 1, -1, -1}); });
    const std::set<int> timeInk = PixelsOf(time, 980, 640, 1280, 720, 0xE6F0FF);
    EXPECT_GT(timeInk.size(), 30u);
    EXPECT_EQ(PixelsOf(shown, 980, 640, 1280, 720, 0xE6F0FF), timeInk);

    const auto number = [&](int value) {
        return Alone([&] {
            const DesignScreenChildRow& row = g_managerGadgetData.DesignScreenChild[399];
            graphic.PlaceChildX(399, 0, -1);
            graphic.PlaceChildY(399, 0, -1);
            graphic.DrawNumber(row.numberFont, value, row.digits, true, -1, -1, -1);
        });
    };
    const std::set<int> fundsInk = PixelsOf(number(kPanelFunds), 980, 580, 1215, 650, 0xFFFFFF);
    EXPECT_GT(fundsInk.size(), 30u);
    EXPECT_EQ(PixelsOf(shown, 980, 580, 1215, 650, 0xFFFFFF), fundsInk);
    EXPECT_NE(PixelsOf(number(kPanelFunds + 1), 980, 580, 1215, 650, 0xFFFFFF), fundsInk);

    // The field fade's hold covers the field window in black, not the roster.
    param.FieldFade[1] = 2;
    const std::vector<std::uint32_t> held = RunFrames(1);
    EXPECT_EQ(At(held, 400, 400), 0u);
    EXPECT_EQ(At(held, 1100, 300), 0x0A0E14u);
    EXPECT_EQ(param.FieldFade[1], 1);
    const std::vector<std::uint32_t> after = RunFrames(2);
    EXPECT_EQ(At(after, 400, 400), town);
}

// The side panel is drawn before the field, and the frame over it is
// see-through: in town and on a floor the window mask keeps the field out of
// the frame's middle, the box above the slots included, so the roster and
// its backdrop stay seen.
class SidePanelOverTheField : public ::testing::TestWithParam<bool> {};

TEST_P(SidePanelOverTheField, TheFieldStaysOutOfTheFramesMiddleAndTheRosterStaysOnTop) {
    const bool floor = GetParam();
    sample_game::HeadlessGame game;
    game.Start();
    std::vector<std::uint32_t> shown;
    if (floor) {
        ASSERT_NO_FATAL_FAILURE(sample_game::WriteGameInTheCellar(4, [](PlayerChara& m) {
            StatusValue(m, kStatusHp, StatusField::Current) = 9999;
        }));
        ASSERT_NO_FATAL_FAILURE(sample_game::EnterTheCellar());
        shown = RunFrames(60);
    } else {
        ASSERT_NO_FATAL_FAILURE(sample_game::WriteSampleGame([](Player& p) {
            StatusValue(p.roster[0], kStatusHp, StatusField::Current) = 9999;
        }));
        shown = sample_game::EnterTheTown(120);
    }
    if (const char* folder = std::getenv("GALVORNE_SHOTS"))
        KitSaveBackScreenPng(std::string(folder) + (floor ? "/side_panel_floor.png" : "/side_panel_town.png"));

    constexpr int kMiddleX = 1130, kMiddleY = 15;   // inside the frame, above the first slot
    constexpr int kGaugeX = 1100, kGaugeY = 81;     // the first member's full HP gauge
    // The frame's band and its gold rule; inside it, above the first slot
    // too, the panel's own backdrop: no sky or brick of the field shows there.
    EXPECT_EQ(At(shown, 984, 300), 0x203050u);
    EXPECT_EQ(At(shown, 990, 300), 0xC8A060u);
    EXPECT_EQ(At(shown, kMiddleX, kMiddleY), 0x0A0E14u) << std::hex << At(shown, kMiddleX, kMiddleY);
    // The roster over the slot column's backdrop.
    EXPECT_EQ(At(shown, kGaugeX, kGaugeY), 0xFFFFFFu);
    EXPECT_EQ(At(shown, 1100, 300), 0x0A0E14u);

    // The field's fade blackens the field; the panel, the roster and its
    // backing are left as they were.
    g_sceneSet.param.FieldFade[1] = 2;
    const std::vector<std::uint32_t> held = RunFrames(1);
    EXPECT_EQ(At(held, kMiddleX, kMiddleY), 0x0A0E14u);
    EXPECT_EQ(At(held, 400, 300), 0u);
    EXPECT_EQ(At(held, kGaugeX, kGaugeY), 0xFFFFFFu);
    EXPECT_EQ(At(held, 1100, 300), 0x0A0E14u);
}

INSTANTIATE_TEST_SUITE_P(TownAndFloor, SidePanelOverTheField, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Floor" : "Town"; });

}  // namespace

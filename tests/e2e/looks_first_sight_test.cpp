// What a first-time player sees on three screens of the sample game: the
// floor's title plate, the field band while nobody talks, and the member
// standing in the harbor clear of the town's buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "field/party/player_fields.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

namespace {

using namespace sample_game;


void SaveShot(const std::string& name) {
    if (const char* folder = std::getenv("GALVORNE_SHOTS")) KitSaveBackScreenPng(std::string(folder) + "/" + name);
}

// The cellar's first floor: its title plate while it holds, then the field
// with nobody talking, then a speaker with a face.
TEST(FirstSight, TheFloorTitleIsAPlateAndTheBandShowsAFaceFrameOnlyWithAFace) {
    HeadlessGame game;
    game.Start(5);
    WriteGameInTheCellar(3);
    std::vector<std::uint32_t> title;
    EnterTheCellar(&title);
    SaveShot("first_sight_floor_title.png");

    // The plate (at 340, 220, 600 x 240) is a dark blue body in a gold trim;
    // the digit stands on it, not on the floor under it.
    const std::uint32_t trim = At(title, 342, 300);
    EXPECT_GT(Red(trim), 0xC0) << std::hex << trim;
    EXPECT_GT(Green(trim), 0xA0) << std::hex << trim;
    for (const auto& [x, y] : {std::pair{360, 420}, std::pair{420, 250}, std::pair{900, 330}, std::pair{560, 392}}) {
        const std::uint32_t body = At(title, x, y);
        EXPECT_GT(Blue(body), Red(body)) << x << "," << y << std::hex << " " << body;
        EXPECT_LT(Red(body), 0x40) << x << "," << y << std::hex << " " << body;
    }
    // No word stands where the plate is marked: the archway's dark mouth.
    const std::uint32_t arch = At(title, 640, 270);
    EXPECT_LT(Red(arch) + Green(arch) + Blue(arch), 0x60) << std::hex << arch;
    // "1" and the suffix, pale gold, centred under the arch.
    int digit = 0;
    for (int y = 360; y < 424; ++y)
        for (int x = 592; x < 688; ++x) digit += Red(At(title, x, y)) > 0xE0 && Green(At(title, x, y)) > 0xC8;
    EXPECT_GT(digit, 300);

    // Nobody talks: the band below the field is plain where a face would show.
    const std::vector<std::uint32_t> quiet = RunFrames(30);
    SaveShot("first_sight_band_quiet.png");
    EXPECT_TRUE(Near(At(quiet, 61, 630), At(quiet, 240, 630), 10)) << std::hex << At(quiet, 61, 630);
    EXPECT_TRUE(Near(At(quiet, 130, 577), At(quiet, 240, 577), 10)) << std::hex << At(quiet, 130, 577);

    // A speaker with a face: the gold frame stands around it.
    ASSERT_TRUE(g_managerEvent.StartEvent(1666, false, false, true));
    const std::vector<std::uint32_t> talk = RunFrames(60);
    SaveShot("first_sight_band_talk.png");
    EXPECT_TRUE(Near(At(talk, 61, 630), 0xD8B060, 40)) << std::hex << At(talk, 61, 630);
    EXPECT_TRUE(Near(At(talk, 130, 576), 0xD8B060, 40)) << std::hex << At(talk, 130, 576);
}

// The first member stands in the harbor between the place buttons and the
// command buttons: none of it passes behind them.
TEST(FirstSight, TheMemberInTheHarborStandsClearOfTheButtons) {
    HeadlessGame game;
    game.Start(5);
    WriteSampleGame();
    std::int32_t& hp = StatusValue(g_managerFile.player.roster[0], kStatusHp, StatusField::Current);
    hp = 30;
    KitInjectMouseMove(1270, 715);
    const std::vector<std::uint32_t> standing = EnterTheTown(150);
    SaveShot("first_sight_town.png");
    // A fallen first member is not shown: the same place without the figure.
    hp = 0;
    const std::vector<std::uint32_t> empty = RunFrames(2);

    EXPECT_TRUE(BoxChanged(standing, empty, 380, 220, 560, 460));
    // The command buttons' column and the strip before it.
    EXPECT_FALSE(BoxChanged(standing, empty, 698, 120, 976, 540));
    // The row of place buttons.
    EXPECT_FALSE(BoxChanged(standing, empty, 30, 120, 470, 190));
}

}  // namespace

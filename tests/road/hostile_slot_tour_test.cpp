// Hostile slots played on, headless through the whole game: each is loaded
// through the title's load screen into the town, its first member's panel is
// opened and an ability wheeled, the party sets out for the cellar, walks a
// few cells and opens the floor map, and Escape goes back to the title.
// Every value the tour meets stays in its range, and the sanitized build
// stops on any overflow or overrun on the way.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "menus/dialogs/menu_save_file.h"
#include "tests/common/hostile_slots.h"
#include "tests/common/sample_member.h"
#include "tests/e2e/whole_game.h"
#include "tests/road/road_stages.h"

// gtest names each case by what spoils it.
void PrintTo(const HostileSlot& slot, std::ostream* out) { *out << slot.what; }

namespace {

using namespace road;

constexpr std::uint32_t kSeed = 7;

// The sample game's member, standing in the harbor with the town's
// greetings seen, spoiled, and saved in the cell the road loads.
void WriteHostileSlot(const HostileSlot& c) {
    auto block = std::make_unique<Player>();
    Player& p = *block;
    PlayerChara& m = StartSampleGame(p);
    CharaInt(m, CharaField::SubClass) = 2;
    p.inventory[1].item = g_managerGadgetData.UnitClass[1].startWeapon;
    CharaInt(m, CharaField::WeaponSlot) = 1;
    StatusValue(m, kStatusHp, StatusField::Current) = 9999;   // held to the maximum
    PlayerInt(p, PlayerCounter::CurrentTownPlace) = 1;
    for (int seen : {85, 1644, 1645}) p.eventSeen[seen] = 1;
    c.spoil(p);
    p.gameFlags[MenuSaveFile::kFlagUnusable] = 0;
    ASSERT_TRUE(p.SaveSlot(kSavedCell));
}

// The ranged fields of the live block, as every reader expects them.
void ExpectInRange(const char* where) {
    SCOPED_TRACE(where);
    const Player& p = Block();
    for (const PlayerChara& m : p.roster) {
        EXPECT_GE(CharaInt(m, CharaField::Status), 0);
        EXPECT_LE(CharaInt(m, CharaField::Status), kMemberStatusInUse);
        EXPECT_LE(CharaInt(m, CharaField::Level), kMemberLevelCap);
        if (MemberInUse(m)) {
            EXPECT_GE(CharaInt(m, CharaField::Level), 1);
        }
        EXPECT_GE(CharaInt(m, CharaField::Link), -1);
        EXPECT_LT(CharaInt(m, CharaField::Link), kRosterSize);
        EXPECT_GE(CharaInt(m, CharaField::PortraitY), -120);
        EXPECT_LE(CharaInt(m, CharaField::PortraitY), 720);
        EXPECT_EQ(m.name[std::size(m.name) - 1], 0);
    }
    EXPECT_GE(PlayerInt(Block(), PlayerCounter::Funds), 0);
    EXPECT_LE(PlayerInt(Block(), PlayerCounter::Funds), kFundsCap);
    EXPECT_GE(PlayerInt(Block(), PlayerCounter::Debt), 0);
    for (const MaterialRecord& material : p.materials) EXPECT_GE(material.storedCount, 0);
}

// The first member's panel from the side panel, its first ability wheeled up
// and down ten at a time, then closed.
void MemberPanel() {
    Click(1100, 59);
    KitInjectMouseMove(1270, 715);
    const Picture panel = RunFrames(40);
    ASSERT_EQ(Record(SceneId::Main).listId, 58) << "the member panel did not open";
    const UIButton& ability = g_sceneSet.main.abilityButtons[0];
    KitInjectMouseMove((ability.x1 + ability.x2) / 2, (ability.y1 + ability.y2) / 2);
    StepFrames(5);
    ASSERT_TRUE(ability.focused) << "no ability under the pointer";
    PlayerChara& m = Block().roster[0];
    KitInjectKey(KitKey::LShift, true);
    for (int notches : {1, -1}) {
        KitInjectMouseWheel(notches);
        StepFrames(5);
        EXPECT_GE(StatusValue(m, kStatusFreePoints, StatusField::Invested), 0);
        EXPECT_GE(StatusValue(m, ability.userValue, StatusField::Invested), 0);
    }
    KitInjectKey(KitKey::LShift, false);
    Tap(KitKey::X, 12);
    EXPECT_NE(Record(SceneId::Main).listId, 58) << "cancel closes the panel";
    ExpectInRange("member panel");
}

// "Dungeons" and the cellar's row decided on.
void DecideOnTheCellar() {
    Click(820, 156);
    KitInjectMouseMove(1270, 715);
    StepFrames(40);
    ASSERT_EQ(Record(SceneId::Main).menuDepth, 1) << "the dungeon list did not open";
    KitInjectMouseMove(200, 138);
    StepFrames(5);
    Click(200, 138);
}

// Yes to setting out; the cellar's first floor once it takes clicks.
void SetOutForTheCellar() {
    ASSERT_NO_FATAL_FAILURE(DecideOnTheCellar());
    ASSERT_TRUE(Choose(1)) << "setting out was not asked about";
    ASSERT_TRUE(RunUntil([] { return PlayerInt(Block(), PlayerCounter::CurrentDungeon) == 1 && Floor().built; }, 300));
    ASSERT_TRUE(WaitForField(600)) << "the cellar's first floor never took input";
    ExpectInRange("set out");
}

// Without a member the list says why and the party stays home.
void SetOutWithoutAMember() {
    ASSERT_NO_FATAL_FAILURE(DecideOnTheCellar());
    EXPECT_TRUE(RunUntil([] { return Record(SceneId::Alert).isOpen != 0; }, 60)) << "no notice said why";
    DismissNotices();
    StepFrames(60);
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentDungeon), 0);
    EXPECT_EQ(Record(SceneIdMenuSelecter).isOpen, 0) << "setting out was asked about";
}

// Three steps onto bare floor, each where the party stood before.
void WalkAFewCells() {
    for (int step = 0; step < 3; ++step) {
        int tx = 0, ty = 0;
        ASSERT_TRUE(BareCellBeside(&tx, &ty)) << "no bare floor beside the party\n" << FloorPicture();
        WalkTo(tx, ty);
        ASSERT_EQ(Floor().player->x, tx);
        ASSERT_EQ(Floor().player->y, ty);
    }
}

// Cancel on the floor opens the map over the dungeon; cancel closes it.
void FloorMap() {
    KitInjectMouseMove(1270, 715);
    const Picture floor = RunFrames(2);
    Tap(KitKey::X, 1);
    ASSERT_TRUE(RunUntil([] { return Record(SceneId::DungeonMap).isOpen && g_sceneSet.dialogDungeonMap.inputLockout == 0; }, 120))
        << "the floor map did not open";
    const Picture map = RunFrames(10);
    // The party's square at the map's middle: 35 columns and 15 rows in.
    EXPECT_TRUE(BoxChanged(floor, map, 80 + 35 * 16, 80 + 20 * 16, 80 + 36 * 16, 80 + 21 * 16));
    Tap(KitKey::X, 30);
    EXPECT_EQ(Record(SceneId::DungeonMap).isOpen, 0);
    ExpectInRange("floor map");
}

class HostileSlotTour : public testing::TestWithParam<HostileSlot> {};

TEST_P(HostileSlotTour, IsLoadedAndPlayedIntoTheCellarAndItsMap) {
    ReplayFolder game;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(game.path());
    const HostileSlot& c = GetParam();
    const int result = WholeGame::Play(kSeed, [&c] {
        // The logo, then the opening, skipped; the title stands still.
        StepFrames(161);
        Tap(KitKey::Return, 13);
        ASSERT_NO_FATAL_FAILURE(WriteHostileSlot(c));
        ASSERT_NO_FATAL_FAILURE(LoadTheSavedCell());
        ExpectInRange("town");
        if (CharaInt(Block().roster[0], CharaField::Status) != kMemberStatusInUse) {
            // A roster with no member in it: nobody to look at or send out.
            ASSERT_NO_FATAL_FAILURE(SetOutWithoutAMember());
        } else {
            ASSERT_NO_FATAL_FAILURE(MemberPanel());
            ASSERT_NO_FATAL_FAILURE(SetOutForTheCellar());
            ASSERT_NO_FATAL_FAILURE(WalkAFewCells());
            ASSERT_NO_FATAL_FAILURE(FloorMap());
        }
        QuitToTheTitle();
    });
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, 0);
}

// "roster of 0x7F" runs as RosterOf0x7F.
std::string CaseName(const testing::TestParamInfo<HostileSlot>& info) {
    std::string name;
    bool up = true;
    for (const char* at = info.param.what; *at != 0; ++at) {
        const char ch = *at;
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            up = true;
            continue;
        }
        name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        up = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Slots, HostileSlotTour, testing::ValuesIn(kHostileSlots), CaseName);

}  // namespace

// The covers, the level-up dialog and the way home over the sample data,
// headless: what each shows, and what it leaves in the save block.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

namespace {

using namespace sample_game;


// The game started over a private copy of the game folder, the sample game
// loaded and the town shown.
class CoverGame : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Start(5);
        WriteSampleGame();
        StatusValue(Block().roster[0], kStatusHp, StatusField::Current) = 30;
        KitInjectMouseMove(1270, 715);
        town_ = EnterTheTown(60);
    }
    static Player& Block() { return g_managerFile.player; }
    static SceneParam& Param() { return g_sceneSet.param; }
    static void Press(int key) {
        KitInjectKey(key, true);
        StepFrames(1);
        KitInjectKey(key, false);
        StepFrames(12);
    }

    sample_game::HeadlessGame game_;
    std::vector<std::uint32_t> town_;
};

TEST_F(CoverGame, DefeatInTheCellarShowsTheGameOverAndEndsInTheTown) {
    g_sceneSet.main.dungeon.player.map.EnterDungeon(1, 1);
    StepFrames(90);
    ASSERT_EQ(Param().floor.built, 1);
    // The floor's title holds the field until it closes.
    sample_game::WaitForFloorTitle();
    // What the end of a lost battle leaves: the leave request and the cover.
    Param().DungeonRequest[InterfaceDungeon::kLeave] = 1;
    Param().records[SceneId::GameOver].openRequest = 1;
    const std::vector<std::uint32_t> falling = RunFrames(80);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentDungeon], 1);
    // The dark red back is up; the title has begun to fall.
    const std::uint32_t back = At(falling, 20, 20);
    EXPECT_GT(Red(back), Blue(back)) << std::hex << back;
    EXPECT_LT(Red(back), 0x40) << std::hex << back;
    const std::vector<std::uint32_t> settled = RunFrames(100);
    // The title has landed in the middle of the screen, in red letters.
    bool letters = false;
    for (int x = 400; x < 880 && !letters; ++x)
        for (int y = 330; y < 390 && !letters; ++y) {
            const std::uint32_t c = At(settled, x, y);
            letters = Red(c) > 0xB0 && Green(c) < 0x60;
        }
    EXPECT_TRUE(letters);
    StepFrames(120);
    EXPECT_EQ(Param().records[SceneId::GameOver].isOpen, 0);
    StepFrames(30);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentDungeon], 0);
}

TEST_F(CoverGame, FloorTitleShowsTheFloorNumberAndItsSuffix) {
    Block().counters[PlayerCounter::CurrentDungeon] = 1;
    Block().counters[PlayerCounter::CurrentFloor] = 12;
    Param().records[SceneId::DungeonFloor].openRequest = 1;
    const std::vector<std::uint32_t> shown = RunFrames(60);
    // The title's gold frame, then "1", "2" and the suffix a step apart.
    const std::uint32_t frame = At(shown, 342, 260);
    EXPECT_GT(Red(frame), 0xC0) << std::hex << frame;
    EXPECT_GT(Green(frame), 0xA0) << std::hex << frame;
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_TRUE(BoxChanged(town_, shown, 568 + 48 * slot, 360, 616 + 48 * slot, 424)) << slot;
    // Back to the town: a dungeon with no floor under it would build one
    // once the title lets go, and open the title anew.
    Block().counters[PlayerCounter::CurrentDungeon] = 0;
    StepFrames(300);
    EXPECT_EQ(Param().records[SceneId::DungeonFloor].isOpen, 0);
}

TEST_F(CoverGame, BattleTitleAnnouncesAFoe) {
    Param().battle.titleKind = 1;
    Param().records[SceneId::BattleTitle].openRequest = 1;
    const std::vector<std::uint32_t> shown = RunFrames(60);
    const std::uint32_t panel = At(shown, 640, 310);
    EXPECT_GT(Red(panel), Green(panel) + 0x30) << std::hex << panel;
    StepFrames(200);
    EXPECT_EQ(Param().records[SceneId::BattleTitle].isOpen, 0);
}

TEST_F(CoverGame, ComingHomeSellsTheTripTalliesItAndSavesSoonAfter) {
    MaterialRecord& m = Block().materials[1];
    m.tripCount = 10;
    m.meanLevel = 1;
    Param().floor.Counter(1) = 40;
    Param().records[SceneId::DungeonResult].openRequest = 1;
    StepFrames(2);
    // Ten units of glow moss (level 1) worth 25 each: a tenth of 250 goes
    // to the funds.
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Funds), 525);
    EXPECT_EQ(m.tripCount, 0);
    EXPECT_EQ(m.storedCount, 10);
    // The fade-in, the band, then seven lines 30 frames apart.
    const std::vector<std::uint32_t> tally = RunFrames(260);
    // The hall behind, the band across the middle, the lines on it.
    EXPECT_TRUE(BoxChanged(town_, tally, 300, 186, 700, 226));
    const auto& lines = g_sceneSet.coverDungeonResult.lines;
    EXPECT_EQ(lines[1].shown, 40);
    EXPECT_EQ(lines[6].shown, 25);
    EXPECT_EQ(Param().records[SceneId::DungeonResult].isOpen, 1);
    // The hold, the fade-out, and the cover closes.
    StepFrames(270);
    EXPECT_EQ(Param().records[SceneId::DungeonResult].isOpen, 0);
    EXPECT_EQ(Block().gameFlags[181], 1);
    // The town saves ten seconds after the cover opened (counting while the
    // cover lets it run).
    StepFrames(120);
    bool saved = false;
    for (const auto& entry : std::filesystem::directory_iterator("save"))
        saved = saved || entry.path().filename().string().find("save15") != std::string::npos;
    EXPECT_TRUE(saved);
}

TEST_F(CoverGame, LevelUpCountsToLevelTwo) {
    PlayerChara& m = Block().roster[0];
    CharaInt(m, CharaField::Level) = 1;
    CharaInt(m, CharaField::PendingExperience) = 250;
    Param().records[SceneId::LvUp].openRequest = 1;
    const std::vector<std::uint32_t> counting = RunFrames(40);
    EXPECT_EQ(CharaInt(m, CharaField::Level), 1);
    // The member's cell on the band.
    const std::uint32_t cell = At(counting, 100, 100);
    EXPECT_GT(Blue(cell), Red(cell)) << std::hex << cell;
    EXPECT_TRUE(BoxChanged(town_, counting, 40, 80, 270, 150));
    StepFrames(40);
    EXPECT_EQ(CharaInt(m, CharaField::Level), 2);
    EXPECT_EQ(CharaInt(m, CharaField::Experience), 50);
    StepFrames(200);
    EXPECT_EQ(Param().records[SceneId::LvUp].isOpen, 0);
}

TEST_F(CoverGame, StaffRollEndsInARestart) {
    Param().records[SceneId::StaffRoll].openRequest = 1;
    const std::vector<std::uint32_t> picture = RunFrames(60);
    const std::vector<std::uint32_t> slide = RunFrames(120);
    EXPECT_TRUE(BoxChanged(picture, slide, 0, 0, 1280, 720));
    // Decide turns the pages (the slides also turn by themselves meanwhile).
    for (int i = 0; i < 14 && g_sceneSet.coverStaffRoll.page < 14; ++i) Press(KitKey::Return);
    ASSERT_EQ(g_sceneSet.coverStaffRoll.page, 14);
    EXPECT_EQ(g_gadgetSet.RestartRequest, 0);
    Press(KitKey::Return);
    EXPECT_EQ(g_gadgetSet.RestartRequest, 1);
}

}  // namespace

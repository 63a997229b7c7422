// The workshop and the funds played headless over the sample data: craft the
// iron sword with money and ore, put it on the member through the member
// panel's equipment list, invest in the harbor smiths' fund, and find it all
// in the saved game block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "field/party/player_fields.h"
#include "menus/base/dialog_exchange.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

namespace {

using namespace sample_game;

constexpr int kShopperSlot = 6;
constexpr int kIronSword = 3;
constexpr int kIronOre = 3;

// The sample game with 1,000 gold, five iron ores in the town and the town's greetings seen.
void WriteShopGame() {
    WriteSampleGame();
    Player& p = g_managerFile.player;
    p.inventory[1].flag = 1;
    PlayerInt(p, PlayerCounter::Funds) = 1000;
    p.materials[kIronOre].storedCount = 5;
    p.eventSeen[1645] = 1;
    p.eventSeen[1644] = 1;
    p.eventSeen[85] = 1;
    p.eventSeen[87] = 1;     // the fund office has greeted the party
}

// The game started in a scratch folder and played into the town.
class Shop : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Start();
        WriteShopGame();
        KitInjectMouseMove(640, 700);
        town_ = EnterTheTown(150);
    }

    sample_game::HeadlessGame game_;
    std::vector<std::uint32_t> town_;
};

// The pixels of a colour where the sign of the stat grid's first cell
// stands: just left of the number that shows `value`.
int SignPixels(const std::vector<std::uint32_t>& screen, int value, std::uint32_t colour) {
    constexpr int kChildStatCell = 439;
    const ManagerGadgetData& data = g_managerGadgetData;
    ManagerGraphic& g = g_managerGraphic;
    const int x = g.PlaceChildX(kChildStatCell, 0, -1), y = g.PlaceChildY(kChildStatCell, 0, -1);
    const int right = x + data.Image[data.DesignScreenChild[kChildStatCell].image].width - 6;
    const FontNumberRow& font = data.FontNumber[value > 0 ? 13 : 14];
    int digits = 1;
    for (int v = std::abs(value); v >= 10; v /= 10) ++digits;
    const int left = right - digits * font.advance;
    int n = 0;
    for (int py = y + 8; py < y + 8 + font.digitHeight; ++py)
        for (int px = left - 24; px < left; ++px) n += Near(At(screen, px, py), colour, 40);
    return n;
}

const ItemListRow& Entry(int item) {
    for (const ItemListRow& row : g_sceneSet.main.itemList.entries)
        if (row.itemId == item) return row;
    ADD_FAILURE() << "no row of item " << item;
    return g_sceneSet.main.itemList.entries[0];
}

// A stat change shows its sign as a picture before its number: up in the
// colour of number font 13 (green), down in that of font 14 (red).
TEST_F(Shop, AStatChangeShowsItsSignBeforeItsNumber) {
    constexpr std::uint32_t kUpColour = 0x80E080, kDownColour = 0xFF7070;
    constexpr int kAttack = 1;
    const char* folder = std::getenv("GALVORNE_SHOTS");
    // The crafting list, the iron sword's row under the pointer: its attack is a gain.
    Click(820, 130 + 62 * 3 + 26);
    KitInjectMouseMove(520, 168);
    std::vector<std::uint32_t> shown = RunFrames(40);
    if (folder != nullptr) KitSaveBackScreenPng(std::string(folder) + "/shop_stat_up.png");
    const int gain = Entry(kIronSword).stats[kAttack];
    ASSERT_GT(gain, 0);
    EXPECT_GT(SignPixels(shown, gain, kUpColour), 20) << "no up sign";
    EXPECT_EQ(SignPixels(shown, gain, kDownColour), 0);

    // The member's equipment list: the short sword worn now, its row a loss.
    Click(640, 700, 2);
    StepFrames(10);
    Click(1100, 20 + 32);
    StepFrames(40);
    Click(30 + 140, 262 + 16);
    KitInjectMouseMove(260, 168);
    shown = RunFrames(40);
    if (folder != nullptr) KitSaveBackScreenPng(std::string(folder) + "/shop_stat_down.png");
    ASSERT_EQ(g_sceneSet.main.itemList.listId, 66);
    const int loss = Entry(1).stats[kAttack];
    ASSERT_LT(loss, 0);
    EXPECT_GT(SignPixels(shown, loss, kDownColour), 20) << "no down sign";
    EXPECT_EQ(SignPixels(shown, loss, kUpColour), 0);
}

TEST_F(Shop, CraftTheIronSwordAndEquipIt) {
    SceneParam& param = g_sceneSet.param;
    Player& p = g_managerFile.player;
    SceneRecord& main = param.records[SceneId::Main];
    const std::vector<std::uint32_t>& town = town_;

    // The harbor's fourth command opens the crafting list; the iron sword is its second row.
    Click(820, 130 + 62 * 3 + 26);
    KitInjectMouseMove(640, 700);
    const std::vector<std::uint32_t> crafting = RunFrames(40);
    if (const char* folder = std::getenv("GALVORNE_SHOTS"))
        KitSaveBackScreenPng(std::string(folder) + "/shop_crafting.png");
    EXPECT_EQ(main.menuDepth, 1);
    EXPECT_EQ(g_sceneSet.main.itemList.listId, 60);
    EXPECT_TRUE(BoxChanged(town, crafting, 395, 150, 655, 188));
    // The page of rows stands on a dark pane: under the two rows the town
    // does not show.
    for (int y = 200; y < 480; y += 40)
        for (int x : {126, 390, 600}) EXPECT_EQ(At(crafting, x, y), 0x101018u) << x << "," << y;
    Click(520, 168);
    StepFrames(20);
    Answer(1);
    StepFrames(5);
    EXPECT_EQ(p.inventory[2].item, kIronSword);
    EXPECT_EQ(PlayerInt(p, PlayerCounter::Funds), 700);
    EXPECT_EQ(p.materials[kIronOre].storedCount, 3);
    StepFrames(20);
    EXPECT_EQ(param.records[SceneId::Alert].isOpen, 0) << "a craft raises no notice";

    // A right click closes the list; the member's slot opens the member panel.
    Click(640, 700, 2);
    StepFrames(10);
    EXPECT_EQ(main.menuDepth, 0);
    Click(1100, 20 + 32);
    StepFrames(40);
    EXPECT_EQ(main.listId, 58);

    // The weapon button, the first of the four equipment rows at the panel's left,
    // opens the equipment list on the member.
    Click(30 + 140, 262 + 16);
    KitInjectMouseMove(640, 700);
    const std::vector<std::uint32_t> before = RunFrames(40);
    EXPECT_EQ(g_sceneSet.main.itemList.listId, 66);
    EXPECT_EQ(SelectedMember(param), 0);
    Click(520, 168);
    KitInjectMouseMove(640, 700);
    const std::vector<std::uint32_t> after = RunFrames(10);
    EXPECT_EQ(CharaInt(p.roster[0], CharaField::WeaponSlot), 2);
    // The iron sword's row now shows it worn by the member, the short sword's row free.
    EXPECT_TRUE(BoxChanged(before, after, 395, 150, 655, 188));
    EXPECT_TRUE(BoxChanged(before, after, 130, 150, 390, 188));

    ASSERT_TRUE(g_managerFile.SaveSlot(kShopperSlot));
    Player loaded;
    ASSERT_TRUE(ManagerFile::LoadSlot(loaded, kShopperSlot));
    EXPECT_EQ(BlockInt(loaded, 4 + 5172), 2);                 // member 0's weapon: inventory 2
    EXPECT_EQ(BlockInt(loaded, 171012 + 16 * 2), 0);          // its refine level
    EXPECT_EQ(loaded.inventory[2].flag, 1);                   // refinable
    EXPECT_EQ(BlockInt(loaded, 171012 + 16 * 2 + 8), kIronSword);
    EXPECT_EQ(BlockInt(loaded, 171012 + 16 * 2 + 12), 0);     // worn by member 0
    EXPECT_EQ(BlockInt(loaded, 171012 + 16 * 1 + 12), -1);    // the short sword is free
    EXPECT_EQ(BlockInt(loaded, 175012 + 20 * kIronOre + 16), 3);
    EXPECT_EQ(BlockInt(loaded, 188248), 700);                 // funds
    EXPECT_EQ(BlockInt(loaded, 188712), 867);                 // the tab filter
    EXPECT_EQ(BlockInt(loaded, 188716), 915);                 // the sort order
}

TEST_F(Shop, InvestInTheHarborSmithsFund) {
    Player& p = g_managerFile.player;

    // To the market, whose first command is the fund list.
    Click(360, 158);
    KitInjectMouseMove(640, 700);
    const std::vector<std::uint32_t> market = RunFrames(60);
    Click(820, 130 + 26);
    KitInjectMouseMove(640, 700);
    const std::vector<std::uint32_t> funds = RunFrames(40);
    EXPECT_EQ(g_sceneSet.main.fundList.listId, 71);
    EXPECT_TRUE(BoxChanged(market, funds, 40, 104, 940, 142));

    // The harbor smiths' row: 1,000 gold offers 10, 100 and 1,000.
    Click(400, 120);
    StepFrames(20);
    std::vector<int> offered;
    for (const SelecterChoiceEntry& c : g_sceneSet.sceneGadget.selecterMenu.choices) offered.push_back(c.value);
    EXPECT_EQ(offered, (std::vector<int>{10, 100, 1000, 2}));
    Answer(100);
    StepFrames(5);
    EXPECT_EQ(PlayerInt(p, PlayerCounter::Funds), 900);

    ASSERT_TRUE(g_managerFile.SaveSlot(kShopperSlot));
    Player loaded;
    ASSERT_TRUE(ManagerFile::LoadSlot(loaded, kShopperSlot));
    EXPECT_EQ(BlockInt(loaded, 188248), 900);
    EXPECT_EQ(BlockInt(loaded, 187024 + 40 + 32), 100);   // fund 1 invested
    EXPECT_EQ(BlockInt(loaded, 187024 + 40 + 36), 100);   // and its budget
}

}  // namespace

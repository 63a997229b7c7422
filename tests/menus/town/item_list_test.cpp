// The workshop's lists: prices, locks, crafting, refining, selling and
// equipping, with the questions answered through the choice dialog's record.
#include <tuple>
#include <vector>

#include "field/party/player_fields.h"
#include "menus/base/dialog_exchange.h"
#include "menus/town/menu_main_item_list.h"
#include "tests/scenario/scenario_world.h"

namespace {

using ItemList = MenuMainItemList;

// Each case pairs a table price with its shop price: 1234 falls to 1230 and 1003 to 1000 (tens),
// 99999 to 99900 (hundreds), 100050 to 100000 (thousands). Zero, negative and tiny prices such as
// 4 still give 1, never 0.
TEST(ItemPrices, ShopPriceRoundsDownByItsStep) {
    const std::vector<std::tuple<int, int>> cases = {
        {1234, 1230}, {99999, 99900}, {4, 1},  {0, 1}, {-50, 1}, {1000, 1000}, {1003, 1000},
        {10009, 10000}, {100050, 100000}, {2147483647, 2147483000},
    };
    // The table price is streamed after a failure, so the report names the case that broke.
    for (const auto& [table, shop] : cases) EXPECT_EQ(ItemList::ShopPrice(table), shop) << table;
}

TEST(ItemPrices, RefinePriceGrowsByHalfPerLevel) {
    // Each case is shop price, refine level and expected price; the final figure is cut to a
    // multiple of ten, as 675 becomes 670 and 7687 becomes 7680.
    const std::vector<std::tuple<int, int, int>> cases = {
        {1000, 0, 300},   // 200 x 1.5
        {1000, 2, 670},   // 300, 450, 675, rounded down
        {1000, 8, 7680},  // 200 x 1.5 nine times, truncated each time: 7687
        {10, 0, 10},      // 2 -> 3 -> at least 10
        {1, 3, 10},
        {2147483000, 8, 2147483647},   // beyond 32 bits: the most an int holds
        {1000, -4, 300},               // a level below 0 from a damaged save counts as 0
    };
    for (const auto& [shop, level, price] : cases) EXPECT_EQ(ItemList::RefinePrice(shop, level), price) << shop << " " << level;
}

// A refinable item sells for a third of its shop price and any other for a ninth: 300 gives 100 or
// 33. Unlike shop prices, a sell price may reach 0.
TEST(ItemPrices, SellPriceIsAThirdOrANinth) {
    EXPECT_EQ(ItemList::SellPrice(300, true), 100);
    EXPECT_EQ(ItemList::SellPrice(300, false), 33);
    EXPECT_EQ(ItemList::SellPrice(1, true), 0);
    // A refine takes half of each material need, rounded down but at least one, so 7 gives 3 and 1
    // stays 1.
    EXPECT_EQ(ItemList::RefineCount(1), 1);
    EXPECT_EQ(ItemList::RefineCount(7), 3);
    // A sale gives back a fifth of each need, rounded down but at least one, so 12 gives 2 and 1
    // still gives 1.
    EXPECT_EQ(ItemList::SellCount(1), 1);
    EXPECT_EQ(ItemList::SellCount(12), 2);
}

class ItemListTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        // Every table starts empty, so only the rows edited below exist for the list to read.
        ClearEveryTable(w->data, &w->file.systemSave.language());
        // Kind 1 swords (weapons), kind 2 armour; fund 1 sells both at rank 0.
        Kind(1, 1, 1);
        Kind(2, 2, 2);
        // Rank row 0 must be valid for rank-0 items to be on sale at all.
        w->data.UnitItemRank.Edit(0)->valid = 1;
        AchivementFundRow& fund = *w->data.AchivementFund.Edit(1);
        fund.valid = 1;
        fund.itemKind1 = 1;
        fund.itemKind2 = 2;
        // Materials 1 and 2 get valid rows so the sword's needs refer to real stored materials.
        for (int m : {1, 2}) w->data.UnitMaterial.Edit(m)->valid = 1;
        // Sword: 1,000 gold, 4 of material 1 in slot 0 and 3 of material 2 in slot 5.
        UnitItemRow& sword = Item(3, 1, 1000);
        sword.stat1 = 20;
        sword.materials[0] = 1;
        sword.materialCounts[0] = 4;
        sword.materials[5] = 2;
        sword.materialCounts[5] = 3;
        Item(4, 2, 100).stat2 = 5;   // armour without materials
        Item(5, 1, 50).rank = 2;     // a rank the shop does not sell yet
        // Class 1 masters swords, so a worn sword keeps its full stats.
        UnitClassRow& cls = *w->data.UnitClass.Edit(1);
        cls.valid = 1;
        cls.weaponKind1 = 1;
        w->file.systemSave.switches[13] = 1;   // no questions unless a test asks for them
        SelectedMember(w->scenes.param) = -1;  // as the town's shop commands leave it
        Main().Record().takesInput = 1;
        Main().Record().menuDepth = 1;
        // Members 0 and 1 are both in use, of kind 1 and class 1, unlinked, and wear nothing, so
        // each equip test starts from bare members.
        for (int r : {0, 1}) {
            PlayerChara& m = w->file.player.roster[r];
            CharaInt(m, CharaField::Status) = kMemberStatusInUse;
            CharaInt(m, CharaField::Kind) = 1;
            CharaInt(m, CharaField::Link) = -1;
            CharaInt(m, CharaField::MainClass) = 1;
            for (int slot : kEquipSlots) CharaInt(m, slot) = -1;
        }
    }
    // Marks an item kind valid with the given category and weight class.
    void Kind(int id, int category, int weight) {
        UnitItemKbRow& k = *w->data.UnitItemKb.Edit(id);
        k.valid = 1;
        k.category = category;
        k.weightClass = weight;
    }
    // Returns the edited row so a test can set further fields in the same statement.
    UnitItemRow& Item(int id, int kind, int price) {
        UnitItemRow& row = *w->data.UnitItem.Edit(id);
        row.valid = 1;
        row.kind = kind;
        row.price = price;
        return row;
    }
    SceneMain& Main() { return w->scenes.main; }
    ItemList& L() { return Main().itemList; }
    Player& P() { return w->file.player; }
    int& Funds() { return P().counters[PlayerCounter::Funds]; }
    std::int32_t& Stored(int m) { return P().materials[m].storedCount; }
    // Slot 0 is skipped: the search starts at 1 and fills the first slot whose item is -1. It
    // returns that index, or -1 when every slot from 1 on is taken.
    int Give(int item, int refine = 0, bool refinable = true) {
        for (int i = 1; i < kInventorySize; ++i)
            if (P().inventory[i].item == -1) {
                // The refinable flag is stored as 1 or 0; the crafting test later reads flag 1
                // from a crafted slot.
                P().inventory[i] = InventorySlot{refine, static_cast<std::uint8_t>(refinable ? 1 : 0), {}, item, -1};
                return i;
            }
        return -1;
    }
    // Item ids of the used rows in list order, for checking what a build shows.
    std::vector<int> Listed() {
        std::vector<int> ids;
        for (const ItemListRow& r : L().entries)
            if (r.used) ids.push_back(r.itemId);
        return ids;
    }
    // Returns the first used row holding the item, or null when the item is not listed.
    const ItemListRow* RowOf(int item) {
        for (const ItemListRow& r : L().entries)
            if (r.used && r.itemId == item) return &r;
        return nullptr;
    }
    // Decide on the row that holds the item, the mouse resting on its button.
    void DecideOn(int item, int answer = 0) {
        // Clearing every button first leaves one focused button at most, so Decide acts on that
        // row alone.
        for (UIButton& b : L().listButtons) b.focused = 0;
        for (int i = 0; i < ItemList::kRowCount; ++i)
            if (L().entries[i].used && L().entries[i].itemId == item) {
                // The page and button come from the row index: with 8 cells per page, row 10 would
                // be button 2 on page 1. An item on no row leaves nothing focused.
                L().page = i / L().CellsPerPage();
                L().listButtons[i % L().CellsPerPage()].focused = 1;
                break;
            }
        // A nonzero answer marks the choice dialog's record as closing and stores the answer, so
        // the pending question reads it in this Decide.
        if (answer != 0) {
            Rec(SceneIdMenuSelecter).closeStarted = 1;
            w->scenes.sceneGadget.selecterMenu.answer = answer;
        }
        L().Decide();
    }
};

TEST_F(ItemListTest, CraftingListsWhatTheShopSellsAndLocksWhatCannotBePaid) {
    Funds() = 999;
    Stored(1) = 4;
    Stored(2) = 3;
    // Funds of 999 fall one short of the sword's 1,000 while the armour's 100 is covered.
    L().Build(ItemList::kCraftList, true);
    EXPECT_EQ(Listed(), (std::vector<int>{3, 4}));   // item 5's rank is not on sale
    EXPECT_TRUE(RowOf(3)->locked);                    // 1,000 gold needed
    EXPECT_FALSE(RowOf(4)->locked);
    Funds() = 1000;
    Stored(2) = 2;
    L().Build(ItemList::kCraftList, false);
    EXPECT_TRUE(RowOf(3)->locked);   // one material short
    Stored(2) = 3;
    L().Build(ItemList::kCraftList, false);
    EXPECT_FALSE(RowOf(3)->locked);
    // Building the list also leaves these values in the player's tab filter and sort order; the
    // hover test moves each by one.
    EXPECT_EQ(ItemTabFilter(P()), 867);
    EXPECT_EQ(ItemSortOrder(P()), 915);
}

TEST_F(ItemListTest, CraftingPaysMoneyAndMaterialsAndFillsASlot) {
    Funds() = 1500;
    Stored(1) = 10;
    Stored(2) = 3;
    L().Build(ItemList::kCraftList, true);
    DecideOn(3);
    // 1,500 less the sword's 1,000; material 1 drops from 10 by its need of 4 and material 2 from
    // 3 by 3.
    EXPECT_EQ(Funds(), 500);
    EXPECT_EQ(Stored(1), 6);
    EXPECT_EQ(Stored(2), 0);
    EXPECT_EQ(P().inventory[1].item, 3);
    EXPECT_EQ(P().inventory[1].flag, 1);
    EXPECT_TRUE(w->scenes.sceneGadget.selecterAlert.pages.empty()) << "a craft raises no notice";
    // The row is locked now: a second Decide changes nothing.
    DecideOn(3);
    EXPECT_EQ(Funds(), 500);
    EXPECT_EQ(P().inventory[2].item, -1);
}

// Questions are switched back on: each Decide first opens the question, and only a later Decide
// with an answer acts on it.
TEST_F(ItemListTest, ACraftWaitsForTheAnswerAndANoPaysNothing) {
    w->file.systemSave.switches[13] = 0;
    Funds() = 1000;
    L().Build(ItemList::kCraftList, true);
    DecideOn(4);   // the question opens
    EXPECT_EQ(Funds(), 1000);
    // Answer 2 declines: nothing is paid and no slot is filled.
    DecideOn(4, 2);
    EXPECT_EQ(Funds(), 1000);
    EXPECT_EQ(P().inventory[1].item, -1);
    DecideOn(4);
    // Answer 1 accepts: the armour's 100 is paid and it takes slot 1.
    DecideOn(4, 1);
    EXPECT_EQ(Funds(), 900);
    EXPECT_EQ(P().inventory[1].item, 4);
}

TEST_F(ItemListTest, AFullInventoryRefusesBeforeAnythingIsPaid) {
    Funds() = 1000;
    // Slots 1 onwards fill with armour, so the craft finds no free slot.
    for (int i = 1; i < kInventorySize; ++i) Give(4);
    L().Build(ItemList::kCraftList, true);
    DecideOn(4);
    EXPECT_EQ(Funds(), 1000);
    EXPECT_FALSE(w->scenes.sceneGadget.selecterAlert.pages.empty());
}

TEST_F(ItemListTest, RefiningHalvesOnlyTheMaterialsTheItemNeedsAndRaisesTheLevel) {
    Funds() = 10000;
    Stored(1) = 2;
    Stored(2) = 1;
    // The sword sits at refine level 2, so its price is RefinePrice(1000, 2), which is 670.
    const int slot = Give(3, 2);
    Give(4, 0, false);   // not refinable: never listed
    L().Build(ItemList::kRefineList, true);
    ASSERT_EQ(Listed(), (std::vector<int>{3}));
    const ItemListRow& row = *RowOf(3);
    EXPECT_EQ(row.price, 670);
    // The needs of 4 and 3 halve to 2 and 1, exactly what is stored, so both stores end at 0.
    EXPECT_EQ(row.materials[0].count, 2);
    EXPECT_EQ(row.materials[5].count, 1);
    for (int k : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(row.materials[k].material, 0);
    EXPECT_FALSE(row.locked);   // empty entries take no part in the lock
    EXPECT_EQ(row.stats[1], 3);  // +3 attack at the next level
    DecideOn(3);
    EXPECT_EQ(P().inventory[slot].refine, 3);
    EXPECT_EQ(Funds(), 10000 - 670);
    EXPECT_EQ(Stored(1), 0);
    EXPECT_EQ(Stored(2), 0);
}

// A level 8 sword can still be refined; once it reaches 9 the refine list leaves it out.
TEST_F(ItemListTest, LevelEightRefinesOnceMoreAndLevelNineLeavesTheList) {
    Funds() = 1000000;
    Stored(1) = 100;
    Stored(2) = 100;
    Give(3, 8);
    L().Build(ItemList::kRefineList, true);
    ASSERT_EQ(Listed(), (std::vector<int>{3}));
    DecideOn(3);
    EXPECT_EQ(P().inventory[1].refine, 9);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(ItemListTest, SellingPaysAThirdAndGivesAFifthOfTheMaterialsBack) {
    Give(3);
    Give(3, 0, false);
    const int worn = Give(4);
    // The armour is worn by member 0, so the sell list leaves it out.
    CharaInt(P().roster[0], CharaField::SecondSlot) = worn;
    L().Build(ItemList::kSellList, true);
    EXPECT_EQ(Listed(), (std::vector<int>{3, 3}));   // the worn armour is not for sale
    // The refinable sword sells for a third of 1,000; its need of 4 gives back 4/5, raised to the
    // minimum of one.
    EXPECT_EQ(L().entries[0].price, 333);
    EXPECT_EQ(L().entries[0].materials[0].count, 1);
    // The unrefinable sword sells for a ninth and gives back no materials.
    EXPECT_EQ(L().entries[1].price, 111);
    EXPECT_EQ(L().entries[1].materials[0].material, 0);
    DecideOn(3);
    EXPECT_EQ(Funds(), 333);
    EXPECT_EQ(Stored(1), 1);
    EXPECT_EQ(Stored(2), 1);
    EXPECT_EQ(P().inventory[1].item, -1);
    // A sold slot is reset in full: no item, level 0 and flag 0.
    EXPECT_EQ(P().inventory[1].refine, 0);
    EXPECT_EQ(P().inventory[1].flag, 0);
}

TEST_F(ItemListTest, SellingWhileInDebtRepaysItFirst) {
    P().counters[PlayerCounter::Debt] = 100;
    Give(3);
    L().Build(ItemList::kSellList, true);
    DecideOn(3);
    // 60 % of 333 (199) repays the debt of 100, the rest reaches the funds.
    EXPECT_EQ(P().counters[PlayerCounter::Debt], 0);
    // 333 reaches the player less the 100 that went to the debt.
    EXPECT_EQ(Funds(), 233);
}

TEST_F(ItemListTest, EquippingSwapsWithTheOtherWearerAndRemovesOwnItems) {
    const int mine = Give(3), theirs = Give(3);
    CharaInt(P().roster[0], CharaField::WeaponSlot) = mine;
    CharaInt(P().roster[1], CharaField::WeaponSlot) = theirs;
    SelectedMember(w->scenes.param) = 0;
    L().category = ItemList::kCategoryWeapon;
    L().Build(ItemList::kEquipList, true);
    ASSERT_EQ(Listed().size(), 2u);
    // The other member's sword: each gets the other's.
    for (UIButton& b : L().listButtons) b.focused = 0;
    // Focuses whichever of the first two rows holds member 1's sword, so the test does not depend
    // on the row order.
    L().listButtons[L().entries[0].inventoryIndex == theirs ? 0 : 1].focused = 1;
    L().Decide();
    EXPECT_EQ(CharaInt(P().roster[0], CharaField::WeaponSlot), theirs);
    EXPECT_EQ(CharaInt(P().roster[1], CharaField::WeaponSlot), mine);
    // The sword the member wears: removed.
    for (UIButton& b : L().listButtons) b.focused = 0;
    // The same choice now points at the sword member 0 wears after the swap, so deciding on it
    // takes it off while member 1 keeps the other.
    L().listButtons[L().entries[0].inventoryIndex == theirs ? 0 : 1].focused = 1;
    L().Decide();
    EXPECT_EQ(CharaInt(P().roster[0], CharaField::WeaponSlot), -1);
    EXPECT_EQ(CharaInt(P().roster[1], CharaField::WeaponSlot), mine);
}

TEST_F(ItemListTest, TheEquipmentListShowsTheChangeForTheMember) {
    const int worn = Give(3), spare = Give(3, 1);
    CharaInt(P().roster[0], CharaField::WeaponSlot) = worn;
    SelectedMember(w->scenes.param) = 0;
    L().category = ItemList::kCategoryWeapon;
    L().Build(ItemList::kEquipList, true);
    for (const ItemListRow& r : L().entries) {
        if (!r.used) continue;
        // Final value of status 1 for member 0 with the worn sword on.
        const int base = StatusValue(P().roster[0], 1, StatusField::Final);
        if (r.inventoryIndex == worn) {
            // Taking off the worn sword loses its 20 attack.
            EXPECT_EQ(r.stats[1], -20);
        }
        if (r.inventoryIndex == spare) {
            // The level 1 spare beats the worn level 0 sword by 3.
            EXPECT_EQ(r.stats[1], 3);
        }
        EXPECT_EQ(r.after[1], base + r.stats[1]);
    }
}

// With Mirror set, the member's weapon slot stays empty and a notice is raised.
TEST_F(ItemListTest, AMirroringMemberMayNotChangeEquipment) {
    const int sword = Give(3);
    SelectedMember(w->scenes.param) = 0;
    CharaInt(P().roster[0], CharaField::Mirror) = 1;
    L().category = ItemList::kCategoryWeapon;
    L().Build(ItemList::kEquipList, true);
    DecideOn(3);
    EXPECT_EQ(CharaInt(P().roster[0], CharaField::WeaponSlot), -1);
    EXPECT_FALSE(w->scenes.sceneGadget.selecterAlert.pages.empty());
    (void)sword;
}

// Item 6 names material 500, past the store, and asks for -7 of material 2; both needs are treated
// as none.
TEST_F(ItemListTest, DataMaterialsOutsideTheStoreAreNoMaterials) {
    UnitItemRow& odd = Item(6, 1, 10);
    odd.materials[0] = 500;    // past the 500 stored records
    odd.materialCounts[0] = 3;
    odd.materials[1] = 2;
    odd.materialCounts[1] = -7;   // a negative need takes nothing and gives nothing
    Funds() = 10;
    L().Build(ItemList::kCraftList, true);
    const ItemListRow& row = *RowOf(6);
    EXPECT_EQ(row.materials[0].material, 0);
    EXPECT_EQ(row.materials[1].count, 0);
    // With no real needs, funds of 10 are enough for the row.
    EXPECT_FALSE(row.locked);
    DecideOn(6);
    EXPECT_EQ(Stored(2), 0);
}

TEST_F(ItemListTest, TabsCategoriesAndSortOrdersRebuildOnHover) {
    Funds() = 100000;
    L().Build(ItemList::kCraftList, true);
    // Items 7 and 8 are added after the build and appear only once a hover rebuilds the list.
    Item(7, 1, 10).rank = 0;
    // Rank 1 becomes valid and fund 1 is raised to level 1, so the rank-1 armour is sold too.
    w->data.UnitItemRank.Edit(1)->valid = 1;
    P().funds[1].level = 1;
    Item(8, 2, 10).rank = 1;
    // The kind-first order: swords (kind 1) first, then armour.
    L().sortButtons[0].focused = 1;
    L().UpdateTabs();
    L().sortButtons[0].focused = 0;
    // Hovering a sort button and updating the tabs rebuilds the list at once; no Decide is needed.
    EXPECT_EQ(ItemSortOrder(P()), 916);
    EXPECT_EQ(Listed(), (std::vector<int>{3, 7, 4, 8}));
    // The armour tab.
    L().tabButtons[4].focused = 1;
    L().UpdateTabs();
    L().tabButtons[4].focused = 0;
    EXPECT_EQ(ItemTabFilter(P()), 868);
    EXPECT_EQ(Listed(), (std::vector<int>{4, 8}));
    // The sell category switches the list and the town command.
    L().categoryButtons[2].focused = 1;
    L().UpdateTabs();
    L().categoryButtons[2].focused = 0;
    EXPECT_EQ(L().listId, ItemList::kSellList);
    EXPECT_EQ(Main().Record().cursor[59][0], 13);
}

// The list sets the page line only; no key line of its own.
TEST_F(ItemListTest, TheListSetsNoSecondGuideLine) {
    // System message 289 is given text in each of its four entries, so an empty guide line after
    // drawing shows the list never set it.
    SystemMessageRow& keys = *w->data.SystemMessage.Edit(289);
    keys.valid = 1;
    keys.text = {u"keys", u"keys", u"keys", u"keys"};
    L().Build(ItemList::kCraftList, true);
    L().Draw();
    EXPECT_TRUE(w->scenes.param.controlGuide.GetLine(1).empty());
}

}  // namespace

// The town's item workshop: one menu for four lists. Crafting (60) makes an
// item from money and materials, refining (61) raises an owned item's level,
// selling (63) turns an unworn item into money and some materials, and the
// equipment list (66) puts an owned item on the selected member.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

class ManagerGraphic;
struct Player;
struct PlayerChara;
struct UnitItemKbRow;

// One material an item needs or gives back.
struct ItemListMaterial {
    int picture = 0;   // Image id
    std::u16string name;
    int count = 0;
    int material = 0;  // UnitMaterial row, 0 none
};

struct ItemListRow : MenuRow {
    ItemListRow() { Clear(); }
    void Clear();

    int itemId = -1;
    int inventoryIndex = -1;   // -1 in the crafting list
    int owner = -1;            // roster index of the wearer, -1 none
    int iconId = 0;
    int price = 0;
    int equipKind = 0;         // the kind's column 2: 1..4, 0 other
    std::uint8_t locked = 0;   // money or materials fall short
    std::u16string ownerText;
    ItemListMaterial materials[8];
    int stats[20] = {};
    int after[20] = {};        // the equipment list: the member's values after the change
};

// The tab filter and the sort order kept in the game block; the fund list
// shares the tab filter.
std::int32_t& ItemTabFilter(Player& p);
std::int32_t& ItemSortOrder(Player& p);

// Whether an item kind passes a tab of the item and fund lists.
bool ItemKindPassesTab(int tab, const UnitItemKbRow& kind);

// The eleven tab buttons the item and fund lists share: a hovered tab's value
// becomes the tab filter (true when it changed), and their drawing.
inline constexpr int kListTabButtons = 11;
// The values of the seven tabs the lists fill in (the equipment list only
// some), each the tab's picture; the first is every kind.
inline constexpr int kListTabs[7] = {867, 877, 876, 875, 868, 870, 869};
bool TakeHoveredTab(const UIButton* tabs, Player& p);
void PlaceListTabs(ManagerGraphic& g, UIButton* tabs, int filter);

class MenuMainItemList : public MenuBaseProject {
public:
    static constexpr int kCraftList = 60, kRefineList = 61, kSellList = 63, kEquipList = 66;
    static constexpr int kRowCount = 350;
    static constexpr int kMaterialSlots = 8;
    static constexpr int kTabAll = 867;
    static constexpr int kSortRankDown = 915;
    // Categories: the equipment list's four slots and the three shop lists.
    static constexpr int kCategoryWeapon = 857, kCategorySecond = 852, kCategoryThird = 856, kCategoryFourth = 851;
    static constexpr int kCategoryCraft = 858, kCategoryRefine = 859, kCategorySell = 861;
    static constexpr int kMaxRefine = 9;

    void Reset() override;
    void Build(int list, bool resetCursor) override;
    void Draw() override;
    void Decide() override;
    // Buttons act on hovering: tabs, categories and sort orders, once a frame.
    void UpdateTabs();

    // Price rules, kept in 32 bits whatever the table holds.
    static int ShopPrice(int tablePrice);
    static int RefinePrice(int shopPrice, int refineLevel);
    static int SellPrice(int shopPrice, bool refinable);
    static int RefineCount(int count) { return count / 2 < 1 ? 1 : count / 2; }
    static int SellCount(int count) { return count / 5 < 1 ? 1 : count / 5; }
    // The PlayerChara field of the equipment slot of a kind (column 2: 1..4), -1 for none.
    static int EquipSlotField(int equipKind);

    // The row of the first focused list button that holds an entry, or null.
    ItemListRow* FocusedRow();

    ItemListRow entries[kRowCount];
    UIButton listButtons[18];
    UIButton spareButtons[6];
    UIButton tabButtons[kListTabButtons];
    UIButton categoryButtons[5];
    UIButton sortButtons[3];
    UIButton statCells[20];
    int category = 0;
    int lastEquipKind = 1;   // picks the first two stat cells while no row is focused

private:
    bool PassesCategory(const UnitItemKbRow& kind) const;
    bool PassesTab(const UnitItemKbRow& kind) const;
    // Adds one candidate; false once the rows are full.
    bool AddCandidate(int itemId, int inventoryIndex, int owner, int refine, bool refinable, int& count);
    // True when the funds and every material's stored count cover the row.
    bool Affordable(const ItemListRow& row) const;
    // 0 while the question is open, 1 yes, anything else no.
    int AskAbout(int text, int yes, int no, const std::u16string& name);
    bool SkipConfirm() const;
    void Craft(ItemListRow& row);
    void Refine(ItemListRow& row);
    void Sell(ItemListRow& row);
    void Equip(ItemListRow& row);
    void Alert(int text);
    void PayMaterials(const ItemListRow& row, int sign);
    void DrawRow(int cell, const ItemListRow& row);
    void DrawDetails(const ItemListRow* row);
    void DrawButtons();
    PlayerChara* Selected() const;
};

/*
 * Runs the town's four item lists: crafting from the item table, and refining, selling and
 * equipping from the inventory. Build collects candidate items, filters them by category, tab and
 * the kind's rank on sale, orders them with a sort key and a stable sort, and hands each to
 * AddCandidate, which fills a row with price, materials and stat figures for the list shown.
 * Decide sends the focused row to Craft, Refine, Sell or Equip; each re-checks the save, changes
 * money, materials, inventory or equipment, then calls Build again. The tab filter and sort order
 * live in player counters, and the tab helpers are shared with the fund list.
 */
#include "menus/town/menu_main_item_list.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "field/party/item_info.h"
#include "field/party/player_fields.h"
#include "menus/base/dialog_exchange.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/base/menu_icon.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kIdleVoiceFrames = 1200;
constexpr int kSellIdleVoice = 39;
constexpr int kNoticeSound = 61;
constexpr int kMoneySound = 49;
constexpr int kDecideSound = 16;
constexpr int kTabCounter = 222;         // 188,712
constexpr int kSortCounter = 223;        // 188,716
constexpr int kSortRankUp = 914, kSortKindFirst = 916;
constexpr int kKinds = 100;
// Sort keys take ranks 0 to 9, and rank 10 only under the descending order.
constexpr int kTopRank = 10;
constexpr int kTownCommand = 59;         // the main scene's record: cursor [59][0]

// Layout and pictures.
constexpr int kChildTab = 427, kChildCategory = 428, kChildRow = 433, kChildIcon = 434, kChildName = 435,
              kChildPrice = 436, kChildTitle = 437, kChildMaterialName = 438, kChildStatCell = 439,
              kChildMaterialPicture = 440;
constexpr int kRowFocused = 885, kRowUnowned = 883, kRowWornHere = 884, kRowWornElsewhere = 926;
constexpr int kTabCurrent = 865, kTabHovered = 866, kTabPlain = 864;
constexpr int kCategoryCurrent = 849, kCategoryHovered = 850, kCategoryPlain = 848;
constexpr int kFontZero = 12, kFontUp = 13, kFontDown = 14;
// A change's sign, drawn before its number: a picture, as the number fonts
// hold digits only.
constexpr int kSignUp = 1237, kSignDown = 1238, kSignGap = 2;
// A stat cell's label picture: Image kStatLabelFirst + the stat's
// UnitCharaStatus id, drawn at the cell's place. It carries no word (one
// picture serves every language); the hovered cell names the stat above.
constexpr int kStatLabelFirst = 1240;
// The material count is drawn this many pixels right of the material name's position.
constexpr int kMaterialCountShift = 250;

// Texts.
constexpr int kAskCraft = 146, kYesCraft = 147, kNo = 148, kInventoryFull = 149, kAskSell = 150, kYesSell = 151,
              kAskRefine = 152, kYesRefine = 153, kMayNotChange = 154, kAskEquip = 155, kYesEquip = 156,
              kNoEquip = 157, kWornBy = 158;

constexpr int kShopCategories[3] = {858, 859, 861};
constexpr int kEquipCategories[4] = {857, 852, 856, 851};
constexpr int kSorts[3] = {916, 914, 915};
constexpr int kShopStats[6] = {3, 7, 5, 17, 4, 10};
constexpr int kEquipStats[10] = {1, 6, 2, 9, 3, 7, 5, 17, 4, 10};

// Equip and any unknown list share the default title.
int TitlePicture(int list) {
    switch (list) {
        case MenuMainItemList::kCraftList: return 886;
        case MenuMainItemList::kRefineList: return 887;
        case MenuMainItemList::kSellList: return 891;
        default: return 888;
    }
}

// Lists that show items; PassesTab rejects every kind elsewhere.
bool IsItemList(int list) {
    return list == MenuMainItemList::kCraftList || list == MenuMainItemList::kRefineList ||
           list == MenuMainItemList::kSellList || list == MenuMainItemList::kEquipList;
}

// Where an item of (rank, kind) falls in the list's order; -1 when the order leaves it out.
int PassKey(int sort, int rank, int kind) {
    // Kinds outside 0 to 99 fall out of every order, as they would collide in the key arithmetic.
    if (kind < 0 || kind >= kKinds) return -1;
    // Rank then kind: rank 2, kind 5 gives 205.
    if (sort == kSortRankUp) return rank >= 0 && rank < kTopRank ? rank * kKinds + kind : -1;
    // Kind then rank: kind 5, rank 2 gives 52.
    if (sort == kSortKindFirst) return rank >= 0 && rank < kTopRank ? kind * kTopRank + rank : -1;
    // 915, and an order the save names that the list does not know.
    return rank >= 0 && rank <= kTopRank ? (kTopRank - rank) * kKinds + kind : -1;
}

// Draws a number whose last digit ends at `right`; returns where its first digit starts.
int DrawNumberRight(ManagerGraphic& g, int font, int value, int right, int y) {
    // Counts digits without drawing; 0 and any negative value count as one digit.
    int digits = 1;
    for (int v = value; v >= 10; v /= 10) ++digits;
    // Without font data the advance is 0 and the number starts at `right`.
    const int advance = g.data != nullptr ? static_cast<int>(g.data->FontNumber[font].advance * g.textScale) : 0;
    // Example: 345 with an advance of 20 starts 60 px left of `right`.
    g.x1 = right - digits * advance;
    g.y1 = y;
    g.DrawNumber(font, value, -1, false, -1, -1, -1);
    return right - digits * advance;
}

}  // namespace

// -1 marks no item, slot or owner, so a cleared row reads as empty to the draw and action code.
void ItemListRow::Clear() {
    MenuRow::Clear();
    itemId = -1;
    inventoryIndex = -1;
    owner = -1;
    iconId = 0;
    price = 0;
    equipKind = 0;
    locked = 0;
    ownerText.clear();
    for (ItemListMaterial& m : materials) m = ItemListMaterial{};
    std::fill(std::begin(stats), std::end(stats), 0);
    std::fill(std::begin(after), std::end(after), 0);
}

// Both settings are kept in the save's counters, so they persist and both town lists read the same
// values.
std::int32_t& ItemTabFilter(Player& p) { return p.counters[kTabCounter]; }
std::int32_t& ItemSortOrder(Player& p) { return p.counters[kSortCounter]; }

// Some tabs test the kind's category, some its weight class, and 867 passes everything. An unknown
// tab, including 0, passes nothing.
bool ItemKindPassesTab(int tab, const UnitItemKbRow& kind) {
    switch (tab) {
        case 867: return true;
        case 868: return kind.category == 2;
        case 869: return kind.category == 4;
        case 870: return kind.category == 3;
        case 871: return kind.category == 0;
        case 875: return kind.weightClass == 3;
        case 876: return kind.weightClass == 2;
        case 877: return kind.weightClass == 1;
        default: return false;
    }
}

// Takes the first hovered live tab that differs from the current filter and stores it; true tells
// the caller to rebuild.
bool TakeHoveredTab(const UIButton* tabs, Player& p) {
    for (int i = 0; i < kListTabButtons; ++i) {
        const UIButton& b = tabs[i];
        if (b.focused && b.userValue != 0 && b.userValue != ItemTabFilter(p)) {
            ItemTabFilter(p) = b.userValue;
            return true;
        }
    }
    return false;
}

// Tabs with value 0 are skipped. The frame shows current, hovered or plain.
void PlaceListTabs(ManagerGraphic& g, UIButton* tabs, int filter) {
    for (int i = 0; i < kListTabButtons; ++i) {
        UIButton& b = tabs[i];
        if (b.userValue == 0) continue;
        b.Place(&g, kChildTab, b.userValue == filter ? kTabCurrent : b.focused ? kTabHovered : kTabPlain, i, 0, true,
                -1, -1);
        // The tab's value also serves as the image id of its caption.
        g.DrawDesignImage(kChildTab, i, 0, b.userValue, true, -1, -1, -1);
    }
}

// Rounds a table price down to a step that grows with the price.
int MenuMainItemList::ShopPrice(int tablePrice) {
    // 999 steps by 5 to 995; 1234 steps by 10 to 1230; a price of 3 rounds to 0 and is raised to
    // 1.
    const int step = tablePrice <= 1000 ? 5 : tablePrice <= 10000 ? 10 : tablePrice <= 100000 ? 100 : 1000;
    return std::max(1, tablePrice / step * step);
}

// Starts from a fifth of the shop price and grows it by half once per level up to and including
// the next one.
int MenuMainItemList::RefinePrice(int shopPrice, int refineLevel) {
    long long p = std::max(0, shopPrice) / 5;
    // Listed items stand below level 9; a level from a damaged save counts as the nearest.
    const int times = std::clamp(refineLevel, 0, kMaxRefine - 1) + 1;
    // Integer halves drop fractions: 1000 at level 1 goes 200, 300, 450.
    for (int i = 0; i < times; ++i) p = p * 3 / 2;
    // Rounded down to tens, with 10 as the floor.
    p = p / 10 * 10;
    return Saturate(std::max(10LL, p));
}

// A third of the shop price, a ninth for items that cannot be refined: 900 gives 300 or 100.
int MenuMainItemList::SellPrice(int shopPrice, bool refinable) {
    const int p = shopPrice / 3;
    return refinable ? p : p / 3;
}

// Maps an item kind's category to the member's slot field; -1 marks a kind that cannot be worn.
int MenuMainItemList::EquipSlotField(int equipKind) {
    switch (equipKind) {
        case 1: return CharaField::WeaponSlot;
        case 2: return CharaField::SecondSlot;
        case 3: return CharaField::ThirdSlot;
        case 4: return CharaField::FourthSlot;
        default: return -1;
    }
}

// Category 0 lets every kind through until Build picks one for a shop list.
void MenuMainItemList::Reset() {
    BindContext();
    idleVoiceCountdown = kIdleVoiceFrames;
    category = 0;
    lastEquipKind = 1;
}

PlayerChara* MenuMainItemList::Selected() const { return SelectedChara(context); }

// Only the four equipment categories filter; any other value lets every kind through.
bool MenuMainItemList::PassesCategory(const UnitItemKbRow& kind) const {
    switch (category) {
        case kCategoryFourth: return kind.category == 4;
        case kCategorySecond: return kind.category == 2;
        case kCategoryThird: return kind.category == 3;
        case kCategoryWeapon: return kind.category == 1;
        default: return true;
    }
}

// The tab applies only on the four item lists; elsewhere nothing passes.
bool MenuMainItemList::PassesTab(const UnitItemKbRow& kind) const {
    if (!IsItemList(listId)) return false;
    return ItemKindPassesTab(ItemTabFilter(context.file->player), kind);
}

// Checks the price against current money and every material's stored count; empty material slots
// are ignored.
bool MenuMainItemList::Affordable(const ItemListRow& row) const {
    const Player& p = context.file->player;
    if (row.price > p.counters[PlayerCounter::Funds]) return false;
    for (const ItemListMaterial& m : row.materials)
        if (m.material != 0 && p.materials[m.material].storedCount < m.count) return false;
    return true;
}

// Fills entries[count] from one candidate and advances count. Returns false only when the list is
// full; a refine candidate that is at maximum or cannot be refined is cleared and skipped, still
// returning true.
bool MenuMainItemList::AddCandidate(int itemId, int inventoryIndex, int owner, int refine, bool refinable,
                                    int& count) {
    // A full list stops Build.
    if (count >= kRowCount) return false;
    const ManagerGadgetData& data = *context.data;
    const UnitItemRow& item = data.UnitItem[itemId];
    ItemListRow& row = entries[count];
    row.Clear();

    ItemInfo info;
    info.itemId = itemId;
    info.owner = owner;
    info.inventoryIndex = inventoryIndex;
    info.refine = refine;
    // The item's own figures as seen by its actual owner.
    player.item.MakeItemInfo(info);
    const int selected = SelectedMember(*context.sceneParam);

    row.used = 1;
    // A row's index is its list position, unlike the fund list.
    row.index = count;
    row.itemId = itemId;
    row.inventoryIndex = inventoryIndex;
    row.owner = owner;
    row.label = info.name;
    row.price = ShopPrice(item.price);
    row.iconId = item.icon;
    row.equipKind = data.UnitItemKb[item.kind].category;
    std::copy(std::begin(info.stats), std::end(info.stats), row.stats);
    for (int k = 0; k < kMaterialSlots; ++k) {
        const int id = item.materials[static_cast<std::size_t>(k)];
        // A material the town cannot store is no material.
        if (id <= 0 || id >= data.UnitMaterial.size()) continue;
        ItemListMaterial& m = row.materials[k];
        m.material = id;
        m.picture = data.UnitMaterial[id].listValue;
        m.name = data.UnitMaterial[id].GetText3();
        // Negative counts in the table read as 0.
        m.count = std::max(0, static_cast<int>(item.materialCounts[static_cast<std::size_t>(k)]));
    }

    // Each list turns the shop price and materials into its own figures.
    switch (listId) {
        case kCraftList: row.locked = !Affordable(row); break;
        case kRefineList: {
            // Clearing undoes the fields already written, so the slot is reused by the next
            // candidate.
            if (!refinable || refine >= kMaxRefine) {
                row.Clear();
                return true;
            }
            // The refine cost and material counts replace the craft ones before affordability is
            // judged.
            row.price = RefinePrice(row.price, refine);
            for (ItemListMaterial& m : row.materials)
                if (m.material != 0) m.count = RefineCount(m.count);
            row.locked = !Affordable(row);
            // The gain of the next level, both levels read for the same wearer.
            ItemInfo now = info, next = info;
            now.owner = next.owner = selected;
            next.refine = refine + 1;
            player.item.MakeItemInfo(now);
            player.item.MakeItemInfo(next);
            // Each stat shows the gain of one more level: next minus current, both worked out in
            // 64 bits.
            for (int s = 0; s < kStatusCount; ++s) row.stats[s] = Saturate(1LL * next.stats[s] - now.stats[s]);
            break;
        }
        case kSellList:
            // Worn items never reach here, as Build drops them from the sell list.
            row.price = SellPrice(row.price, refinable);
            for (ItemListMaterial& m : row.materials) {
                if (m.material == 0) continue;
                if (refinable)
                    m.count = SellCount(m.count);
                else
                    m = ItemListMaterial{};
            }
            break;
        case kEquipList: {
            // Equipping costs nothing, so no materials are shown.
            for (ItemListMaterial& m : row.materials) m = ItemListMaterial{};
            PlayerChara* member = Selected();
            const int field = EquipSlotField(row.equipKind);
            // worn is the inventory index the member holds in that slot, or -1 with no member or
            // slot.
            const int worn = member != nullptr && field != -1 ? CharaInt(*member, field) : -1;
            // This item, read as worn by the member it would go to.
            ItemInfo mine = info;
            mine.owner = selected;
            player.item.MakeItemInfo(mine);
            int change[kStatusCount] = {};
            // Three cases: the member already wears this item, so choosing takes it off and the
            // change is minus its stats; the slot is empty, so the change is its full stats;
            // otherwise the change is the difference from the worn item.
            if (worn == inventoryIndex) {
                for (int s = 0; s < kStatusCount; ++s) change[s] = Saturate(-1LL * mine.stats[s]);
            } else if (!InInventory(worn) || context.file->player.inventory[worn].item == -1) {
                std::copy(std::begin(mine.stats), std::end(mine.stats), change);
            } else {
                const InventorySlot& slot = context.file->player.inventory[worn];
                ItemInfo current;
                current.itemId = slot.item;
                current.owner = selected;
                current.inventoryIndex = worn;
                current.refine = slot.refine;
                player.item.MakeItemInfo(current);
                // The worn item is read for the same member, so both sides use the same wearer.
                for (int s = 0; s < kStatusCount; ++s) change[s] = Saturate(1LL * mine.stats[s] - current.stats[s]);
            }
            for (int s = 0; s < kStatusCount; ++s) {
                row.stats[s] = change[s];
                // after is the member's final value plus the change; with no member the base is 0.
                const int base = member != nullptr ? StatusValue(*member, s, StatusField::Final) : 0;
                row.after[s] = Saturate(1LL * base + change[s]);
            }
            break;
        }
        default: break;
    }
    // Owners outside the roster get no caption.
    if (owner >= 0 && owner < kRosterSize)
        row.ownerText = FormatText(player.GetSystemMessage(kWornBy), {MemberName(context.file->player.roster[owner])});
    ++count;
    return true;
}

// Rebuilds the rows of a list. resetCursor true means a fresh open or a category switch and also
// fills unset settings.
void MenuMainItemList::Build(int list, bool resetCursor) {
    columns = 2;
    listId = list;
    player.Refresh();
    Player& p = context.file->player;
    std::int32_t& tab = ItemTabFilter(p);
    std::int32_t& sort = ItemSortOrder(p);
    // Unset tab and sort counters of 0 would show nothing, so a fresh open picks defaults, and
    // each shop list selects its own category button.
    if (resetCursor) {
        if (tab == 0) tab = kTabAll;
        if (sort == 0) sort = kSortRankDown;
        if (list == kCraftList) category = kCategoryCraft;
        if (list == kRefineList) category = kCategoryRefine;
        if (list == kSellList) category = kCategorySell;
    }
    // The three sort buttons always carry the same values.
    for (int i = 0; i < 3; ++i) sortButtons[i].userValue = kSorts[i];
    for (UIButton& b : categoryButtons) b.userValue = 0;
    if (list == kEquipList)
        for (int i = 0; i < 4; ++i) categoryButtons[i].userValue = kEquipCategories[i];
    else
        for (int i = 0; i < 3; ++i) categoryButtons[i].userValue = kShopCategories[i];

    for (UIButton& b : tabButtons) b.userValue = 0;
    // The equip list shows only the all tab, plus three more when the weapon category is chosen.
    if (list == kEquipList) {
        tabButtons[0].userValue = kTabAll;
        if (category == kCategoryWeapon) {
            for (int i = 1; i < 4; ++i) tabButtons[i].userValue = kListTabs[i];
            // A tab left over from a shop list that the weapon buttons cannot show falls back to
            // all.
            if (tab != kTabAll && (tab < 875 || tab > 877)) tab = kTabAll;
        } else if (category == kCategorySecond || category == kCategoryThird || category == kCategoryFourth) {
            tab = kTabAll;
        }
    } else {
        for (int i = 0; i < 7; ++i) tabButtons[i].userValue = kListTabs[i];
    }

    // Eight lines of two columns on shop lists, nine on the equip list.
    rows = list == kEquipList ? 9 : 8;
    for (ItemListRow& row : entries) row.Clear();
    if (int* last = LastIndexCell(listId, 0)) *last = 0;

    // Candidates in their own order, then the passes over rank and kind.
    struct Candidate {
        int key, itemId, inventoryIndex, owner, refine;
        bool refinable;
    };
    std::vector<Candidate> candidates;
    const ManagerGadgetData& data = *context.data;
    // Keeps an item only if its row is valid, it has a sort key, and it passes category, tab and
    // the kind's rank on sale.
    const auto consider = [&](int itemId, int inventoryIndex, int owner, int refine, bool refinable) {
        const UnitItemRow& item = data.UnitItem[itemId];
        if (!item.valid) return;
        const int key = PassKey(sort, item.rank, item.kind);
        if (key < 0) return;
        const UnitItemKbRow& kind = data.UnitItemKb[item.kind];
        // An item ranked above what its kind sells is left out.
        if (!PassesCategory(kind) || !PassesTab(kind) || kind.rankOnSale < item.rank) return;
        candidates.push_back({key, itemId, inventoryIndex, owner, refine, refinable});
    };
    if (list == kCraftList) {
        // Crafting offers every valid item id from 1, with no slot or owner.
        for (int id = 1; id < data.UnitItem.size(); ++id) consider(id, -1, -1, 0, true);
    } else if (IsItemList(list)) {
        for (int i = 0; i < kInventorySize; ++i) {
            const InventorySlot& slot = p.inventory[i];
            if (slot.item == -1) continue;
            // An owner outside the roster counts as unworn.
            const int owner = slot.owner >= 0 && slot.owner < kRosterSize ? slot.owner : -1;
            // Worn items cannot be sold.
            if (list == kSellList && owner != -1) continue;
            consider(slot.item, i, owner, slot.refine, slot.flag != 0);
        }
    }
    // Stable, so items with the same rank and kind keep inventory or table order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    int count = 0;
    for (const Candidate& c : candidates)
        if (!AddCandidate(c.itemId, c.inventoryIndex, c.owner, c.refine, c.refinable, count)) break;
    // With nothing listed the last index keeps the 0 written above.
    if (count > 0)
        if (int* last = LastIndexCell(listId, 0)) *last = count - 1;
    if (int* cursor = CursorCell(listId, 0)) *cursor = 0;
    UpdatePages(resetCursor, 0);
}

// Returns the entry under the first focused cell of the current page. No more than 18 cells are
// scanned, matching the two columns by nine lines of the equip list.
ItemListRow* MenuMainItemList::FocusedRow() {
    const int cells = CellsPerPage();
    // index is page times cells per page plus the cell, and is range-checked.
    for (int c = 0; c < cells && c < 18; ++c) {
        if (!listButtons[c].focused) continue;
        const int index = page * cells + c;
        if (index >= 0 && index < kRowCount && entries[index].used) return &entries[index];
    }
    return nullptr;
}

// A system setting that skips the yes/no question before every action but
// equip-from-another-member.
bool MenuMainItemList::SkipConfirm() const { return context.file->systemSave.skipItemConfirm() != 0; }

void MenuMainItemList::Alert(int text) {
    context.sceneGadget->selecterAlert.AddText(player.GetSystemMessage(text), kNoticeSound, -1);
}

// Returns the question's answer; callers treat 1 as yes.
int MenuMainItemList::AskAbout(int text, int yes, int no, const std::u16string& name) {
    return context.sceneGadget->selecterMenu.AskYesNo(
        *context.record, player,
        {.text = FormatText(player.GetSystemMessage(text), {name}), .yesText = yes, .noText = no});
}

// sign -1 takes each material's count from storage and +1 returns it; the sum is widened before
// Saturate.
void MenuMainItemList::PayMaterials(const ItemListRow& row, int sign) {
    Player& p = context.file->player;
    for (const ItemListMaterial& m : row.materials) {
        if (m.material == 0) continue;
        std::int32_t& stored = p.materials[m.material].storedCount;
        // Each material's count is added or taken in turn.
        stored = Saturate(1LL * stored + 1LL * sign * m.count);
    }
}

// Locked rows, which cannot be afforded, ignore the click.
void MenuMainItemList::Decide() {
    ItemListRow* row = FocusedRow();
    // Nothing happens without a focused row or a record to ask with.
    if (row == nullptr || row->locked || !context.record) return;
    switch (listId) {
        case kCraftList: Craft(*row); break;
        case kRefineList: Refine(*row); break;
        case kSellList: Sell(*row); break;
        case kEquipList: Equip(*row); break;
        default: break;
    }
}

// Adds the crafted item first and only then takes payment, so a full inventory costs nothing.
void MenuMainItemList::Craft(ItemListRow& row) {
    if (!SkipConfirm()) {
        const int answer = AskAbout(kAskCraft, kYesCraft, kNo, row.label);
        if (answer != 1) return;
    }
    // The question may have stood open while the money moved.
    if (!Affordable(row)) return;
    // AddItem returns -1 when no slot is free.
    if (player.item.AddItem(row.itemId, true) == -1) {
        Alert(kInventoryFull);
        return;
    }
    PlaySe(kMoneySound);
    // Materials and money are paid after the item is placed.
    PayMaterials(row, -1);
    std::int32_t& funds = context.file->player.counters[PlayerCounter::Funds];
    funds = Saturate(1LL * funds - row.price);
    context.sceneGadget->voiceCommon.Play(2);
    player.Refresh();
    Build(listId, false);
}

// Raises the refine level of the row's inventory slot by one, paying money and materials.
void MenuMainItemList::Refine(ItemListRow& row) {
    if (!SkipConfirm()) {
        const int answer = AskAbout(kAskRefine, kYesRefine, kNo, row.label);
        if (answer != 1) return;
    }
    // The slot index and the cost are checked again after the question.
    if (!InInventory(row.inventoryIndex) || !Affordable(row)) return;
    InventorySlot& slot = context.file->player.inventory[row.inventoryIndex];
    // The slot must still hold the same item below the maximum level.
    if (slot.item != row.itemId || slot.refine >= kMaxRefine) return;
    PlaySe(kMoneySound);
    PayMaterials(row, -1);
    std::int32_t& funds = context.file->player.counters[PlayerCounter::Funds];
    funds = Saturate(1LL * funds - row.price);
    // A negative stored level counts as 0 before the increment.
    slot.refine = std::max(0, static_cast<int>(slot.refine)) + 1;
    context.sceneGadget->voiceCommon.Play(33);
    player.Refresh();
    Build(listId, false);
}

// Empties the slot and pays the player the row's price plus its returned materials.
void MenuMainItemList::Sell(ItemListRow& row) {
    if (!SkipConfirm()) {
        const int answer = AskAbout(kAskSell, kYesSell, kNo, row.label);
        if (answer != 1) return;
    }
    if (!InInventory(row.inventoryIndex)) return;
    Player& p = context.file->player;
    InventorySlot& slot = p.inventory[row.inventoryIndex];
    // The slot must still hold this item and must not be worn.
    if (slot.item != row.itemId || slot.owner != -1) return;
    PlaySe(kMoneySound);
    slot.refine = 0;
    slot.flag = 0;
    slot.item = -1;
    slot.owner = 0;
    // The thanks voice differs while the player owes money.
    context.sceneGadget->voiceCommon.Play(p.counters[PlayerCounter::Debt] > 0 ? 35 : 34);
    // For a non-refinable item AddCandidate left no materials, so only money comes back.
    player.AddFunds(row.price);
    PayMaterials(row, 1);
    player.Refresh();
    Build(listId, false);
}

// Puts the row's item in the selected member's slot for its kind, or takes it off when that member
// already wears it.
void MenuMainItemList::Equip(ItemListRow& row) {
    PlayerChara* member = Selected();
    const int field = EquipSlotField(row.equipKind);
    if (member == nullptr || field == -1 || !InInventory(row.inventoryIndex)) return;
    // A member with the Mirror field set to 1 may not change equipment.
    if (CharaInt(*member, CharaField::Mirror) == 1) {
        Alert(kMayNotChange);
        return;
    }
    const int u = SelectedMember(*context.sceneParam);
    const int owner = row.owner >= 0 && row.owner < kRosterSize ? row.owner : -1;
    // Only taking an item from another member asks first.
    if (owner == -1 || owner == u || SkipConfirm()) {
        PlaySe(kDecideSound);
    } else if (AskAbout(kAskEquip, kYesEquip, kNoEquip, row.label) != 1) {
        return;
    }
    // e is the chosen inventory slot; h is what the member wears in that slot, or -1 when the
    // member is taking e off.
    const int e = row.inventoryIndex;
    const int h = owner == u ? -1 : CharaInt(*member, field);
    // The previous wearer's slots that held e get h, so two members swap. Example: A wears slot 5,
    // B wears slot 8 and picks 5; A ends with 8 and B with 5.
    if (owner != -1) {
        PlayerChara& wearer = context.file->player.roster[owner];
        for (int slot : kEquipSlots)
            if (CharaInt(wearer, slot) == e) CharaInt(wearer, slot) = h;
    }
    // When the member already wore the item, the loop above has already cleared it.
    if (owner != u) CharaInt(*member, field) = e;
    player.Refresh();
    Build(listId, false);
}

// Handles hovered tab, category and sort buttons; each change rebuilds the list.
void MenuMainItemList::UpdateTabs() {
    Player& p = context.file->player;
    if (TakeHoveredTab(tabButtons, p)) Build(listId, false);
    for (const UIButton& b : categoryButtons)
        if (b.focused && b.userValue != 0 && b.userValue != category) {
            category = b.userValue;
            int list = listId;
            int& command = context.record->cursor[kTownCommand][0];
            // Equipment categories reset the tab; shop categories switch lists and move the town
            // command cursor to match.
            switch (category) {
                case kCategoryWeapon:
                case kCategorySecond:
                case kCategoryThird:
                case kCategoryFourth: ItemTabFilter(p) = kTabAll; break;
                case kCategoryCraft: list = kCraftList; command = 12; break;
                case kCategoryRefine: list = kRefineList; command = 12; break;
                case kCategorySell: list = kSellList; command = 13; break;
                default: break;
            }
            // Rebuilding with resetCursor true moves the list back to its first page.
            Build(list, true);
            break;
        }
    for (const UIButton& b : sortButtons)
        if (b.focused && b.userValue != 0 && b.userValue != ItemSortOrder(p)) {
            ItemSortOrder(p) = b.userValue;
            Build(listId, false);
            break;
        }
    // The idle voice runs only on the sell list.
    if (listId == kSellList) CountDownIdleVoice(kSellIdleVoice);
}

// Draws title, row frames, the visible rows, the focused row's details and all buttons.
void MenuMainItemList::Draw() {
    if (!context.record || !context.graphic) return;
    ManagerGraphic& g = *context.graphic;
    Approach(&slideOffset, 0, 3.0);
    g.offsetX = slideOffset;
    context.sceneParam->controlGuide.SetPageChange(page, lastPage);
    g.DrawDesignImage(kChildTitle, 0, 0, TitlePicture(listId), true, -1, -1, -1);
    // Never more cells than FocusedRow scans.
    const int cells = std::min(CellsPerPage(), 18);
    if (columns > 0 && cells > 0) DrawListBacking(kChildRow, kRowUnowned, columns - 1, (cells - 1) / columns);
    for (int c = 0; c < cells; ++c) {
        const int index = page * cells + c;
        if (index < 0 || index >= kRowCount || !entries[index].used) continue;
        DrawRow(c, entries[index]);
    }
    const ItemListRow* focused = FocusedRow();
    // Remembers the focused kind so the shop stat grid keeps its layout when the cursor leaves the
    // rows.
    if (focused != nullptr) lastEquipKind = focused->equipKind;
    DrawDetails(focused);
    DrawButtons();
    g.offsetX = 0;
}

// Draws one row: frame, name, icon and price, greyed when locked.
void MenuMainItemList::DrawRow(int cell, const ItemListRow& row) {
    ManagerGraphic& g = *context.graphic;
    const int column = cell % columns, line = cell / columns;
    UIButton& button = listButtons[cell];
    const int selected = SelectedMember(*context.sceneParam);
    // Focus wins; otherwise the frame shows whether the item is unworn, worn by the selected
    // member or worn by another.
    const int picture = button.focused       ? kRowFocused
                        : row.owner == -1      ? kRowUnowned
                        : row.owner == selected ? kRowWornHere
                                                : kRowWornElsewhere;
    button.Place(&g, kChildRow, picture, column, line, true, -1, -1);
    // Locked rows draw in grey.
    const bool bright = !row.locked;
    g.BeginTextBox(kChildRow, column, line, picture);
    g.DrawDesignText({kChildName, row.label, column, line, bright ? -1 : KitMakeColor(144, 144, 144), bright, -1, -1});
    ManagerGraphic::EndTextBox();
    DrawMenuIcon(&g, kChildIcon, row.iconId, column, line, bright, -1, -1, -1);
    const DesignScreenChildRow& price = context.data->DesignScreenChild[kChildPrice];
    g.PlaceChildX(kChildPrice, column, -1);
    g.PlaceChildY(kChildPrice, line, -1);
    g.DrawNumber(price.numberFont, row.price, price.digits, false, -1, -1, -1);
    // The hovered row's wearer caption goes to the upper log.
    if (button.focused && !row.ownerText.empty()) context.sceneParam->upperLog.Set(row.ownerText);
}

// Draws the row's materials and the stat grid; with no row the grid still shows, with its values
// in the equip list.
void MenuMainItemList::DrawDetails(const ItemListRow* row) {
    ManagerGraphic& g = *context.graphic;
    const ManagerGadgetData& data = *context.data;
    const Player& p = context.file->player;
    if (row != nullptr) {
        for (int k = 0; k < kMaterialSlots; ++k) {
            const ItemListMaterial& m = row->materials[k];
            if (m.material == 0) continue;
            // Sell-list materials are returned, so they are never greyed.
            const bool bright = listId == kSellList || p.materials[m.material].storedCount >= m.count;
            const KitColor colour = bright ? -1 : KitMakeColor(144, 144, 144);
            g.DrawDesignImage(kChildMaterialPicture, 0, k, m.picture, bright, -1, -1, -1);
            g.DrawDesignText({kChildMaterialName, m.name, 0, k, colour, bright, -1, -1});
            const DesignScreenChildRow& child = data.DesignScreenChild[kChildMaterialName];
            // x1 is set by hand so the count sits right of the name.
            g.x1 = g.PlaceChildX(kChildMaterialName, 0, -1) + kMaterialCountShift;
            g.PlaceChildY(kChildMaterialName, k, -1);
            g.DrawNumber(child.numberFont, m.count, -1, false, -1, -1, -1);
        }
    }

    // The stat grid: the shop lists show eight cells, the equipment list ten.
    const bool equip = listId == kEquipList;
    // Stat ids in grid order, two cells per line.
    int ids[10];
    int cells = 0;
    if (equip) {
        std::copy(std::begin(kEquipStats), std::end(kEquipStats), ids);
        cells = 10;
    } else {
        // The first two shop cells depend on whether the kind is a weapon.
        const bool weapon = (row != nullptr ? row->equipKind : lastEquipKind) == 1;
        ids[0] = weapon ? 1 : 2;
        ids[1] = weapon ? 6 : 9;
        std::copy(std::begin(kShopStats), std::end(kShopStats), ids + 2);
        cells = 8;
    }
    const PlayerChara* member = SelectedChara(context);
    const DesignScreenChildRow& cellRow = data.DesignScreenChild[kChildStatCell];
    const int cellWidth = data.Image[cellRow.image].width;
    for (int i = 0; i < cells; ++i) {
        const int s = ids[i];
        UIButton& cell = statCells[i];
        // Cells fill left then right, line by line.
        cell.Place(&g, kChildStatCell, -1, i % 2, i / 2, true, -1, -1);
        const int x = g.PlaceChildX(kChildStatCell, i % 2, -1);
        const int y = g.PlaceChildY(kChildStatCell, i / 2, -1);
        // The hovered cell names its stat in the upper log.
        if (cell.focused) context.sceneParam->upperLog.Set(data.UnitCharaStatus[s].GetName());
        g.DrawDesignImage(kChildStatCell, i % 2, i / 2, kStatLabelFirst + s, true, -1, -1, -1);
        // A change: its sign, then its size in the font of its direction, ending at `right`.
        const auto signedNumber = [&](int value, long long cap, int right) {
            // The font shows the direction; the sign image is drawn separately.
            const int font = value > 0 ? kFontUp : value < 0 ? kFontDown : kFontZero;
            // The magnitude is capped so a large change cannot spill out of its cell.
            const int shown = static_cast<int>(std::min(cap, std::llabs(1LL * value)));
            const int left = DrawNumberRight(g, font, shown, right, y + 8);
            if (value == 0) return;
            const int sign = value > 0 ? kSignUp : kSignDown;
            const int height = static_cast<int>(data.FontNumber[font].digitHeight * g.textScale);
            // The sign sits a gap left of the first digit, centred on the digit height.
            g.x1 = left - data.Image[sign].width - kSignGap;
            g.y1 = y + 8 + (height - data.Image[sign].height) / 2;
            g.DrawImage(sign);
        };
        if (!equip) {
            // Shop lists leave the first cell uncapped and cap the rest at 99.
            if (row != nullptr) signedNumber(row->stats[s], i == 0 ? INT32_MAX : 99, x + cellWidth - 6);
            continue;
        }
        const int base = member != nullptr ? StatusValue(*member, s, StatusField::Final) : 0;
        const int value = row != nullptr ? row->after[s] : base;
        // The value after the change ends clear of a three-digit change and its sign.
        const int changeRoom = 3 * std::max(data.FontNumber[kFontUp].advance, data.FontNumber[kFontDown].advance) +
                               std::max(data.Image[kSignUp].width, data.Image[kSignDown].width) + 2 * kSignGap;
        // changeRoom is three of the widest digit advance, the widest sign and two gaps: advance
        // 14 and sign 10 give 56 px.
        DrawNumberRight(g, kFontZero, std::clamp(value, 0, 999), x + cellWidth - 6 - changeRoom, y + 8);
        // Changes are capped at 999 in the first three cells, 99 in the rest.
        if (row != nullptr) signedNumber(row->stats[s], i < 3 ? 999 : 99, x + cellWidth - 6);
    }
}

// Draws tabs, up to five category buttons with nonzero values, and the three sort buttons, each
// highlighting the current choice.
void MenuMainItemList::DrawButtons() {
    ManagerGraphic& g = *context.graphic;
    const int tab = ItemTabFilter(context.file->player);
    const int sort = ItemSortOrder(context.file->player);
    const auto place = [&g](UIButton& b, int child, int column, int row, int current, int hovered, int plain,
                            bool isCurrent) {
        b.Place(&g, child, isCurrent ? current : b.focused ? hovered : plain, column, row, true, -1, -1);
        g.DrawDesignImage(child, column, row, b.userValue, true, -1, -1, -1);
    };
    PlaceListTabs(g, tabButtons, tab);
    // Unused category slots have value 0 and are not drawn.
    for (int i = 0; i < 5; ++i)
        if (categoryButtons[i].userValue != 0)
            place(categoryButtons[i], kChildCategory, i, 0, kCategoryCurrent, kCategoryHovered, kCategoryPlain,
                  categoryButtons[i].userValue == category);
    for (int i = 0; i < 3; ++i)
        place(sortButtons[i], kChildTab, 0, 9 + i, kTabCurrent, kTabHovered, kTabPlain, sortButtons[i].userValue == sort);
}

/*
 * Works out what items give a party member. ApplyEquipment walks the four equipment slots, checks
 * each inventory index, fills the member's cached ItemInfo through MakeItemInfo and adds those
 * stats to the member's Equipment values. MakeItemInfo starts from the item's table row, adds the
 * refine bonus, then scales weapon stats down when neither of the owner's classes lists the weapon
 * kind, and builds the kind line. AddItem and GetItemName work on the inventory directly, and
 * Reset hands the shared context to the skill and navigation helpers.
 */
#include "field/party/interface_unit_item.h"

#include "field/party/item_info.h"
#include "field/party/player_fields.h"
#include "field/party/roster_cache.h"
#include "framework/manager_file.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kWeaponCategory = 1;

// A stat scaled for a weapon the owner's classes do not master.
int NonProficient(int g) {
    // Values of 1 or less, including 0 and negatives, pass through unchanged. Larger values are
    // truncated after scaling, for example 9 becomes 7 (7.65) and 20 becomes 15.
    if (g <= 1) return g;
    if (g <= 9) return TruncSaturate(g * 0.85);
    if (g <= 19) return TruncSaturate(g * 0.8);
    if (g <= 49) return TruncSaturate(g * 0.75);
    return TruncSaturate(g * 0.7);
}

}  // namespace

void InterfaceUnitItem::Reset() {
    skill.SetContext(context);
    skill.Reset();
    navigation.SetContext(context);
    navigation.Reset();
}

void InterfaceUnitItem::ApplyEquipment(PlayerChara& member) const {
    const ManagerGadgetData& data = *context.data;
    Player& player = PlayerBlock();
    const int link = LinkOf(member);
    // Slots are read from the linked roster entry when the link is valid, but the bonuses land on
    // the member itself. A bad slot index is cleared to -1 on that source entry.
    PlayerChara& source = link == -1 ? member : player.roster[link];
    for (int slot : kEquipSlots) {
        std::int32_t& c = CharaInt(source, slot);
        if (c == -1) continue;
        // An index from the save block outside the inventory names nothing.
        if (!InInventory(c) || player.inventory[c].item == -1) {
            // Writing -1 back means later passes skip this slot instead of checking it again.
            c = -1;
            continue;
        }
        const InventorySlot& entry = player.inventory[c];
        ItemInfo& info = Cache().itemInfo[c];
        info.itemId = entry.item;
        info.inventoryIndex = c;
        info.refine = entry.refine;
        MakeItemInfo(info);
        for (int k = 0; k < kStatusCount; ++k) {
            // This adds onto whatever Equipment value is already there, and nothing in this method
            // clears it first.
            std::int32_t& bonus = StatusValue(member, k, StatusField::Equipment);
            bonus = Saturate(static_cast<long long>(bonus) + info.stats[k]);
        }
        // Only the weapon slot sets the member's weapon kind and the weight class of that kind.
        if (slot == CharaField::WeaponSlot) {
            const int kind = data.UnitItem[entry.item].kind;
            CharaInt(member, CharaField::WeaponKind) = kind;
            CharaInt(member, CharaField::WeaponStyle) = data.UnitItemKb[kind].weightClass;
        }
    }
}

// Zeroes every stat, then copies the item's columns into statuses 1 to 10 and 13.
void InterfaceUnitItem::MakeItemInfo(ItemInfo& info) const {
    const ManagerGadgetData& data = *context.data;
    const UnitItemRow& item = data.UnitItem[info.itemId];
    const UnitItemKbRow& kind = data.UnitItemKb[item.kind];
    info.name = item.GetName();
    int* stat = info.stats;
    for (int k = 0; k < kStatusCount; ++k) stat[k] = 0;
    stat[1] = item.stat1;
    stat[2] = item.stat2;
    stat[3] = item.stat3;
    stat[4] = item.stat4;
    stat[5] = item.stat5;
    stat[6] = item.stat6;
    stat[7] = item.stat7;
    stat[8] = item.stat8;
    stat[9] = item.stat9;
    stat[10] = item.stat10;
    stat[13] = item.stat13;
    // Status 17 receives the same column as status 8.
    stat[17] = item.stat8;
    info.value7 = item.price;

    const int n = info.refine;
    if (n > 0) {
        // Refine level n is appended to the name, for example "+3".
        info.name = FormatText(u"%s+%d", {info.name, n});
        // Step by step in double precision: +9 gives 26, as 9 x 0.3 is just under 2.7.
        if (kind.category == kWeaponCategory) {
            // For weapons, status 5 gains n and status 1 gains about 3n. For other items, status 2
            // gains about 3n and status 9 gains n/3, so refine 2 adds nothing there and refine 5
            // adds 1.
            stat[5] = Saturate(static_cast<long long>(stat[5]) + n);
            stat[1] = TruncSaturate(stat[1] + n * 0.3 * 10);
        } else {
            stat[2] = TruncSaturate(stat[2] + n * 0.3 * 10);
            stat[9] = Saturate(static_cast<long long>(stat[9]) + n / 3);
        }
    }

    info.notProficient = false;
    // With no owner, or an owner Member does not return, the item is never penalised. Only
    // weapon-category items are checked.
    const PlayerChara* owner = info.owner == -1 ? nullptr : Member(info.owner);
    if (owner != nullptr && kind.category == kWeaponCategory) {
        info.notProficient = true;
        for (int field : {CharaField::MainClass, CharaField::SubClass}) {
            const UnitClassRow& cls = data.UnitClass[CharaInt(*owner, field)];
            if (item.kind == cls.weaponKind1 || item.kind == cls.weaponKind2 || item.kind == cls.weaponKind3)
                info.notProficient = false;
        }
    }
    // This runs after the refine bonus, so the penalty also scales the refine gain.
    if (info.notProficient)
        for (int k = 0; k < kStatusCount; ++k) stat[k] = NonProficient(stat[k]);

    info.kindText.clear();
    const auto text = [&data](int id) { return GetSystemMessageText(&data, id); };
    if (kind.category == kWeaponCategory) {
        // Weight classes 1, 2 and 3 pick formats 106, 105 and 104. Any other weight class leaves
        // the kind line empty.
        const int format = kind.weightClass == 1 ? 106 : kind.weightClass == 2 ? 105 : kind.weightClass == 3 ? 104 : -1;
        const int type = kind.attackType == 1 ? 465 : kind.attackType == 2 ? 466 : 467;
        if (format != -1)
            info.kindText = FormatText(text(format), {text(type), data.UnitCharaStatus[kind.attackStat1].shortLabel,
                                                      data.UnitCharaStatus[kind.attackStat2].shortLabel,
                                                      info.notProficient ? text(107) : std::u16string()});
    } else if (kind.category >= 2 && kind.category <= 4) {
        // Categories 2 to 4 use messages 108 to 110, filled with the kind's second text.
        info.kindText = FormatText(text(106 + kind.category), {kind.GetText2()});
    }
}

int InterfaceUnitItem::AddItem(int itemId, bool flag) const {
    Player& player = PlayerBlock();
    // The search starts at 1, so inventory index 0 is never handed out.
    for (int i = 1; i < kInventorySize; ++i) {
        InventorySlot& entry = player.inventory[i];
        if (entry.item != -1) continue;
        entry.refine = 0;
        entry.flag = flag ? 1 : 0;
        entry.item = itemId;
        // Nobody wears it until the next refresh names the wearer.
        entry.owner = -1;
        return i;
    }
    return -1;
}

std::u16string InterfaceUnitItem::GetItemName(int inventoryIndex) const {
    // An index outside the inventory gives an empty name.
    if (!InInventory(inventoryIndex)) return std::u16string();
    return context.data->UnitItem[PlayerBlock().inventory[inventoryIndex].item].GetName();
}

// Item rules: the equipment bonuses of a member, the display record of an
// inventory entry, and putting a new item into the inventory.
#pragma once

#include <string>

#include "field/interface_navigation.h"
#include "field/interface_unit_base.h"
#include "field/interface_unit_skill.h"

struct ItemInfo;

class InterfaceUnitItem : public InterfaceUnitBase {
public:
    void Reset() override;

    // Adds the bonuses of the four worn items to the member's equipment values.
    void ApplyEquipment(PlayerChara& member) const;
    // Fills the record from its item id, owner and refine level.
    void MakeItemInfo(ItemInfo& info) const;
    // The inventory index the item went to, or -1 when the inventory is full.
    int AddItem(int itemId, bool flag) const;
    std::u16string GetItemName(int inventoryIndex) const;
    // The name of the member's weapon as battle lines show it; empty without one.
    std::u16string BattleItemName(const PlayerChara& member) const;

    InterfaceUnitSkill skill;
    InterfaceNavigation navigation;
};

// Item rules: the equipment bonuses of a member, the display record of an
// inventory entry, and putting a new item into the inventory.
#pragma once

#include <string>

#include "field/party/interface_navigation.h"
#include "field/party/interface_unit_base.h"
#include "field/party/interface_unit_skill.h"

class ManagerGadgetData;
struct ItemInfo;

// The materials a dungeon's gathering and the battle's drops yield from: the
// named rows at or below the level limit, one picked at random; -1 when none is.
int PickGatherMaterial(const ManagerGadgetData& data, int levelLimit);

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
    // A gathering point yields a material up to the dungeon's level limit:
    // it is recorded, counted and, when new, announced; -1 when none qualifies.
    int GatherMaterial(int enemy, bool bonus, int level, int unused, int limit);
    // Every named material at or below the limit may come from any point.
    int PickGatherMaterial(int enemy, bool bonus, int level, int limit) const;

    InterfaceUnitSkill skill;
    InterfaceNavigation navigation;
};

// Member recomputation: family levels, the twenty status values, maximum HP
// and the two power figures, from level, invested points, classes, passives
// and equipment.
#pragma once

#include "field/party/interface_navigation.h"
#include "field/party/interface_unit_base.h"
#include "field/party/interface_unit_item.h"
#include "field/party/interface_unit_skill.h"

class InterfaceUnitChara : public InterfaceUnitBase {
public:
    void Reset() override;

    // With fullHeal the member's HP is its maximum afterwards.
    void Recalc(PlayerChara& member, bool fullHeal) const;
    void CalcStats(PlayerChara& member) const;
    int CalcEscapeScore(const PlayerChara& member) const;

    InterfaceNavigation navigation;
    InterfaceUnitItem item;
    InterfaceUnitSkill skill;
};

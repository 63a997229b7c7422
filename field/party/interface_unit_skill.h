// Skill rules: values and rates by level, who may keep or learn a skill,
// and the passive values that skills give to members and enemy kinds.
#pragma once

#include <string>

#include "field/party/interface_navigation.h"
#include "field/party/interface_unit_base.h"

class InterfaceUnitSkill : public InterfaceUnitBase {
public:
    void Reset() override;

    // The skill's value at the member's level; without a member the middle value.
    int GetSkillValue(int skill, const PlayerChara* member) const;
    // The power factor of a skill for roster member r, or -1 for none.
    double CalcSkillRate(int skill, int rosterIndex) const;
    // Prerequisites met and the skill's family is one of the member's two classes'.
    bool CanLearnSkill(int rosterIndex, int skill) const;
    bool CanLearnSkill(const PlayerChara& member, int skill) const;
    // Forgets, until nothing changes, every skill the member may not keep.
    void DropInvalidSkills(PlayerChara& member) const;
    // The members' passive values; the enemy kinds' once a process.
    void BuildPassiveTables() const;
    // For every status record but the free points, adds the first passive
    // that raises it to the member's base value, in one pass over the rows.
    void AddPassiveStats(PlayerChara& member, int rosterIndex) const;
    // Adds the first passive that strengthens the kind of inventory entry c.
    void AddPassiveKindBonus(int& target, int inventoryIndex, int rosterIndex) const;
    // The party's value of a passive: the best of the members in use and standing.
    int MaxPartyPassive(int passive) const;
    // The base value scaled by the level: three times at level 0, the base at
    // the top level, never below 5.
    int CalcLevelScaledValue(int skill, int level) const;
    // The effect line the skill screens show for the member's level.
    std::u16string FormatSkillEffect(int skill, const PlayerChara& member) const;

    // The passive value of roster member r, 0 outside the tables.
    int PassiveValue(int rosterIndex, int passive) const;

    InterfaceNavigation navigation;
};

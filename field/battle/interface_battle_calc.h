// The battle's formulas: hit, critical, special hit, element, attack,
// defence and damage of one actor against one target, the experience an
// enemy's level gives, and the lookups that mark table rows as seen in battle.
#pragma once

#include "field/battle/battle_unit.h"
#include "field/party/interface_player.h"
#include "field/party/interface_unit_base.h"

// The number style of a hit; 31 marks a miss.
enum HitKind { kHitCritical = 7, kHitNormal = 9, kHitResisted = 10, kHitWeak = 12, kHitMiss = 31, kHitSpecial = 32 };

// Skill categories that act in battle.
inline bool BattleCategory(int category) { return category == 2 || category == 3 || category == 4; }

class InterfaceBattleCalc : public InterfaceUnitBase {
public:
    void Reset() override;

    // Experience for one member (or one family's points) a against an enemy of
    // level b, scaled by factor x: none at 255 and above, at least 1 otherwise.
    static int CalcExp(int a, int b, double x);

    // The damage before the final roll, at least 1; may change hitKind.
    int CalcDamage(const BattleUnit& actor, const BattleUnit& target, int& hitKind) const;
    double CalcAttack(const BattleUnit& actor, const BattleUnit& target) const;
    double CalcDefence(const BattleUnit& actor, const BattleUnit& target) const;
    // Each 0..99.
    int CalcHitRate(const BattleUnit& actor, const BattleUnit& target) const;
    int CalcCriticalRate(const BattleUnit& actor, const BattleUnit& target) const;
    int CalcSpecialRate(const BattleUnit& actor, const BattleUnit& target) const;
    double CalcElementRate(const BattleUnit& actor, const BattleUnit& target) const;
    double CalcPassiveDamageRate(const BattleUnit& actor, const BattleUnit& target) const;
    bool RollNullify(const BattleUnit& actor, const BattleUnit& target) const;

    // The lookups that also set the row's seen byte when they find the effect.
    bool HasSkillAction(const BattleUnit& unit, int actionId) const;
    bool HasStatus(const BattleUnit& unit, int statusId) const;
    int PassiveLevel(const BattleUnit& unit, int passiveId) const;

    // The skill's full cooldown at the member's level of it, at least 5.
    int FullCooldown(int skill, int level) const;

    InterfacePlayer player;
};

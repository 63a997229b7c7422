/*
 * Computes the numbers of one attack in battle: the actor's attack and the target's defence, the
 * chances to hit, to crit and to land a special hit, the resistance multiplier, the passive
 * multiplier, and the damage that combines them. CalcDamage is the main path. It picks the hit
 * kind from the element rate and two random draws, builds a base from attack (and defence when the
 * actor is not in the party), then multiplies by passives, element, level gaps, statuses and the
 * member's family levels. HasStatus, HasSkillAction and PassiveLevel set a seen or used byte on
 * the table row they find, so a formula that tests an effect also records it. CalcExp is static
 * and reads no table.
 */
#include "field/battle/interface_battle_calc.h"

#include <algorithm>
#include <cmath>

#include "field/battle/battle_random.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "tables/manager_gadget_data.h"

namespace {

// The skill families whose points and levels weigh on damage.
constexpr int kGuardFamily = 2;
constexpr int kAttackFamily = 1;
constexpr int kSkillFamily = 4;
constexpr int kMasteryFamily = 3;

}  // namespace

// The player helper takes this object's context first, so the reset that follows runs against it.
void InterfaceBattleCalc::Reset() {
    player.SetContext(context);
    player.Reset();
}

bool InterfaceBattleCalc::HasSkillAction(const BattleUnit& unit, int actionId) const {
    // Skill 0 means no skill, so it has no action and its row is never read.
    if (unit.skill == 0 || context.data->UnitSkill[unit.skill].action != actionId) return false;
    // Only a matching action marks its row used. A null row from Edit is skipped, and the result
    // is still true.
    if (UnitSkillActionRow* row = context.data->UnitSkillAction.Edit(actionId)) row->used = 1;
    return true;
}

bool InterfaceBattleCalc::HasStatus(const BattleUnit& unit, int statusId) const {
    // A status counts when its value is 1 or more. Zero or a negative value leaves the row
    // unmarked.
    if (unit.Status(statusId) < 1) return false;
    if (UnitStatusChangeRow* row = context.data->UnitStatusChange.Edit(statusId)) row->seen = 1;
    return true;
}

int InterfaceBattleCalc::PassiveLevel(const BattleUnit& unit, int passiveId) const {
    const int v = unit.Passive(passiveId);
    // Any nonzero level, negative included, marks the passive seen. The level is returned either
    // way.
    if (v != 0)
        if (UnitSkillPassiveRow* row = context.data->UnitSkillPassive.Edit(passiveId)) row->seen = 1;
    return v;
}

int InterfaceBattleCalc::FullCooldown(int skill, int level) const {
    // The floor applies whatever the scaled value is, so a skill scaled to 2 still waits 5.
    return std::max(5, player.skill.CalcLevelScaledValue(skill, level));
}

double InterfaceBattleCalc::CalcAttack(const BattleUnit& actor, const BattleUnit&) const {
    double a = actor.attack;
    if (HasStatus(actor, 1)) a *= 1.15;
    // Status 51 divides out exactly the 1.15 of status 1, so a unit with both keeps its plain
    // attack.
    if (HasStatus(actor, 51)) a /= 1.15;
    if (HasStatus(actor, 10)) a *= 1.3;
    if (HasStatus(actor, 16)) a *= 1.2;
    if (HasStatus(actor, 28)) a *= 1.25;
    if (HasStatus(actor, 14)) a *= 1.25;
    if (HasStatus(actor, 35)) a *= 1.25;
    // The fraction rounds up by chance.
    const double d = std::trunc(a);
    // For a = 41.3 the fraction times 100 is about 30. The result is 42 when the draw falls below
    // that and 41 otherwise.
    return (a - d) * 100 > BattleRandom::Draw(100) ? d + 1 : d;
}

double InterfaceBattleCalc::CalcDefence(const BattleUnit& actor, const BattleUnit& target) const {
    // The bonus is a percentage: 20 turns defence 50 into trunc(1.2 * 50) = 60 before the statuses
    // below.
    const int c = context.data->UnitSkill[target.skill].defenceBonus;
    const int p = PassiveLevel(actor, 5);
    // Any pierce level removes the whole defence: an integer factor, 1 or 0.
    double d = std::trunc((c + 100) / 100.0 * target.defence) * ((100 - p) / 100);
    // Each status step truncates, so 60 with statuses 2 and 58 becomes trunc(69) = 69, then
    // trunc(55.2) = 55.
    if (HasStatus(target, 2)) d = std::trunc(d * 1.15);
    if (HasStatus(target, 58)) d = std::trunc(d * 0.8);
    if (HasStatus(target, 10)) d = std::trunc(d * 0.8);
    return d;
}

int InterfaceBattleCalc::CalcHitRate(const BattleUnit& actor, const BattleUnit& target) const {
    const ManagerGadgetData& data = *context.data;
    // The sum is kept in double so the multiplying statuses below keep fractions until the final
    // truncation.
    double b = static_cast<double>(actor.accuracy) - target.evasion;
    switch (data.UnitSkill[actor.skill].accuracyClass) {
        case 1: b -= 10; break;
        case 2: b -= 20; break;
        case 3: b += 10; break;
        case 4: b += 20; break;
        // Class 5 adds 100, so it alone lifts a base of 0 to the cap of 99.
        case 5: b += 100; break;
        default: break;
    }
    b -= data.UnitSkill[target.skill].evasionBonus;
    if (HasStatus(actor, 3)) b += 20;
    if (HasStatus(target, 4)) b -= 20;
    if (HasStatus(target, 59)) b += 20;
    if (HasStatus(target, 58)) b += 100;
    if (HasStatus(target, 74)) b += 100;
    // Additions and multiplications interleave: a multiplier scales everything added before it but
    // not what is added after.
    if (HasStatus(actor, 53)) b *= 0.66;
    if (HasStatus(actor, 69)) b *= 0.5;
    if (HasStatus(target, 55)) b += 100;
    if (HasStatus(actor, 16)) b += 10;
    if (HasStatus(actor, 19)) b += 30;
    if (HasStatus(target, 36)) b -= 10;
    if (HasStatus(target, 14)) b *= 0.7;
    if (HasStatus(actor, 35)) b *= 1.25;
    if (HasStatus(target, 21)) b *= 0.5;
    // After truncation the rate stays in 0..99, so a sum of 250 yields 99 and -40 yields 0.
    return std::clamp(TruncSaturate(b), 0, 99);
}

int InterfaceBattleCalc::CalcCriticalRate(const BattleUnit& actor, const BattleUnit&) const {
    // The sum is taken in long long so a large table rate plus crit cannot overflow before the
    // clamp.
    long long c = static_cast<long long>(context.data->UnitSkill[actor.skill].criticalRate) + actor.crit;
    // At or below 45% of max HP the unit gains 10: 45 of 100 HP qualifies, 46 does not.
    if (actor.maxHp * 0.45 >= actor.hp) c += 10;
    for (int t : {5, 19, 14, 35})
        if (HasStatus(actor, t)) c += 15;
    return static_cast<int>(std::clamp(c, 0LL, 99LL));
}

int InterfaceBattleCalc::CalcSpecialRate(const BattleUnit& actor, const BattleUnit& target) const {
    // The agility difference counts one for one: skill rate 10, actor 30 and target 25 give 15
    // before statuses.
    long long c = static_cast<long long>(context.data->UnitSkill[actor.skill].specialHitRate) + actor.agility -
                  target.agility;
    if (HasStatus(actor, 36)) c += 15;
    if (HasStatus(actor, 32)) c += 40;
    return static_cast<int>(std::clamp(c, 0LL, 99LL));
}

bool InterfaceBattleCalc::RollNullify(const BattleUnit& actor, const BattleUnit& target) const {
    // The blocking passive follows the attack class: 57 for class 1, 44 for class 2, 11 otherwise.
    int passive = 11;
    switch (context.data->UnitSkill[actor.skill].attackClass) {
        case 1: passive = 57; break;
        case 2: passive = 44; break;
        default: break;
    }
    const int c = PassiveLevel(target, passive);
    // The target's level of that passive is the percent chance that the draw lands below it.
    return BattleRandom::Draw(100) < c;
}

double InterfaceBattleCalc::CalcElementRate(const BattleUnit& actor, const BattleUnit& target) const {
    // Party targets take no resistance or weakness at all.
    if (target.IsParty()) return 1.0;
    const ManagerGadgetData& data = *context.data;
    const int weaponType = data.UnitItemKb[actor.weaponKind].attackType;
    // A value of -1 for no skill matches none of the class tests, so only the weapon slots and the
    // later slots count.
    const int skillClass = actor.skill != 0 ? static_cast<int>(data.UnitSkill[actor.skill].attackClass) : -1;
    double w = 1, r = 1;
    for (int i = 0; i < kUnitResists; ++i) {
        double g = 1;
        bool applies = false;
        // Slots 0..2 follow weapon attack types 1..3 and slots 3..4 skill classes 0..1. Slot 5
        // follows class 3 with double weight, and every later slot always applies.
        if (i <= 2) applies = weaponType == i + 1;
        else if (i <= 4) applies = skillClass == i - 3;
        else if (i == 5) applies = skillClass == 3, g = 2;
        else applies = true;
        if (!applies) continue;
        const int resist = target.resist[static_cast<std::size_t>(i)];
        // Resist 1 multiplies w and resist 2 divides r. Being weak to the weapon and resisting
        // slot 6 gives 1.25 / 1.5 ≈ 0.83, and slot 5 weights these as 2.5 and 1/3.
        if (resist == 1) w *= g * 1.25;
        else if (resist == 2) r /= g * 1.5;
    }
    return w * r;
}

double InterfaceBattleCalc::CalcPassiveDamageRate(const BattleUnit& actor, const BattleUnit&) const {
    const ManagerGadgetData& data = *context.data;
    // A plain attack with no skill takes no passive boost.
    if (actor.skill == 0) return 1.0;
    const UnitSkillRow& skill = data.UnitSkill[actor.skill];
    if (!BattleCategory(skill.category)) return 1.0;
    double e = 1;
    for (int p = 0; p < kUnitPassives; ++p) {
        const int kind = data.UnitSkillPassive[p].skillKind;
        // Only passives with a nonzero kind that matches the skill's kind and that the actor holds
        // count. Levels 10 and 20 give 1.1 * 1.2 = 1.32.
        if (kind == 0 || kind != skill.kind || actor.Passive(p) == 0) continue;
        e *= (PassiveLevel(actor, p) + 100) / 100.0;
    }
    if (actor.IsParty()) {
        // Party members get only the helper's rate, and only in category 2. Enemies scale instead
        // with the skill's power and grade.
        if (skill.category == 2) e *= player.skill.CalcSkillRate(actor.skill, actor.rosterIndex);
    } else {
        // Power 30 and grade 2 give (15 + 100) / 100 * 1.05 = 1.2075.
        e *= (skill.power / 2 + 100) / 100.0 * (1 + 0.025 * skill.grade);
    }
    if (skill.attackClass == 3) e *= 0.75;
    return e;
}

int InterfaceBattleCalc::CalcDamage(const BattleUnit& A, const BattleUnit& T, int& hitKind) const {
    const ManagerGadgetData& data = *context.data;
    const UnitSkillRow& skill = data.UnitSkill[A.skill];

    // The element rate decides the kind first. Below 1 the hit is marked resisted and neither
    // special nor critical is rolled.
    const double E = CalcElementRate(A, T);
    if (E < 1) {
        hitKind = kHitResisted;
    } else {
        // Weak is set first and may be overwritten. Special is rolled before critical, so critical
        // is tried only when special fails. Between 1 and 1.05 with both rolls failing, hitKind
        // keeps the caller's value.
        if (E > 1.05) hitKind = kHitWeak;
        if (CalcSpecialRate(A, T) > BattleRandom::Draw(100)) hitKind = kHitSpecial;
        else if (CalcCriticalRate(A, T) > BattleRandom::Draw(100)) hitKind = kHitCritical;
    }

    double base;
    if (A.IsParty()) {
        base = CalcAttack(A, T);
        // Party attackers ignore defence. Scope 1 divides by 1.5 after the damage-taken factor,
        // scope 2 halves, and other scopes keep the attack alone.
        if (skill.scope == 1) base = base * T.damageTakenFactor / 1.5;
        else if (skill.scope == 2) base = base * T.damageTakenFactor * 0.5;
    } else {
        double atk = CalcAttack(A, T);
        // Take attack 100 and defence 60. A normal hit gives 40, a special gives (75 - 60) * 2.5 =
        // 37.5, and a critical gives 100 - 42 = 58.
        if (hitKind == kHitSpecial) atk *= 0.75;
        double def = CalcDefence(A, T);
        if (hitKind == kHitCritical) def *= 0.7;
        base = atk - def;
        if (hitKind == kHitSpecial) base *= 2.5;
        base *= T.damageTakenFactor;
    }
    base *= A.attackFactor;

    double D = base * CalcPassiveDamageRate(A, T) * E * A.power;

    if (hitKind == kHitCritical) {
        D *= 2;
        // A critical doubles the damage, a critical on a weakness triples it, and passive 39 then
        // adds its level in percent.
        if (E > 1.05) D *= 1.5;
        D = D * (PassiveLevel(A, 39) + 100) / 100;
    }
    // The level gap is taken in long long so extreme levels cannot overflow. Passive 4 needs a
    // lead over 5 levels, for example 16 against 10.
    if (static_cast<long long>(A.level) - 5 > T.level) D = D * (PassiveLevel(A, 4) + 100) / 100;
    if (A.level < T.level || T.boss || T.elite) D = D * (PassiveLevel(A, 78) + 100) / 100;

    const double m = A.maxHp > 0 ? std::clamp(1 - A.hp / A.maxHp, 0.0, 1.0) : 0.0;
    if (HasStatus(A, 6)) D *= 1 + 0.5 * m;
    if (HasStatus(A, 23)) D *= 1 + 0.8 * m;

    // Attack class 2 skips the target's protective statuses. A draw of 15 or more multiplies by 5,
    // and a lower draw sets the damage to 15 times the target's max HP.
    if (skill.attackClass == 2) {
        if (BattleRandom::Draw(100) >= 15) D *= 5;
        else D = 15.0 * T.maxHp;
    } else {
        if (HasStatus(T, 20)) D *= 0.8;
        if (HasStatus(T, 37)) D *= 0.5;
        if (HasStatus(T, 15)) D /= 3;
        if (HasStatus(T, 27)) D *= 0.7;
        if (HasStatus(T, 26)) D *= 0.6;
        if (HasStatus(T, 24)) D *= 0.8;
    }

    // This uses the same 45% threshold as the critical bonus: a wounded attacker deals 20% more.
    if (A.maxHp * 0.45 >= A.hp) D *= 1.2;

    if (T.IsParty()) {
        const PlayerChara* member = Member(T.rosterIndex);
        const double guard = member != nullptr ? FamilyPoints(*member, kGuardFamily) : 0;
        const double d = D / 10;
        // Damage to a party member is cut to a tenth, then guard points remove at most half of
        // that. D 300 and guard 40 give 30 - 15 = 15.
        D = d - std::min(guard, d / 2);
    }
    if (A.IsParty()) {
        if (const PlayerChara* member = Member(A.rosterIndex)) {
            // Family 1 boosts plain attacks and family 4 boosts skills, by 2.5% a level up to 1.5
            // at 20 levels. Mastery adds 1.25% a level up to the same cap.
            double g = 1 + 0.025 * FamilyLevel(*member, A.skill == 0 ? kAttackFamily : kSkillFamily);
            if (g > 1) D *= std::min(g, 1.5);
            g = 1 + 0.0125 * FamilyLevel(*member, kMasteryFamily);
            if (g > 1) D *= std::min(g, 1.5);
        }
    }

    int r = std::max(1, TruncSaturate(D));
    // A party target takes at least a hundredth of its max HP in integers: 350 HP gives a floor of
    // 3.
    if (T.IsParty()) r = std::max(r, T.maxHp / 100);
    return r;
}

int InterfaceBattleCalc::CalcExp(int a, int b, double x) {
    // Level 255 and above earns nothing.
    if (a >= 255) return 0;
    // The base is a third of 100 per enemy level in integer division: b = 10 gives 333.
    double c = (100 * b) / 3;
    // Above the enemy the base divides by the gap plus 1, never below a tenth: a = 13 and b = 10
    // give 333 / 4 = 83.25. Below the enemy it multiplies by the gap plus 1, up to 5.
    if (a > b) c *= std::max(0.1, 1.0 / (a - b + 1));
    if (a < b) c *= std::min(5, b - a + 1);
    // Under level 5 at least 75 per enemy level is given. For every a the result is then capped at
    // 2000 * (a + 1).
    if (a < 5) c = std::max(c, 75.0 * b);
    c = std::min(c, 2000.0 * (a + 1));
    return std::max(1, TruncSaturate(c * x));
}

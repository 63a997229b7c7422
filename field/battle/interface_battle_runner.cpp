// The action runner: the queued actions step by step, the support skills,
// the knock-out check and the turn-start status tick.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "field/battle/battle_random.h"
#include "field/battle/interface_battle.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"
#include "framework/helpers.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// Steps are numbered; a step that matches none of these three is removed without doing anything.
constexpr int kStepAnnounce = 1;
constexpr int kStepExecute = 3;
constexpr int kStepCheckDown = 5;

constexpr int kStatusRegeneration = 8;
constexpr int kStatusDecoy = 20;
constexpr int kStatusCannotAct = 26;
constexpr int kStatusLure = 37;
constexpr int kStatusPoison = 63;
constexpr int kStatusBasicOnly = 68;
constexpr int kPassivePreferWounded = 1;
constexpr int kPassiveAttractsEnemies = 54;

constexpr int kLineBareHands = 63;
constexpr int kLineWeapon = 64;
constexpr int kLineHealed = 50;
constexpr int kLinePoison = 83;

}  // namespace

// Steps through queued entries until the presentation becomes busy (true) or nothing is left, the
// battle is decided, or the party escaped (false).
bool InterfaceBattle::RunNextAction() {
    if (CheckBattleEnd() != kBattleRunning || Phase() != BattlePhase::TurnRunning) return false;
    // No new step starts while the presentation is still showing the last one.
    if (script.Busy()) return true;
    const ManagerGadgetData& data = *context.data;
    for (;;) {
        // The escape flag is checked on every pass, so it clears the queue even mid-entry.
        if (Request().escaped) {
            SetPhase(BattlePhase::Escaped);
            actionQueue.clear();
            return false;
        }
        if (actionQueue.empty()) return false;
        ActionEntry& entry = actionQueue.front();
        BattleUnit& A = *entry.actor;
        bool done = false;   // the entry leaves the queue
        // A downed actor or an entry with no steps is dropped whole.
        if (A.down || entry.steps.empty()) {
            done = true;
        } else if (entry.steps.front() != kStepCheckDown) {
            // The status gate rolls before the announcement and the execution;
            // the knock-out check always runs, so no fallen unit stays standing.
            for (int t = 1; t < kUnitStatuses && !done; ++t) {
                if (A.statusTurns[static_cast<std::size_t>(t)] == 0) continue;
                const UnitStatusChangeRow& row = data.UnitStatusChange[t];
                // Each active status rolls once against its skip chance; the first that hits shows
                // its line and ends the actor's action.
                if (row.skipTurnChance > BattleRandom::Draw(100)) {
                    PushUnitLine(row.GetText2(), &A);
                    script.PushWait(5);
                    done = true;
                }
            }
            if (!done) {
                // The basic-only status turns the chosen skill into the basic action 0.
                if (calc.HasStatus(A, kStatusBasicOnly)) A.skill = 0;
                if (calc.HasStatus(A, kStatusCannotAct)) done = true;
            }
            if (!done) {
                const int category = data.UnitSkill[A.skill].category;
                // Category 4 covers the actor's whole side and uses up the action; category 3
                // supports the actor itself, then the entry goes on with the basic action 0.
                if (category == 4) {
                    UseSupportSkill(A);
                    done = true;
                } else if (category == 3) {
                    UseSupportSkill(A);
                    A.skill = 0;
                }
            }
        }
        if (!done) {
            std::vector<int> targets;
            const int step = entry.steps.front();
            // Targets are rebuilt on every step so units fallen since the last step are left out.
            if (step != kStepCheckDown) {
                targets = BuildTargets(A);
                if (CheckBattleEnd() != kBattleRunning) return false;
            }
            if (step == kStepAnnounce) {
                AnnounceAction(A);
            } else if (step == kStepExecute) {
                const int scope = data.UnitSkill[A.skill].scope;
                while (!targets.empty()) {
                    const int i = BattleRandom::Pick(targets, true);
                    if (BattleUnit* target = Unit(i)) ExecuteAction(A, *target);
                    // Scope 0 hits a single target drawn from the weighted list.
                    if (scope == 0) break;
                }
            } else if (step == kStepCheckDown) {
                for (int i = 0; i < kBattleUnits; ++i)
                    if (CheckDown(*Unit(i), A)) return true;
                // After every knock-out is handled, the target group moves off an emptied group
                // and the skill resets.
                PickTargetGroup();
                A.skill = 0;
            }
            entry.steps.pop_front();
        } else {
            actionQueue.pop_front();
        }
        if (script.Busy()) return true;
    }
}

std::vector<int> InterfaceBattle::BuildTargets(BattleUnit& A) {
    std::vector<int> list;
    const int scope = context.data->UnitSkill[A.skill].scope;
    const auto add = [&](int index, long long n) {
        for (long long c = 0; c < n; ++c) list.push_back(index);
    };
    if (A.IsParty()) {
        const int g = std::clamp(selectedGroup, 0, kEnemyGroups - 1);
        if (scope == 0) {
            const int p = calc.PassiveLevel(A, kPassivePreferWounded);
            for (int j = 0; j < kEnemyGroupSlots; ++j) {
                const BattleUnit& u = enemyUnits[g * kEnemyGroupSlots + j];
                if (!u.Living()) continue;
                long long n = 1;
                if (p >= 1) {
                    const long long w = u.maxHp > 0 ? TruncSaturate(100 - 100 * u.hp / u.maxHp) : 0;
                    // Weight from missing hit points: w is the percent lost, and n = (p + 100) /
                    // 100 * w / 10 in integers, kept within 1..5. With p 50 and hp 30 of 100, w =
                    // 70 and n = 7, clamped to 5; a level below 100 adds nothing extra.
                    n = std::clamp((p + 100LL) / 100 * w / 10, 1LL, 5LL);
                }
                // Enemy indexes start at kFirstEnemyUnit; party indexes start at 0.
                add(kFirstEnemyUnit + g * kEnemyGroupSlots + j, n);
            }
        } else if (scope == 1) {
            for (int j = 0; j < kEnemyGroupSlots; ++j)
                if (enemyUnits[g * kEnemyGroupSlots + j].Living()) add(kFirstEnemyUnit + g * kEnemyGroupSlots + j, 1);
        } else if (scope == 2) {
            for (int i = 0; i < kEnemyUnits; ++i)
                if (enemyUnits[i].Living()) add(kFirstEnemyUnit + i, 1);
        }
        return list;
    }
    if (scope == 0) {
        for (int k = 0; k < kPartyUnits; ++k) {
            const BattleUnit& u = partyUnits[k];
            if (!u.Living()) continue;
            long long weight = 1;
            switch (u.rangeType) {
                case 1: weight = 5; break;
                case 2: weight = 3; break;
                case 3: weight = 2; break;
                default: break;
            }
            // Range type weights 5, 3 or 2 (else 1), times (attract level + 100) / 100 in
            // integers. A range-type 2 attacker halves that, so weight 1 becomes 0 and the unit
            // cannot be drawn; range type 3 flattens it to 1. Decoy multiplies by 2.5 truncated
            // and lure by 2: weight 5 halved to 2, then 5, then 10.
            long long n = weight * ((calc.PassiveLevel(u, kPassiveAttractsEnemies) + 100LL) / 100);
            if (A.rangeType == 2) n /= 2;
            else if (A.rangeType == 3) n = 1;
            if (calc.HasStatus(u, kStatusDecoy)) n = static_cast<long long>(std::trunc(n * 2.5));
            if (calc.HasStatus(u, kStatusLure)) n *= 2;
            add(k, n);
        }
    } else if (scope == 1 || scope == 2) {
        for (int k = 0; k < kPartyUnits; ++k)
            if (partyUnits[k].Living()) add(k, 1);
    }
    return list;
}

void InterfaceBattle::AnnounceAction(BattleUnit& A) {
    // A unit at under 1 hit point announces nothing.
    if (A.hp < 1) return;
    if (A.skill != 0) {
        PushSkillLine(&A, A.skill);
        // A party skill stops at the skill line; an enemy skill also adds the wait.
        if (A.IsParty()) return;
    } else if (A.IsParty()) {
        script.PushSe(63);
        const PlayerChara* member = MemberOf(A);
        const int weapon = member != nullptr ? CharaInt(*member, CharaField::WeaponSlot) : -1;
        // Without a weapon in the inventory the party unit gets the bare-hands sound and line;
        // otherwise the weapon's kind chooses the attack sound.
        if (!InInventory(weapon)) {
            script.PushSe(106);
            PushUnitLine(player.GetSystemMessage(kLineBareHands), &A);
        } else {
            const ManagerGadgetData& data = *context.data;
            const int kind = data.UnitItem[PlayerBlock().inventory[weapon].item].kind;
            script.PushSe(data.UnitItemKb[kind].attackSound);
            const std::u16string name = player.item.GetItemName(weapon);
            std::u16string line = FormatText(player.GetSystemMessage(kLineWeapon), {A.name, name});
            // Any <src> still left in the formatted line becomes the actor's name.
            ReplaceAll(line, u"<src>", A.name.c_str());
            script.PushFormattedLine(line, false);
        }
    } else {
        script.PushSe(106);
        PushUnitLine(player.GetSystemMessage(kLineBareHands), &A);
    }
    script.PushWait(5);
}

bool InterfaceBattle::CheckDown(BattleUnit& u, BattleUnit& A) {
    if (u.hitPause > 0) {
        if (u.hp > 0) {
            // A living unit's pause halves per call and holds the check: 8 → 4 → 2 → 1 → 0, four
            // holds. A unit at 0 hit points or below has its pause cleared at once.
            u.hitPause /= 2;
            return true;
        }
        u.hitPause = 0;
    }
    if (u.down || !u.present || u.hp > 0) return false;
    const bool instant = context.data->UnitSkill[A.skill].attackClass == 2;
    // Attack class 2 picks rows 77 or 78, anything else 79 or 80, by side.
    const int row = instant ? (u.IsParty() ? 77 : 78) : (u.IsParty() ? 79 : 80);
    PushUnitLine(player.GetSystemMessage(row), &u);
    script.PushWait(5);
    // down is set once, so each unit is announced fallen only once.
    u.down = 1;
    if (u.IsParty()) {
        script.PushSe(104);
        PlayVoice(60);
    } else {
        script.PushSe(4);
        PlayVoice(55);
    }
    return false;
}

void InterfaceBattle::PickTargetGroup() {
    const auto living = [&](int g) {
        if (g < 0 || g >= kEnemyGroups) return false;
        for (int j = 0; j < kEnemyGroupSlots; ++j)
            if (enemyUnits[g * kEnemyGroupSlots + j].Living()) return true;
        return false;
    };
    // The selection stays if its group still has a living unit; otherwise the lowest living group
    // is taken, and with none left it is unchanged.
    if (living(selectedGroup)) return;
    for (int g = 0; g < kEnemyGroups; ++g)
        if (living(g)) {
            selectedGroup = g;
            return;
        }
}

void InterfaceBattle::UseSupportSkill(BattleUnit& A) {
    PushSkillLine(&A, A.skill);
    const int category = context.data->UnitSkill[A.skill].category;
    if (category == 3) {
        ApplySupport(A, A);
    } else if (category == 4) {
        BattleUnit* side = A.IsParty() ? partyUnits : enemyUnits;
        const int count = A.IsParty() ? kPartyUnits : kEnemyUnits;
        for (int i = 0; i < count; ++i)
            if (side[i].Living()) ApplySupport(A, side[i]);
    }
    script.PushWait(5);
}

void InterfaceBattle::ApplySupport(BattleUnit& A, BattleUnit& T) {
    const ManagerGadgetData& data = *context.data;
    const UnitSkillRow& skill = data.UnitSkill[A.skill];
    // The status is applied even when the skill heals nothing; with a heal amount under 1 no line
    // is shown.
    if (skill.status != 0) ApplyStatusChange(&T, skill.status, 100, true, true);
    const int b = data.UnitSkillAction[skill.action].healAmount;
    if (b < 1) return;
    // The heal is the base amount scaled by the passive rate and truncated, then capped at the
    // maximum.
    const int d = TruncSaturate(calc.CalcPassiveDamageRate(A, T) * b);
    T.hp = std::min(T.hp + d, static_cast<double>(T.maxHp));
    if (A.IsParty()) {
        if (PlayerChara* member = MemberOf(T)) StatusValue(*member, kStatusHp, StatusField::Current) = TruncSaturate(T.hp);
        PlayVoice(64);
    }
    if (T.IsEnemy()) script.PushEntry(33, d, nullptr, T.group);
    script.PushSe(42);
    PushUnitLine(player.GetSystemMessage(kLineHealed), T, d);
    script.PushWait(5);
}

void InterfaceBattle::TickStatuses() {
    for (int k = 0; k < kPartyUnits; ++k) {
        BattleUnit& u = partyUnits[k];
        if (!u.Living()) continue;
        TickUnitStatus(u);
        // Copies sizeof(PlayerChara::counters) bytes of the unit's status turns into the member's
        // saved counters, so saved statuses follow the tick.
        std::memcpy(PlayerBlock().roster[k].counters, u.statusTurns.data(), sizeof(PlayerChara::counters));
    }
    for (BattleUnit& u : enemyUnits)
        if (u.Living()) TickUnitStatus(u);
}

void InterfaceBattle::TickUnitStatus(BattleUnit& u) {
    const ManagerGadgetData& data = *context.data;
    for (int t = 1; t < kUnitStatuses; ++t) {
        int& n = u.statusTurns[static_cast<std::size_t>(t)];
        // Counts above 1 fall by one; at 1 the status lasts until a recovery roll succeeds; 0
        // means inactive.
        if (n > 1) {
            --n;
        } else if (n == 1) {
            const UnitStatusChangeRow& row = data.UnitStatusChange[t];
            if (row.recoveryChance >= BattleRandom::Draw(100)) {
                PushUnitLine(row.GetText4(), &u);
                script.PushWait(5);
                n = 0;
            }
        }
    }
    // Poison and regeneration never bring a fallen unit back.
    if (u.hp < 1) return;
    if (calc.HasStatus(u, kStatusPoison)) {
        // Poison takes 5 % of the maximum, truncated, but never below 1 hit point: maximum 250
        // takes 12, and hp 10 drops to 1.
        const int d = TruncSaturate(u.maxHp * 0.05);
        u.hp = std::max(1.0, u.hp - d);
        script.PushEntry(BattleScriptEntry::SetHp, TruncSaturate(u.hp), &u, 0);
        if (u.IsEnemy()) {
            script.PushSe(96);
            script.PushEntry(kHitNormal, d, nullptr, u.group);
        } else {
            script.PushSe(65);
            PlayVoice(45);
        }
        PushUnitLine(player.GetSystemMessage(kLinePoison), u, d);
        script.PushWait(5);
    }
    if (calc.HasStatus(u, kStatusRegeneration)) {
        int d = TruncSaturate(u.maxHp * 0.03);
        // Party units regain 3 % of the maximum; enemies a random share of up to 30 % plus 10 %;
        // at least 1 either way, so maximum 20 still heals 1.
        if (u.IsEnemy()) d = TruncSaturate(BattleRandom::Draw(TruncSaturate(u.maxHp * 0.3)) + u.maxHp * 0.1);
        d = std::max(1, d);
        script.PushSe(42);
        script.PushEntry(BattleScriptEntry::SetHp, TruncSaturate(u.hp + d), &u, 0);
        PushUnitLine(player.GetSystemMessage(kLineHealed), u, d);
        if (u.IsEnemy()) script.PushEntry(33, d, nullptr, u.group);
        // The unit's hit points are capped at the maximum after the entries are queued.
        u.hp = std::min(static_cast<double>(u.maxHp), u.hp + d);
        script.PushWait(5);
    }
}

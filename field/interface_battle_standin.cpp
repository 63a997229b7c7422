// Stand-ins for the turn rules of the battle (command choice, the action
// runner, cooldowns and statuses) until their real versions land: every
// living unit attacks once a turn in speed order, a hit deals the battle
// formula's damage, and a unit at 0 HP falls. Delete this file once the real
// rules are in.
#include <algorithm>
#include <vector>

#include "field/battle_random.h"
#include "field/interface_battle.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"

// Starts a turn. It clears the skill of each living unit and queues one action per living unit in
// speed order. It then sets scriptPause to 10 before the action runner takes over.
void InterfaceBattle::AutoChoose() {
    std::vector<int> order;
    for (int i = 0; i < kBattleUnits; ++i) {
        BattleUnit& u = *Unit(i);
        if (!u.Living()) continue;
        u.skill = 0;
        order.push_back(i);
    }
    SetPhase(BattlePhase::TurnRunning);
    // Highest speed first; on a tie the earlier index.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return Unit(a)->speed > Unit(b)->speed; });
    for (int i : order) {
        ActionEntry entry;
        entry.actor = Unit(i);
        actionQueue.push_back(entry);
    }
    scriptPause = 10;
}

void InterfaceBattle::TickSkillCooldowns() {}
void InterfaceBattle::CapSkillCooldowns() {}
void InterfaceBattle::TickStatuses() {}

// Runs the front action a step at a time until a step leaves something in the script queue.
// Returns true while there is something to show. Returns false when a side is wiped out, the turn
// is not running, the party escaped or no action is left.
bool InterfaceBattle::RunNextAction() {
    // Units below kPartyUnits count as the party and the rest as enemies; the battle has ended
    // once either side has no living unit.
    auto ended = [this] {
        int party = 0, enemies = 0;
        for (int i = 0; i < kBattleUnits; ++i)
            if (Unit(i)->Living()) ++(i < kPartyUnits ? party : enemies);
        return party == 0 || enemies == 0;
    };
    if (ended() || Phase() != BattlePhase::TurnRunning) return false;
    // The last step's presentation must drain before another step runs.
    if (!script.queue.empty()) return true;
    for (;;) {
        if (Request().escaped) {
            SetPhase(BattlePhase::Escaped);
            actionQueue.clear();
            return false;
        }
        if (actionQueue.empty()) return false;
        ActionEntry& entry = actionQueue.front();
        BattleUnit& actor = *entry.actor;
        // An action whose actor is down, or whose steps are used up, is dropped and the loop moves
        // to the next one.
        if (actor.down || entry.steps.empty()) {
            actionQueue.pop_front();
        } else {
            std::vector<int> targets;
            for (int i = 0; i < kBattleUnits; ++i) {
                const BattleUnit& u = *Unit(i);
                if (!u.Living() || u.side == actor.side) continue;
                // A party attacker may only hit the enemy group the player selected, while an
                // enemy may hit any living party unit.
                if (actor.IsParty() && u.group != selectedGroup) continue;
                targets.push_back(i);
            }
            if (ended()) return false;
            const int step = entry.steps.front();
            if (step == 1 && actor.hp >= 1) {
                script.PushSe(actor.IsParty() ? 63 : 106);
                script.PushLine(player.GetSystemMessage(63), &actor);
                script.PushWait(5);
            } else if (step == 3 && !targets.empty()) {
                // HP drops at once, clamped at 0 (hp 12 hit for 20 becomes 0). The queue then
                // shows the damage number at the target's group, a 10-frame blink, the new HP and
                // a wait.
                BattleUnit& target = *Unit(BattleRandom::Pick(targets, true));
                int kind = kHitNormal;
                const int damage = calc.CalcDamage(actor, target, kind);
                target.hp = std::max(0.0, target.hp - damage);
                script.PushEntry(kind, damage, nullptr, target.group);
                script.PushEntry(20, 10, &target, 0);
                script.PushEntry(6, static_cast<int>(target.hp), &target, 0);
                script.PushWait(5);
            } else if (step == 5) {
                for (int i = 0; i < kBattleUnits; ++i) {
                    BattleUnit& u = *Unit(i);
                    // A unit with HP still left halves its hit pause and returns without popping
                    // the step, so step 5 repeats on later calls (8, 4, 2, 1, 0). A unit at 0 HP
                    // has its pause cleared at once.
                    if (u.hitPause > 0) {
                        if (u.hp > 0) {
                            u.hitPause /= 2;
                            return true;
                        }
                        u.hitPause = 0;
                    }
                    // Each present unit at 0 HP that is not yet down gets its fall line, wait and
                    // sound once; setting down keeps it from falling twice.
                    if (u.down || !u.present || u.hp > 0) continue;
                    script.PushLine(player.GetSystemMessage(u.IsParty() ? 79 : 80), &u);
                    script.PushWait(5);
                    u.down = 1;
                    script.PushSe(u.IsParty() ? 104 : 4);
                }
                // Moves the target group on if its last unit just fell.
                PickTargetGroup();
                actor.skill = 0;
            }
            entry.steps.pop_front();
        }
        // Steps that queued nothing are followed at once by the next step.
        if (!script.queue.empty()) return true;
    }
}

// Keeps selectedGroup while any of its kEnemyGroupSlots units lives, else moves it to the lowest
// group with a living unit. If no group lives, it stays unchanged.
void InterfaceBattle::PickTargetGroup() {
    auto living = [this](int g) {
        for (int j = 0; j < kEnemyGroupSlots; ++j)
            if (Unit(kFirstEnemyUnit + g * kEnemyGroupSlots + j)->Living()) return true;
        return false;
    };
    if (living(selectedGroup)) return;
    for (int g = 0; g < kEnemyGroups; ++g)
        if (living(g)) {
            selectedGroup = g;
            return;
        }
}

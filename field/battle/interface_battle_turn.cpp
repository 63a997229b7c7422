// Command choice, turn order and the skill cooldowns.
#include <algorithm>

#include "field/battle/battle_random.h"
#include "field/battle/interface_battle.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "tables/manager_gadget_data.h"

namespace {

// Two statuses that speed the cooldowns up and fill an enemy's bag with fewer basic attacks.
constexpr int kStatusQuickSkills70 = 30;
// Any status id here also makes ChooseEnemySkill build a smaller bag and makes TickSkillCooldowns
// take an extra 80% or 70% chance.
constexpr int kStatusQuickSkills80 = 34;
// The passive whose value is the extra chance in TickSkillCooldowns. When a member has it, its row
// is marked seen.
constexpr int kPassiveQuickRecovery = 111;

// The cooldown of skill i in the member's skill entries.
std::int32_t& Cooldown(PlayerChara& m, int skill) { return m.skills[skill].cooldown; }

}  // namespace

// Living party units are gathered first and living enemies after, each with a skill already
// chosen. Actions are then queued by speed, and a pause of 10 frames holds the script runner
// before any of them plays.
void InterfaceBattle::AutoChoose() {
    std::vector<int> candidates;
    for (int k = 0; k < kPartyUnits; ++k) {
        if (!partyUnits[k].Living()) continue;
        partyUnits[k].skill = ChoosePartySkill(k);
        candidates.push_back(k);
    }
    for (int i = kFirstEnemyUnit; i < kBattleUnits; ++i) {
        BattleUnit& unit = *Unit(i);
        if (!unit.Living()) continue;
        unit.skill = ChooseEnemySkill(unit);
        candidates.push_back(i);
    }
    SetPhase(BattlePhase::TurnRunning);
    // Fastest first; on equal speed the earlier index, so no draw enters the order.
    while (!candidates.empty()) {
        auto best = candidates.begin();
        for (auto it = candidates.begin(); it != candidates.end(); ++it)
            if (Unit(*it)->speed > Unit(*best)->speed) best = it;
        QueueAction(*Unit(*best));
        candidates.erase(best);
    }
    script.scriptPause = 10;
}

int InterfaceBattle::ChoosePartySkill(int k) {
    PlayerChara* member = Member(k);
    if (member == nullptr) return 0;
    const ManagerGadgetData& data = *context.data;
    // The three zeros always give the basic attack a place among the candidates. Up to three slot
    // skills join them if each is learned, usable in battle and off cooldown.
    std::vector<int> candidates{0, 0, 0};
    for (int slot = 0; slot < 3; ++slot) {
        const int s = CharaInt(*member, CharaField::ActionSlot + slot);
        if (s <= 0 || s >= kSkillCount || SkillLevel(*member, s) == 0) continue;
        if (!BattleCategory(data.UnitSkill[s].category) || Cooldown(*member, s) >= 1) continue;
        candidates.push_back(s);
    }
    const int s = BattleRandom::Pick(candidates, true);
    // Choosing a skill puts it on its full cooldown right away.
    if (s != 0) Cooldown(*member, s) = calc.FullCooldown(s, SkillLevel(*member, s));
    return s;
}

int InterfaceBattle::ChooseEnemySkill(BattleUnit& unit) {
    const ManagerGadgetData& data = *context.data;
    const bool limited = calc.HasStatus(unit, kStatusQuickSkills70) || calc.HasStatus(unit, kStatusQuickSkills80);
    if (unit.skillBag.empty()) {
        // The bag is filled only while it is empty, so its contents carry over between turns. It
        // starts with 6 basic attacks, or 2 under either quick status, in which case zero skills
        // in the enemy's list are skipped too.
        unit.skillBag.assign(limited ? 2 : 6, 0);
        for (int c : data.UnitEnemyIndivid[unit.enemyRow].skills) {
            if (c == 0 && limited) continue;
            if (BattleCategory(data.UnitSkill[c].category)) unit.skillBag.push_back(c);
        }
    }
    return BattleRandom::Pick(unit.skillBag, true);
}

void InterfaceBattle::QueueAction(BattleUnit& unit) {
    actionQueue.push_back(ActionEntry{{1, 3, 5}, &unit});
    // Every unit queues one action. A boss whose Draw(5) comes out above 2 queues a second one.
    if (!unit.boss || BattleRandom::Draw(5) <= 2) return;
    actionQueue.push_back(ActionEntry{{1, 3, 5}, &unit});
    // The bound is drawn again on each pass, so further actions are added until a draw is no
    // longer above n.
    for (int n = 3; n < BattleRandom::Draw(5); ++n) actionQueue.push_back(ActionEntry{{1, 3, 5}, &unit});
}

void InterfaceBattle::TickSkillCooldowns() {
    for (int k = 0; k < kPartyUnits; ++k) {
        PlayerChara& member = PlayerBlock().roster[k];
        const BattleUnit& unit = partyUnits[k];
        const int quick = player.skill.PassiveValue(k, kPassiveQuickRecovery);
        if (quick != 0)
            if (UnitSkillPassiveRow* row = context.data->UnitSkillPassive.Edit(kPassiveQuickRecovery)) row->seen = 1;
        const bool quick80 = calc.HasStatus(unit, kStatusQuickSkills80);
        const bool quick70 = calc.HasStatus(unit, kStatusQuickSkills70);
        for (int i = 0; i < kSkillCount; ++i) {
            // The sum is taken as long long so that subtracting from a very low int32 cannot
            // overflow. It is then clamped at 0.
            long long cd = static_cast<long long>(Cooldown(member, i)) - 1;
            // A chance that cannot come true draws nothing.
            if (quick > 0 && quick > BattleRandom::Draw(100)) --cd;
            if (quick80 && BattleRandom::Draw(100) < 80) --cd;
            if (quick70 && BattleRandom::Draw(100) < 70) --cd;
            Cooldown(member, i) = static_cast<std::int32_t>(std::max(0LL, cd));
        }
    }
}

void InterfaceBattle::CapSkillCooldowns() {
    for (int k = 0; k < kPartyUnits; ++k) {
        PlayerChara& member = PlayerBlock().roster[k];
        for (int i = 0; i < kSkillCount; ++i) {
            // The cap is a third of the full cooldown, with a floor of 5 before dividing: a full
            // cooldown of 12 caps at 4, and one of 2 caps at 1.
            const int cap = std::max(calc.FullCooldown(i, SkillLevel(member, i)), 5) / 3;
            if (Cooldown(member, i) > cap) Cooldown(member, i) = cap;
        }
    }
}

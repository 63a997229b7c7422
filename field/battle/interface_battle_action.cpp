// One action reaching one target, and the status changes and skill lines it shows.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "field/battle/battle_random.h"
#include "field/battle/interface_battle.h"
#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// System message rows of the action lines.
constexpr int kLineNullified = 66;
constexpr int kLineMissed = 67;
constexpr int kLineSpecial = 68;
constexpr int kLineWeak = 69;
constexpr int kLineResisted = 70;
constexpr int kLineCritical = 71;
constexpr int kLinePartyHits = 73;
constexpr int kLineEnemyHits = 74;
constexpr int kLineSleepBroken = 75;
constexpr int kLineLevelDrain = 76;

constexpr int kStatusSleep = 15;
constexpr int kStatusWard = 29;   // cuts the chance of every other status change
// The skill action id that turns a hit into a level drain.
constexpr int kLevelDrainAction = 2;
constexpr int kLevelDrainEvent = 2381;

// Ids run 1..99; id 0 is never set.
bool ValidStatus(int t) { return t >= 1 && t < kUnitStatuses; }

}  // namespace

int InterfaceBattle::CheckBattleEnd() const {
    int party = 0, enemies = 0;
    // Only present units that are not down count for either side.
    for (const BattleUnit& u : partyUnits) party += u.Living();
    for (const BattleUnit& u : enemyUnits) enemies += u.Living();
    if (party > 0 && enemies > 0) return kBattleRunning;
    if (party > 0) return kBattleVictory;
    // Nobody left on either side ends the battle as a defeat rather than looping.
    return kBattleDefeat;
}

void InterfaceBattle::ApplyStatusChange(BattleUnit* unit, int statusId, int chance, bool push, bool force) {
    if (unit == nullptr || !ValidStatus(statusId)) return;
    ManagerGadgetData& data = *context.data;
    const UnitStatusChangeRow& row = data.UnitStatusChange[statusId];
    // The ward marks its own row as seen. It divides the chance by 5 for any status whose kind is
    // not 1, so 60 becomes 12.
    if (unit->Status(kStatusWard) > 0) {
        if (UnitStatusChangeRow* ward = data.UnitStatusChange.Edit(kStatusWard)) ward->seen = 1;
        if (row.kind != 1) chance /= 5;
    }
    // A forced change skips the roll. Otherwise, chance 12 applies on draws 0..12, which is 13 of
    // the 101 outcomes. A chance of 0 never applies.
    const bool applies = force || (chance > 0 && chance >= BattleRandom::Draw(100));
    if (applies) {
        // The counter is replaced by the row's duration rather than added to it.
        unit->statusTurns[static_cast<std::size_t>(statusId)] = row.duration;
        if (push) {
            PushUnitLine(row.GetText3(), unit);
            script.PushSe(row.sound);
            script.PushWait(5);
        }
    }
    // The member's counters are overwritten with the unit's statuses even when nothing was
    // applied.
    if (PlayerChara* member = MemberOf(*unit))
        std::memcpy(member->counters, unit->statusTurns.data(), sizeof member->counters);
}

void InterfaceBattle::PushSkillLine(BattleUnit* user, int skillId) {
    const UnitSkillRow& row = context.data->UnitSkill[skillId];
    // Family 2 skills play sound 91, and every other family plays 92.
    script.PushSe(row.family == 2 ? 91 : 92);
    std::u16string text = row.GetText3();
    // Both the user and the target marks name the user.
    ReplaceAll(text, u"<dst>", u"<src>");
    PushUnitLine(text, user);
    script.PushWait(5);
}

void InterfaceBattle::ExecuteAction(BattleUnit& A, BattleUnit& T) {
    // A target already below 1 hit point is skipped without a line.
    if (T.hp < 1) return;
    ManagerGadgetData& data = *context.data;
    const UnitSkillRow& skill = data.UnitSkill[A.skill];
    const auto message = [&](int row) { return player.GetSystemMessage(row); };

    // The spread share: 1 only when the action meets a single living unit.
    int livingGroup = 0, livingEnemies = 0, livingParty = 0;
    for (const BattleUnit& u : enemyUnits) {
        livingEnemies += u.Living();
        livingGroup += u.Living() && u.group == T.group;
    }
    for (const BattleUnit& u : partyUnits) livingParty += u.Living();
    int n = 1, k = 0;
    if (A.IsParty()) {
        if (skill.scope == 0) n = 1 + livingGroup, k = 3;
        else if (skill.scope == 1) n = livingGroup, k = 3;
        else if (skill.scope == 2) n = livingEnemies, k = 2;
    } else {
        if (skill.scope == 0) n = 1 + livingParty, k = 2;
        else if (skill.scope == 1 || skill.scope == 2) n = livingParty, k = 2;
    }
    const int s = k == 0 ? 1 : std::min(1, k * (1 / std::max(1, n)));

    const bool partyOnEnemy = A.IsParty() && T.IsEnemy();
    // Nullify is tested before the hit roll, and both end the action before any damage.
    if (calc.RollNullify(A, T)) {
        PushUnitLine(message(kLineNullified), &T);
        if (partyOnEnemy) script.PushEffect(82, 0);
        script.PushWait(5);
        return;
    }
    const int h = calc.CalcHitRate(A, T);
    // A hit rate of 99 or more always hits. Otherwise, a rate of 80 hits on 81 of the 101 draws.
    if (h < 99 && h < BattleRandom::Draw(100)) {
        if (A.IsParty()) {
            PlayVoice(49);
            script.PushEntry(kHitMiss, 0, nullptr, T.group);
        }
        PushUnitLine(message(kLineMissed), &T);
        if (partyOnEnemy) script.PushEffect(82, 0);
        script.PushWait(5);
        return;
    }

    int hitKind = kHitNormal;
    const int base = calc.CalcDamage(A, T, hitKind);
    switch (hitKind) {
        case kHitSpecial: PushUnitLine(message(kLineSpecial), &T); break;
        case kHitWeak: PushUnitLine(message(kLineWeak), &T); break;
        case kHitResisted: PushUnitLine(message(kLineResisted), &T); break;
        case kHitCritical:
            script.PushEffect(A.IsEnemy() ? 97 : 47, 0);
            PushUnitLine(message(kLineCritical), &T);
            break;
        default: break;
    }

    // The two draws in statements of their own, so their order is fixed and
    // one seed plays one battle.
    const int lower = BattleRandom::Draw(10);
    const int raise = BattleRandom::Draw(10);
    // The variation runs from 90 to 110. For example, lower 3 and raise 7 give 104, which turns a
    // base of 50 into Q = 52.
    const int v = 100 - lower + raise;
    const int Q = TruncSaturate(v / 100.0 * base);
    const int X = TruncSaturate((1 - s) * static_cast<double>(Q));
    // The damage is one draw from 0..X, floored at 1.
    const int D = std::max(1, BattleRandom::Draw(X));

    if (A.IsParty()) {
        script.PushSe(96);
        switch (hitKind) {
            case kHitCritical: PlayVoice(50); break;
            case kHitResisted: PlayVoice(54); break;
            case kHitWeak: PlayVoice(53); break;
            case kHitSpecial: PlayVoice(38); break;
            default: break;
        }
        script.PushEntry(hitKind, D, nullptr, T.group);
        script.PushEntry(BattleScriptEntry::Blink, 20, &T, 0);
        PushUnitLine(message(kLinePartyHits), T, D);
    } else {
        script.PushSe(65);
        script.PushEffect(103, 0);
        PushUnitLine(message(kLineEnemyHits), T, D);
    }
    script.PushWait(5);

    // Any hit wakes a sleeping target. It also clears the sleep counter in the member's saved
    // counters.
    if (calc.HasStatus(T, kStatusSleep)) {
        PushUnitLine(message(kLineSleepBroken), &T);
        script.PushWait(5);
        T.statusTurns[kStatusSleep] = 0;
        if (PlayerChara* member = MemberOf(T)) {
            const std::int32_t zero = 0;
            std::memcpy(member->counters + 4 * kStatusSleep, &zero, sizeof zero);
        }
    }

    // The hit points change only when the script reaches this entry, so T.hp still holds the value
    // from before the hit.
    script.PushEntry(BattleScriptEntry::SetHp, TruncSaturate(T.hp - D), &T, 0);

    if (calc.HasSkillAction(A, kLevelDrainAction)) {
        script.PushSe(42);
        // The drain is 1 to level/40 + 1. For example, a level 85 target loses 1 to 3 levels, and
        // the actor gains one.
        const int H = std::max(1, BattleRandom::Draw(T.level / 40) + 1);
        script.PushEntry(BattleScriptEntry::SetLevel, T.level - H, &T, 0);
        script.PushEntry(BattleScriptEntry::SetLevel, A.level + 1, &A, 0);
        PushUnitLine(message(kLineLevelDrain), T, H);
        script.PushWait(5);
        PlayVoice(65);
        if (context.event != nullptr) context.event->StartEvent(kLevelDrainEvent, true, true, false);
        // Returning here means a draining skill never applies its status change.
        return;
    }

    // A status change follows only when the target survives. A status on the user is forced, at a
    // chance of 100.
    if (T.hp - D > 0) {
        if (skill.statusOnSelf) ApplyStatusChange(&A, skill.status, 100, true, true);
        else ApplyStatusChange(&T, skill.status, skill.statusChance, true, false);
    }
}

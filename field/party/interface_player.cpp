/*
 * Keeps the party block of the open file consistent. Refresh walks the roster in a fixed order:
 * numbering, mirror copying, action pruning, skill points, equipment wearers, stat recalculation,
 * progress, funds, slots and memos. It hands the per-member work to the embedded skill, chara and
 * item parts. Reset gives those parts this object's context first, so all of them read the same
 * file and tables. The other methods are the steps Refresh calls, or scene events such as starting
 * a game, a dungeon step, badges and music. The state they share is the player block, the roster
 * cache, the system save, the gadget tables and the scene's badge flags.
 */
#include "field/party/interface_player.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "field/party/player_fields.h"
#include "field/party/roster_cache.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kActionSlots = 3;
constexpr int kMemoCount = 50;
constexpr int kDungeonCount = 50;
constexpr int kAchievementCount = 300;

// The range check comes first, so a table row naming a negative or too large event id counts as
// unseen instead of indexing past eventSeen.
bool EventSeenIn(const Player& player, int event) {
    return event >= 0 && event < kEventCount && player.eventSeen[event] != 0;
}

}  // namespace

void InterfacePlayer::Reset() {
    // Each part gets this object's context before its own Reset, so the item, skill, chara and map
    // parts all work on the same file, tables and sound.
    for (InterfaceBase* part : std::initializer_list<InterfaceBase*>{&item, &skill, &chara, &map}) {
        part->SetContext(context);
        part->Reset();
    }
}

std::u16string InterfacePlayer::GetSystemMessage(int id) const { return GetSystemMessageText(context.data, id); }

void InterfacePlayer::Refresh() {
    Player& player = PlayerBlock();
    RosterCache& cache = Cache();
    PlayerChara* roster = player.roster;

    // Linked pairs leave the party first, so that the numbering and the
    // wearers below are those of the final roster.
    SeparateLinkedPair();

    // 1. Numbering, and skills the member may no longer keep.
    for (int i = 0; i < kRosterSize; ++i) {
        // RosterIndex is the number CalcStats later reads as the member's index for its passive
        // lookups.
        CharaInt(roster[i], CharaField::RosterIndex) = i;
        skill.DropInvalidSkills(roster[i]);
    }

    // 2. Mirrors copy their link's classes, actions, equipment and skills.
    for (int i = 0; i < kRosterSize; ++i) {
        PlayerChara& m = roster[i];
        // A member whose LinkOf is not -1 copies roster[link]: its equipment slots are wiped
        // first, so gear of its own does not survive next to the copied slots.
        const int link = LinkOf(m);
        if (link == -1) continue;
        for (int slot : kEquipSlots) CharaInt(m, slot) = -1;
        const PlayerChara& source = roster[link];
        for (int field : {CharaField::MainClass, CharaField::SubClass, CharaField::ActionSlot,
                          CharaField::ActionSlot + 1, CharaField::ActionSlot + 2, CharaField::WeaponSlot,
                          CharaField::SecondSlot, CharaField::ThirdSlot, CharaField::FourthSlot})
            CharaInt(m, field) = CharaInt(source, field);
        for (int s = 0; s < kSkillCount; ++s) {
            m.skills[s].flag = source.skills[s].flag;
            m.skills[s].value = source.skills[s].value;
        }
    }
    // This runs after the copy, so an action naming a skill the member holds at level 0 is set to
    // 0 for mirrors and sources alike.
    for (PlayerChara& m : player.roster)
        for (int a = 0; a < kActionSlots; ++a) {
            std::int32_t& action = CharaInt(m, CharaField::ActionSlot + a);
            if (action != 0 && SkillLevel(m, action) == 0) action = 0;
        }

    // 3. and 4.
    CalcSkillPoints();
    skill.BuildPassiveTables();

    // 5. and 6. Wearers: an item is worn by the lowest roster index that holds it.
    for (InventorySlot& entry : player.inventory) entry.owner = -1;
    for (ItemInfo& info : cache.itemInfo) info.owner = -1;
    // If members 2 and 5 both equip inventory entry 7, k = 2 claims it with owner 2 and clears
    // member 5's slot, so member 5 never claims it. Mirrors are skipped both as claimers and as
    // losers.
    for (int k = 0; k < kRosterSize; ++k) {
        if (LinkOf(roster[k]) != -1) continue;
        for (int slot : kEquipSlots) {
            const int c = CharaInt(roster[k], slot);
            if (!InInventory(c)) continue;
            player.inventory[c].owner = k;
            cache.itemInfo[c].owner = k;
            // A mirror keeps the slots copied from its link.
            for (int later = k + 1; later < kRosterSize; ++later) {
                if (LinkOf(roster[later]) != -1) continue;
                for (int other : kEquipSlots)
                    if (CharaInt(roster[later], other) == c) CharaInt(roster[later], other) = -1;
            }
        }
    }

    // 7. Every member recomputed; the party's strength.
    long long partyPower = 0;
    // Numbering is set again just before Recalc, whose stat pass reads RosterIndex. The sum is
    // kept in long long and saturated, so large Power1 values cannot overflow the counter. Only
    // members in use count.
    for (int n = 0; n < kRosterSize; ++n) {
        CharaInt(roster[n], CharaField::RosterIndex) = n;
        chara.Recalc(roster[n], false);
        if (CharaInt(roster[n], CharaField::Status) == kMemberStatusInUse)
            partyPower += CharaInt(roster[n], CharaField::Power1);
    }
    PlayerInt(player, PlayerCounter::PartyPower) = Saturate(partyPower);

    // 8. and 9. Progress; the system save keeps every event seen in any game.
    UpdateStage();
    UpdateOpenFloors();
    SystemSave& system = context.file->systemSave;
    // The merge is a logical OR starting at id 1, so an event once seen in any game stays set; id
    // 0 is never touched.
    for (int id = 1; id < kEventCount; ++id)
        system.eventSeen[id] = (system.eventSeen[id] || player.eventSeen[id]) ? 1 : 0;

    // 10. to 13. A fund record out of range would never reach its threshold.
    ClampFundRecords();
    UpdateRosterSlots();
    UpdateItemRanks();
    std::int32_t& funds = PlayerInt(player, PlayerCounter::Funds);
    // These are the same bounds ClampLoadedBlock applies to a loaded slot, restored after every
    // Refresh.
    funds = std::clamp(funds, 0, kFundsCap);
    std::int32_t& debt = PlayerInt(player, PlayerCounter::Debt);
    debt = std::max(0, debt);
    UnlockMemos();
}

void InterfacePlayer::SwapChara(int a, int b) {
    // Out-of-range indices leave the roster untouched.
    if (a < 0 || a >= kRosterSize || b < 0 || b >= kRosterSize) return;
    PlayerChara* roster = PlayerBlock().roster;
    std::swap(roster[a], roster[b]);
    // Every Link naming a or b is rewritten to the other index, so a member linked to a moved
    // entry still points at it.
    for (int i = 0; i < kRosterSize; ++i) {
        std::int32_t& link = CharaInt(roster[i], CharaField::Link);
        if (link == a)
            link = b;
        else if (link == b)
            link = a;
    }
}

void InterfacePlayer::SeparateLinkedPair() {
    PlayerChara* roster = PlayerBlock().roster;
    const auto inUse = [roster](int i) { return CharaInt(roster[i], CharaField::Status) == kMemberStatusInUse; };
    // For each in-use party member i, the first later in-use party member linked to it in either
    // direction moves to the first reserve entry (index kPartySize or more) with status 0. With no
    // such entry, nothing moves. Only one partner per i is handled.
    for (int i = 0; i < kPartySize - 1; ++i) {
        if (!inUse(i)) continue;
        for (int j = i + 1; j < kPartySize; ++j) {
            if (!inUse(j)) continue;
            if (CharaInt(roster[j], CharaField::Link) != i && CharaInt(roster[i], CharaField::Link) != j) continue;
            for (int e = kPartySize; e < kRosterSize; ++e)
                if (CharaInt(roster[e], CharaField::Status) == 0) {
                    SwapChara(j, e);
                    break;
                }
            break;
        }
    }
}

void InterfacePlayer::UpdateRosterSlots() {
    ManagerGadgetData& data = *context.data;
    Player& player = PlayerBlock();
    // All rows are cleared first, so a character that is no longer unlocked, or is excluded, loses
    // its entry. A null from Edit skips an id that names no row.
    for (EventCharaRow& row : data.EventChara) row.available = 0;
    int unlocked = 0;
    for (int n = 0; n < data.UnitChara.size(); ++n) {
        const UnitCharaRow& row = data.UnitChara[n];
        if (!IsCharaUnlocked(n) || row.excluded) continue;
        ++unlocked;
        if (EventCharaRow* shown = data.EventChara.Edit(row.eventChara)) shown->available = 1;
    }
    PlayerInt(player, PlayerCounter::UnlockedCharaCount) = unlocked;
    // With 5 unlocked characters and 3 members in use, open is 2, so the first two members with
    // status 0 become status 1. Old status 1 entries were reset to 0 above, so the marks are
    // rebuilt each call. When members in use outnumber unlocked characters, none is marked.
    int open = unlocked;
    for (PlayerChara& m : player.roster) {
        std::int32_t& status = CharaInt(m, CharaField::Status);
        if (status == 1) status = 0;
        if (status == kMemberStatusInUse) --open;
    }
    for (PlayerChara& m : player.roster) {
        if (open <= 0) break;
        std::int32_t& status = CharaInt(m, CharaField::Status);
        if (status != 0) continue;
        status = 1;
        --open;
    }
}

bool InterfacePlayer::IsCharaUnlocked(int unitCharaId) const {
    const UnitCharaRow& row = context.data->UnitChara[unitCharaId];
    // A row that is not unlocked outright needs a nonzero triggerEvent, and then counts as
    // unlocked once its joinEvent has been seen.
    if (row.unlocked) return true;
    if (row.triggerEvent == 0) return false;
    return EventSeenIn(PlayerBlock(), row.joinEvent);
}

void InterfacePlayer::StartNewGame() {
    Player& player = PlayerBlock();
    // The GameStarted flag makes this run once per player block; a second call leaves the funds
    // alone.
    if (player.gameFlags[GameFlag::GameStarted]) return;
    player.gameFlags[GameFlag::GameStarted] = 1;
    PlayerInt(player, PlayerCounter::Funds) = 100;
    Refresh();
}

void InterfacePlayer::ClampStatus(PlayerChara& member) const {
    // Each current value goes into 0..Final, with a negative Final treated as 0.
    for (PlayerCharaRecord& record : member.statusRecords)
        record.v[StatusField::Current] =
            std::clamp(record.v[StatusField::Current], 0, std::max(0, record.v[StatusField::Final]));
    std::int32_t& hp = StatusValue(member, kStatusHp, StatusField::Current);
    hp = std::min(hp, StatusValue(member, kStatusHp, StatusField::Final));
}

void InterfacePlayer::StepRoster(double factor) {
    const ManagerGadgetData& data = *context.data;
    for (PlayerChara& m : PlayerBlock().roster) {
        std::int32_t& hp = StatusValue(m, kStatusHp, StatusField::Current);
        // The loop stops at the first member with hp below 1, so that member and every later one
        // neither regenerate nor tick statuses.
        if (hp < 1) break;
        const int maxHp = StatusValue(m, kStatusHp, StatusField::Final);
        // A maxHp of 120 gives 120 / 50 = 2 per step, so factor 1.5 adds 3. A maxHp of 30 gives 0,
        // which is raised to 1. The sum is truncated and capped at maxHp.
        hp = std::min(TruncSaturate(hp + factor * std::max(1, maxHp / 50)), maxHp);
        ClampStatus(m);
        for (int s = 0; s < 100; ++s) {
            std::int32_t turns = StatusTurns(m, s);
            // A count above 1 drops by one. At 1 it clears only when the row's recoveryChance is
            // at least the roll, otherwise it stays 1. Counts of zero or below are not written.
            if (turns > 1) {
                --turns;
            } else if (turns == 1) {
                if (data.UnitStatusChange[s].recoveryChance >= KitRandom(100)) turns = 0;
            } else {
                continue;
            }
            // The count goes back into the s-th four-byte counter, the same one StatusTurns read.
            std::memcpy(m.counters + 4 * s, &turns, sizeof turns);
        }
    }
}

void InterfacePlayer::CalcSkillPoints() {
    const ManagerGadgetData& data = *context.data;
    Player& player = PlayerBlock();
    // The total starts at 5. Two achievements worth 3 add 3.6 each, truncated after every step: 5,
    // then 8, then 11, not 12.
    long long total = 5;
    for (int k = 0; k < kAchievementCount; ++k)
        if (context.file->systemSave.achievements[k].achieved)
            total = TruncSaturate(static_cast<double>(total) + data.AchivementHistory[k].skillPoints * 1.2);
    PlayerInt(player, PlayerCounter::SkillPointsTotal) = Saturate(total);
    for (PlayerChara& m : player.roster) {
        // In double: a level or grade near the int's limit gives a figure far
        // past long long, and the result only has to saturate.
        double spent = 0;
        for (int s = 1; s < kSkillCount; ++s) {
            const double level = m.skills[s].value;
            if (level <= 0) continue;
            // Each held skill from id 1 costs (grade + 1) times the triangular number of its
            // level: grade 1 at level 3 spends 2 * 3 * 4 / 2 = 12. Free points go negative when
            // spent exceeds the total.
            spent += (data.UnitSkill[s].grade + 1.0) * level * (level + 1) / 2;
        }
        CharaInt(m, CharaField::FreeSkillPoints) = TruncSaturate(static_cast<double>(total) - spent);
    }
}

void InterfacePlayer::UpdateStage() {
    Player& player = PlayerBlock();
    int chapter = 1;
    // The chapter is the highest r from 2 to 8 whose Stage event was seen, even if lower stages
    // were not; with none seen it stays 1.
    for (int r = 2; r <= 8; ++r)
        if (EventSeenIn(player, context.data->Stage[r].event)) chapter = r;
    PlayerInt(player, PlayerCounter::Chapter) = chapter;
}

void InterfacePlayer::UpdateItemRanks() {
    ManagerGadgetData& data = *context.data;
    // Kind 0 is never reset; kinds no fund lists stay at -1.
    for (int kind = 1; kind < data.UnitItemKb.size(); ++kind) data.UnitItemKb.Edit(kind)->rankOnSale = -1;
    const Player& player = PlayerBlock();
    for (int f = 1; f < data.AchivementFund.size(); ++f) {
        const int level = player.funds[f].level;
        int rank = -1;
        // A fund at level 4 with valid rank ids 0, 2 and 5 gets rank 2; with no valid id at or
        // below its level it gets -1. A kind listed by two funds takes the later fund's rank.
        for (int id = 0; id < data.UnitItemRank.size(); ++id)
            if (data.UnitItemRank[id].valid && id <= level) rank = id;
        const AchivementFundRow& fund = data.AchivementFund[f];
        for (int kind : {fund.itemKind1, fund.itemKind2, fund.itemKind3})
            if (kind != 0)
                if (UnitItemKbRow* row = data.UnitItemKb.Edit(kind)) row->rankOnSale = rank;
    }
}

void InterfacePlayer::UnlockMemos() {
    Player& player = PlayerBlock();
    // Memos are only set here, never cleared; memo 1 is open in every game.
    player.memoUnlocked[1] = 1;
    for (int m = 0; m < kMemoCount; ++m)
        if (context.data->AchivementMemo[m].openAtStart) player.memoUnlocked[m] = 1;
}

void InterfacePlayer::UpdateOpenFloors() {
    const ManagerGadgetData& data = *context.data;
    Player& player = PlayerBlock();
    // All floors reset on each call, and dungeon 1 starts at one floor. Each episode whose event
    // was seen raises its slot to at least progressValue. Slots outside 1..kDungeonCount-1 are
    // ignored.
    for (DungeonProgress& dungeon : player.dungeons) dungeon.storyFloors = 0;
    player.dungeons[1].storyFloors = 1;
    for (int e = 1; e < data.ScenarioEpisodeInfo.size(); ++e) {
        const ScenarioEpisodeInfoRow& row = data.ScenarioEpisodeInfo[e];
        if (row.progressSlot <= 0 || row.progressSlot >= kDungeonCount || !EventSeenIn(player, row.event)) continue;
        DungeonProgress& dungeon = player.dungeons[row.progressSlot];
        dungeon.storyFloors = std::max(dungeon.storyFloors, static_cast<std::int32_t>(row.progressValue));
    }
}

void InterfacePlayer::UpdateNewBadges() {
    // Refresh runs first, so memo unlocks and roster state are current before the badges are read.
    Refresh();
    const ManagerGadgetData& data = *context.data;
    const Player& player = PlayerBlock();
    SystemSave& system = context.file->systemSave;
    std::uint8_t* badges = context.sceneParam->newFlags;
    // The first 30 badge bytes are cleared; only entries 17, 18, 21 and 22 are set below.
    std::fill(badges, badges + 30, 0);
    for (const AchievementState& state : system.achievements)
        if (state.achieved && !state.seen) badges[17] = 1;
    for (int m = 0; m < kMemoCount; ++m)
        if (player.memoUnlocked[m] && !system.memoRead[m]) badges[18] = 1;
    for (int k = 0; k < kAchievementCount; ++k) {
        const AchivementHistoryRow& row = data.AchivementHistory[k];
        // Only kind 9 rows with an enemy id in 0..199 count. An unachieved row resets enemyViewed,
        // so badge 21 shows again once that row is achieved.
        if (row.kind != 9 || row.enemy < 0 || row.enemy >= 200) continue;
        if (!system.achievements[k].achieved)
            system.enemyViewed[row.enemy] = 0;
        else if (!badges[21] && !system.enemyViewed[row.enemy])
            badges[21] = 1;
    }
    for (int m = 0; m < 500; ++m)
        if (player.materials[m].obtained && !system.materialViewed[m]) badges[22] = 1;
}

void InterfacePlayer::PlayPlaceBgm() {
    // Any missing file, sound or data pointer means no music call at all.
    if (!context.file || !context.sound || !context.data) return;
    Player& p = context.file->player;
    if (p.gameFlags[3]) {
        context.sound->bgm.Play(0, 1, true, 1);
    } else {
        const int place = PlayerInt(p, PlayerCounter::CurrentTownPlace);
        context.sound->bgm.Play(context.data->TownPlace[place].music, 1, false, 1);
    }
    // Runs after either branch.
    context.sound->bgm.ClearKeepFlags();
}

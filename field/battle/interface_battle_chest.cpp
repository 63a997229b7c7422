/*
 * Runs the chest shown after a won battle. PrepareRewards picks the hidden trap, fills the nine
 * candidates with the real trap in a random slot and drawn traps elsewhere, and collects one
 * material per qualifying enemy. The result screen's buttons then call InspectChest, DisarmTrap or
 * TriggerTrap, and Confirm either takes the loot or ends the run as a defeat. The flags
 * trapDisarmed, wrongGuess, disarmFailed, chestInspected, partyWiped and forcedLeave record what
 * happened and steer both Confirm and the texts of HeaderLine, StepMessage and TrapMessage. Bind
 * must supply the battle before PrepareRewards and the button handlers run, since they use it
 * unchecked.
 */
#include "field/battle/interface_battle_chest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "field/battle/battle_random.h"
#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_end.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "field/party/roster_cache.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// Trap ids 8, 11 and 12 select TriggerTrap's extra effects. Ids 607 and 610 are the layout rows
// StepMessage returns.
constexpr int kDungeonResultCover = 26;
constexpr int kFamilyTraps = 6;
constexpr int kFamilyMagic = 4;
constexpr int kStatusDisarm = 16;
constexpr int kPassiveInspect = 2;
constexpr int kPassiveInspectMagic = 86;
constexpr int kPassiveDisarm = 77;
constexpr int kTrapSpawns = 8;
constexpr int kTrapLoss = 11;
constexpr int kTrapDebt = 12;
constexpr int kChildMessage = 607;
constexpr int kChildTrapText = 610;
}  // namespace

int InterfaceBattleChest::Passive(int k, int passive) const { return battle->calc.PassiveLevel(*battle->Unit(k), passive); }

// The context is set first, so the helper's reset runs against it.
void InterfaceBattleChest::Reset() {
    player.SetContext(context);
    player.Reset();
}

std::vector<int> InterfaceBattleChest::LivingPartySlots() const {
    std::vector<int> slots;
    // Without a bound battle there are no slots: InspectChest then computes chance 0 and
    // BestDisarmChance returns 0.
    if (battle == nullptr) return slots;
    for (int k = 0; k < kPartySize; ++k)
        if (battle->Unit(k)->Living()) slots.push_back(k);
    return slots;
}

void InterfaceBattleChest::PrepareRewards() {
    const ManagerGadgetData& data = *context.data;
    Player& block = context.file->player;
    const bool episode = context.sceneParam->battle.episodeBattle != 0;

    // Id 0 (no trap) is always in the pool, beside each valid id 1..kTrapIds-1.
    std::vector<int> traps{0};
    for (int t = 1; t < kTrapIds; ++t)
        if (data.UnitTrap[t].valid) traps.push_back(t);
    // Picking with true removes the drawn id, since the slot loop below ends only by emptying its
    // list. The candidates therefore never repeat the real trap from this pool.
    chestTrap = BattleRandom::Pick(traps, true);
    // An episode battle still spends the draw, but its chest holds no trap.
    if (episode) chestTrap = 0;

    // Unit 8, the first after the party, sets the level that scales every trap difficulty.
    chestLevel = battle->Unit(8)->level;
    chestChance = 0;
    trapDisarmed = wrongGuess = disarmFailed = chestOpened = chestInspected = partyWiped = forcedLeave = trapShown = 0;

    std::vector<int> slots;
    // Slots are filled in random order and the first filled gets the real trap, so its position is
    // random.
    for (int s = 0; s < kCandidates; ++s) slots.push_back(s);
    bool first = true;
    while (!slots.empty()) {
        TrapCandidate& c = candidates[BattleRandom::Pick(slots, true)];
        // With fewer than eight traps in the table the rest of the list says "no trap".
        c.trap = first ? chestTrap : traps.empty() ? 0 : BattleRandom::Pick(traps, true);
        first = false;
        c.suspected = 0;
        if (c.trap != 0) {
            const UnitTrapRow& row = data.UnitTrap[c.trap];
            c.name = row.GetText3();
            static constexpr int kLabels[5] = {57, 58, 59, 60, 61};
            const int type = row.disarmDifficulty;
            // Difficulty types 0..4 pick a label, and other types leave the description empty. The
            // label shows the best disarm chance, capped at 100, and the trap's name.
            c.description = type >= 0 && type < 5
                                ? FormatText(player.GetSystemMessage(kLabels[type]),
                                             {std::min(BestDisarmChance(c.trap), 100), row.GetName()})
                                : std::u16string();
        } else {
            c.name = player.GetSystemMessage(55);
            c.description = player.GetSystemMessage(56);
        }
    }

    // The previous battle's drops are cleared. A default drop is valid but not obtained.
    for (BattleDrop& d : drops) d = BattleDrop{};
    const int dungeon = PlayerInt(block, PlayerCounter::CurrentDungeon);
    const int limit = data.StageDungeon[dungeon].deepLevel;
    int next = 0;
    // Units 8..31 are the enemies. Each present enemy with a table row draws one material within
    // the dungeon's depth limit, -1 meaning none, until kDrops slots are filled.
    for (int i = 8; i < 32 && next < kDrops; ++i) {
        const BattleUnit& u = *battle->Unit(i);
        if (!u.present || u.enemyRow <= 0) continue;
        const int m = PickGatherMaterial(data, limit);
        if (m == -1) continue;
        BattleDrop& d = drops[next++];
        d.material = m;
        d.obtained = 1;
        d.valid = 1;
        d.level = u.level;
        d.name = data.UnitMaterial[m].GetText3();
    }
}

int InterfaceBattleChest::TrapDifficulty(int type) const {
    const int level = chestLevel;
    // Take level 9: x = trunc(8 * 2.5 + 9) = 29 and t = trunc(36.25) = 36. Types 0, 2, 3 and 4
    // then give 25, 54, 72 and 90.
    const int x = TruncSaturate((level - 1) * 0.25 * 10 + level);
    const int t = TruncSaturate(x * 1.25);
    int d = t;
    switch (type) {
        case 0: d = TruncSaturate(t * 0.7); break;
        case 1: d = t; break;
        case 2: d = TruncSaturate(t * 1.5); break;
        case 3: d = Saturate(2LL * t); break;
        case 4: d = TruncSaturate(t * 2.5); break;
        default: break;
    }
    // The floor of 1 keeps the chance formulas from dividing by zero: level 1 with type 0 gives
    // trunc(0.7) = 0, raised to 1.
    return std::max(d, 1);
}

int InterfaceBattleChest::BestDisarmChance(int trap) {
    int best = 0;
    const int d = TrapDifficulty(context.data->UnitTrap[trap].disarmDifficulty);
    for (int k : LivingPartySlots()) {
        const PlayerChara& m = context.file->player.roster[k];
        // The header shows the inspection's chance: the disarm's figures stay here.
        const long long b = (FamilyPoints(m, kFamilyTraps) / 2 + StatusValue(m, kStatusDisarm, StatusField::Final)) *
                            100LL / d;
        // Points 40 and status 16 against difficulty 36 give (20 + 16) * 100 / 36 = 100, plus
        // passive 77's level. The best member is kept uncapped, and the label caps it.
        best = std::max(best, Saturate(b + Passive(k, kPassiveDisarm)));
    }
    return best;
}

void InterfaceBattleChest::TriggerTrap() {
    // Nothing goes off once disarmed or when the chest holds no trap.
    if (trapDisarmed || chestTrap == 0) return;
    ManagerGadgetData& data = *context.data;
    Player& block = context.file->player;
    UnitTrapRow* row = data.UnitTrap.Edit(chestTrap);
    if (row == nullptr) return;
    row->seen = 1;
    trapShown = row->showNotice;
    if (context.sound != nullptr) context.sound->se.Play(row->sound, 1.0);

    // Target type 4 reaches the whole roster and the others only the party slots. Only members
    // with 1 HP or more can be hit.
    const int last = row->targets == 4 ? kRosterSize : kPartySize;
    std::vector<int> victims;
    for (int k = 0; k < last; ++k)
        if (MemberHp(block.roster[k]) >= 1) victims.push_back(k);
    std::vector<int> hit;
    switch (row->targets) {
        case 1:
            if (!victims.empty()) hit.push_back(BattleRandom::Pick(victims, true));
            break;
        case 2: {
            // Type 2 hits about half, at least one, removing each pick so no one is hit twice: 5
            // living members give 2.
            const int n = std::max(1, static_cast<int>(victims.size()) / 2);
            for (int i = 0; i < n && !victims.empty(); ++i) hit.push_back(BattleRandom::Pick(victims, true));
            break;
        }
        case 3:
        case 4: hit = victims; break;
        default: break;
    }
    for (int k : hit) ApplyTrapEffect(*row, k);

    if (chestTrap == kTrapSpawns) context.sceneParam->floor.enemySpawnRequest += 5;
    if (chestTrap == kTrapDebt) {
        std::int32_t& debt = PlayerInt(block, PlayerCounter::Debt);
        debt = Saturate(static_cast<long long>(debt) + player.CalcLoanAmount() / 5);
    }
    if (chestTrap == kTrapLoss) {
        for (MaterialRecord& r : block.materials) {
            if (r.tripCount < 1) continue;
            // Each carried material loses a fifth, at least 1: 7 carried lose 1 and 12 lose 2. The
            // running total fills TrapMessage's number.
            const int loss = std::max(1, TruncSaturate(r.tripCount * 0.2));
            r.tripCount -= loss;
            battle->trapLossTotal = Saturate(static_cast<long long>(battle->trapLossTotal) + loss);
        }
    }
    if (row->skipsSecondPage) forcedLeave = 1;
    // The party counts as wiped unless some in-use party member in the roster still has HP.
    partyWiped = 1;
    for (int k = 0; k < kPartySize; ++k)
        if (MemberInUse(block.roster[k]) && MemberHp(block.roster[k]) > 0) partyWiped = 0;
    if (context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(9);
}

void InterfaceBattleChest::ApplyTrapEffect(const UnitTrapRow& row, int slot) {
    if (slot < 0 || slot >= kRosterSize) return;
    PlayerChara& m = context.file->player.roster[slot];
    std::int32_t& hp = StatusValue(m, kStatusHp, StatusField::Current);
    switch (row.damage) {
        // Percent damage uses max HP: 30% of 200 takes 60.
        case 1: hp = TruncSaturate(hp - 0.3 * MemberMaxHp(m)); break;
        case 2: hp = TruncSaturate(hp - 0.6 * MemberMaxHp(m)); break;
        case 3: hp = 0; break;
        case 4: {
            const ManagerGadgetData& data = *context.data;
            const int mainFamily = data.UnitClass[CharaInt(m, CharaField::MainClass)].ginou;
            const int subFamily = data.UnitClass[CharaInt(m, CharaField::SubClass)].ginou;
            // Type 4 downs only members whose main or sub class belongs to the magic family.
            if (mainFamily == kFamilyMagic || subFamily == kFamilyMagic) hp = 0;
            break;
        }
        case 5: {
            // Drains 5% of the level, at least 1: level 40 loses 2 and level 10 loses 1.
            std::int32_t& level = CharaInt(m, CharaField::Level);
            // Level 1 is the floor, as for a drain in battle: there is no level 0.
            level = std::max(1, level - std::max(1, TruncSaturate(level * 0.05)));
            break;
        }
        default: break;
    }
    // This runs after every damage type, so a member already at 0 also plays the down sound.
    if (hp < 1) {
        if (context.sound != nullptr) context.sound->se.Play(104, 1.0);
        hp = 0;
    }
    // Status ids outside the table do nothing.
    if (row.status >= 1 && row.status < 100) {
        const std::int32_t turns = 100;
        std::memcpy(m.counters + 4 * row.status, &turns, sizeof turns);
    }
}

void InterfaceBattleChest::InspectChest() {
    // The flag is set first, so PressChestButton never inspects the same chest twice.
    chestInspected = 1;
    player.Refresh();
    const UnitTrapRow& row = context.data->UnitTrap[chestTrap];
    // Traps flagged for it are detected with passive 86 instead of 2.
    const int passive = row.detectByPassive86 ? kPassiveInspectMagic : kPassiveInspect;
    // Starting at -1 lets the chance clamp to 0 when no member is living.
    int best = -1;
    for (int k : LivingPartySlots()) {
        const PlayerChara& m = context.file->player.roster[k];
        const int b = player.chara.CalcEscapeScore(m) + Passive(k, passive);
        best = std::max(best, b);
    }
    // The best score is taken as a percent of the detect difficulty, held to 0..100: 18 against 36
    // gives 50.
    chestChance = static_cast<int>(std::clamp(best * 100LL / TrapDifficulty(row.detectDifficulty), 0LL, 100LL));
    // Voice 5 plays from 90, 6 from 60, 7 from 30, and 8 below that.
    const int voice = chestChance > 89 ? 5 : chestChance > 59 ? 6 : chestChance > 29 ? 7 : 8;
    if (context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(voice);
    // Candidates holding the real trap's id are flagged with the chance, and the others with its
    // complement. At 100 only the real trap is flagged, and at 0 only the others.
    for (TrapCandidate& c : candidates) {
        if (c.trap == chestTrap)
            c.suspected = BattleRandom::Draw(100) < chestChance ? 1 : 0;
        else
            c.suspected = BattleRandom::Draw(100) >= chestChance ? 1 : 0;
    }
}

void InterfaceBattleChest::DisarmTrap(int j) {
    if (j < 0 || j >= kCandidates) return;
    // Naming the wrong candidate springs the trap with no roll.
    if (candidates[j].trap != chestTrap) {
        wrongGuess = 1;
        TriggerTrap();
        return;
    }
    player.Refresh();
    const int d = TrapDifficulty(context.data->UnitTrap[chestTrap].disarmDifficulty);
    // Each living member rolls in turn and the first success disarms, so more members give more
    // chances.
    for (int k : LivingPartySlots()) {
        const PlayerChara& m = context.file->player.roster[k];
        long long b = (FamilyPoints(m, kFamilyTraps) / 2 + StatusValue(m, kStatusDisarm, StatusField::Final)) * 100LL / d;
        b += Passive(k, kPassiveDisarm);
        if (BattleRandom::Draw(100) < std::clamp<long long>(b, 0, 100)) {
            if (context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(11);
            trapDisarmed = 1;
            std::int32_t& count = PlayerInt(context.file->player, PlayerCounter::TrapsDisarmed);
            // The lifetime count stops at 9999.
            count = std::min(count + 1, 9999);
            return;
        }
    }
    // Reached only when every member's roll failed.
    disarmFailed = 1;
    TriggerTrap();
}

void InterfaceBattleChest::TakeLoot() {
    Player& block = context.file->player;
    DungeonFloor& floor = context.sceneParam->floor;
    for (const BattleDrop& d : drops) {
        // Only valid, obtained drops with a material id in 0..499 are stored.
        if (!d.valid || !d.obtained || d.material < 0 || d.material >= 500) continue;
        MaterialRecord& r = block.materials[d.material];
        r.tripCount = std::min(r.tripCount + 1, kCarriedMaterialCap);
        ++r.totalGathered;
        ++floor.gatheredCount;
        // The check runs before obtained is set below, so only a first-ever material adds to the
        // new count.
        if (r.obtained == 0) ++floor.newMaterialCount;
        // The mean is a halfway blend plus 1: a stored 10 and a drop of 20 give 16.
        r.meanLevel = (d.level + r.meanLevel) / 2 + 1;
        r.obtained = 1;
    }
}

void InterfaceBattleChest::PressChestButton(int button) {
    SceneRecord& rec = *context.record;
    int& cursor = rec.cursor[kResultList][0];
    if (context.sound != nullptr) context.sound->se.Play(16, 1.0);
    battle->RestartChestText();
    switch (button) {
        // Open goes one step deeper and springs an undisarmed trap at once.
        case 0:
            cursor = 0;
            ++rec.menuDepth;
            if (!trapDisarmed) TriggerTrap();
            break;
        case 1:
            cursor = 1;
            // Inspect stays at the same depth and rolls only once per chest.
            if (!chestInspected) InspectChest();
            break;
        case 2:
            cursor = 2;
            ++rec.menuDepth;
            break;
        case 3:
            // Leave queues a wait of 60 and moves the list to closing.
            battle->script.PushWait(60);
            cursor = 3;
            ++rec.menuDepth;
            rec.listId = BattlePhase::Closing;
            break;
        default: break;
    }
}

void InterfaceBattleChest::PressTrapButton(int j) {
    if (context.sound != nullptr) context.sound->se.Play(16, 1.0);
    battle->RestartChestText();
    DisarmTrap(j);
    // Naming a candidate always returns to depth 1 with the cursor on open, whatever the outcome.
    context.record->cursor[kResultList][0] = 0;
    context.record->menuDepth = 1;
}

void InterfaceBattleChest::EndAsDefeat() {
    context.sceneParam->battle.outcome = 2;
    // The result cover sells every carried material as it opens, before the
    // battle closes: the defeat's share is taken first.
    if (end != nullptr) end->TakeDefeatLoss();
    // The leave request and the result cover follow the defeat loss.
    context.sceneParam->DungeonRequest[InterfaceDungeon::kLeave] = 1;
    player.map.RequestScene(kDungeonResultCover);
}

void InterfaceBattleChest::Confirm() {
    SceneRecord& rec = *context.record;
    const int cursor = rec.cursor[kResultList][0];
    // At depth 1 on open, a trap that skips the second page ends the run. Otherwise the chest
    // opens to depth 2.
    if (rec.menuDepth == 1 && cursor == 0) {
        if (forcedLeave) {
            rec.listId = BattlePhase::Closing;
            EndAsDefeat();
        } else {
            chestOpened = 1;
            rec.menuDepth = 2;
            battle->RestartChestText();
        }
    } else if (rec.menuDepth == 2 && cursor == 0) {
        // At depth 2, a wiped party ends as a defeat without loot, and otherwise the drops are
        // stored. Either way the list closes after a wait of 20.
        if (partyWiped)
            EndAsDefeat();
        else
            TakeLoot();
        rec.listId = BattlePhase::Closing;
        battle->script.PushWait(20);
    }
}

std::u16string InterfaceBattleChest::HeaderLine(int line) const {
    // Disarmed takes precedence over inspected. After inspection the second header line shows the
    // chance as a percent.
    if (trapDisarmed) return player.GetSystemMessage(line == 0 ? 26 : 30);
    if (!chestInspected) return player.GetSystemMessage(line == 0 ? 26 : 27);
    return line == 0 ? player.GetSystemMessage(28) : FormatText(u"%d%%", {chestChance});
}

std::u16string InterfaceBattleChest::TrapMessage() const {
    const UnitTrapRow& row = context.data->UnitTrap[chestTrap];
    // Data texts are formats only through the checked formatter: a stray
    // conversion prints as written.
    const std::u16string effect = FormatText(row.GetText2(), {battle != nullptr ? battle->trapLossTotal : 0});
    // Without a wrong guess the failed-disarm wrapper 39 applies, and a wrong guess uses 40. Both
    // flags together cannot come from DisarmTrap, and they show the bare effect.
    if (!wrongGuess) return FormatText(player.GetSystemMessage(39), {effect});
    if (!disarmFailed) return FormatText(player.GetSystemMessage(40), {effect});
    return effect;
}

InterfaceBattleChest::StepText InterfaceBattleChest::StepMessage(int depth, int cursor) const {
    auto message = [this](int id) { return StepText{kChildMessage, player.GetSystemMessage(id)}; };
    // At depth 0, cursor 1 shows message 31 and any other cursor shows 32.
    if (depth == 0) return message(cursor == 1 ? 31 : 32);
    if (depth == 1) {
        switch (cursor) {
            case 0:
                // With no trap the open step says so, and a disarmed trap has its own message.
                // Otherwise the sprung trap's text takes its own layout row.
                if (chestTrap == 0) return message(38);
                if (trapDisarmed) return message(41);
                return StepText{kChildTrapText, TrapMessage()};
            case 2: return message(42);
            case 3: return message(37);
            default: return {};
        }
    }
    // After opening, a wiped party comes first, then a noticed trap, then plain success.
    if (depth == 2 && cursor == 0) return message(partyWiped ? 43 : trapShown ? 44 : 45);
    return {};
}

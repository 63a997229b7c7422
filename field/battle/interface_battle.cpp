/*
 * Builds the battle units for both sides and starts a battle from the scene's battle request.
 * Party units copy each roster member's final statuses, statuses and cached passives. Enemy units
 * derive their figures from their level and their UnitEnemyIndivid row, then scale them by rank
 * and battle kind. Unit indices 0..7 map to partyUnits and 8..31 to enemyUnits, and Unit and
 * UnitIndex convert between the two forms. Setup clears the battle state, builds the enemies and
 * then the party, counts the battle as fought and plays an opening voice.
 */
#include "field/battle/interface_battle.h"

#include <algorithm>
#include <cmath>

#include "field/battle/battle_random.h"
#include "field/party/player_fields.h"
#include "field/party/roster_cache.h"
#include "framework/gadget_sound.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kBattleSheet = 13;
constexpr int kBattleEffectKey = 51;
constexpr int kEnemyBoss = 4;
// Values of an enemy row's rank.
constexpr int kEnemyElite = 2;
constexpr int kEnemyStrong = 1;
// Rows of UnitCharaStatus whose scale divides the level-based accuracy and evasion gain of
// enemies.
constexpr int kEvasionScaleRow = 3;
constexpr int kAccuracyScaleRow = 4;
// The family whose points add their square root to a party unit's crit.
constexpr int kCritFamily = 7;

// A divisor read from the tables; 0 reads as the neutral value.
int Divisor(int value, int neutral) { return value == 0 ? neutral : value; }

}  // namespace

void InterfaceBattle::Reset() {
    // Each embedded part gets this object's context before its own Reset runs.
    for (InterfaceBase* part : std::initializer_list<InterfaceBase*>{&player, &direct, &calc, &enemyGraph, &script}) {
        part->SetContext(context);
        part->Reset();
    }
    // The script's link to the direct object is set only after every part has been reset.
    script.direct = &direct;
    // Without a scene parameter there is no request to clear, and Request would dereference null.
    if (context.sceneParam != nullptr) {
        Request().BattleActive = 0;
        Request().transitionStarted = 0;
    }
}

void InterfaceBattle::PushUnitLine(const std::u16string& text, const BattleUnit* unit) {
    if (unit != nullptr) script.PushLine(text, unit->name, unit->IsEnemy());
    else script.PushLine(text);
}

void InterfaceBattle::PushUnitLine(const std::u16string& text, const BattleUnit& unit, int value) {
    // The name goes in as an argument, never as part of a format.
    std::u16string line = FormatText(text, {unit.name, value});
    // The replacement runs after formatting, so a name put in at <src> is never read as format
    // text.
    ReplaceAll(line, u"<src>", unit.name.c_str());
    script.PushFormattedLine(line, unit.IsEnemy());
}

void InterfaceBattle::PlayVoice(int situation) {
    if (context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(situation);
}

// Dereferences the scene parameter without a check, so callers must know one is bound.
BattleRequest& InterfaceBattle::Request() const { return context.sceneParam->battle; }

// The phase is stored in the scene record's list id. Without a record it reads as 0, and SetPhase
// does nothing.
int InterfaceBattle::Phase() const { return context.record != nullptr ? context.record->listId : 0; }

void InterfaceBattle::SetPhase(int phase) {
    if (context.record != nullptr) context.record->listId = phase;
}

// For example, index 20 is enemyUnits[12], which is group 1, slot 4.
BattleUnit* InterfaceBattle::Unit(int index) {
    if (index >= 0 && index < kPartyUnits) return &partyUnits[index];
    if (index >= kFirstEnemyUnit && index < kBattleUnits) return &enemyUnits[index - kFirstEnemyUnit];
    return nullptr;
}

// Finds the index from the unit's address within either array. A unit outside both arrays, such as
// a copy, gives -1.
int InterfaceBattle::UnitIndex(const BattleUnit& unit) const {
    if (&unit >= partyUnits && &unit < partyUnits + kPartyUnits) return static_cast<int>(&unit - partyUnits);
    if (&unit >= enemyUnits && &unit < enemyUnits + kEnemyUnits)
        return kFirstEnemyUnit + static_cast<int>(&unit - enemyUnits);
    return -1;
}

PlayerChara* InterfaceBattle::MemberOf(const BattleUnit& unit) const {
    // Enemies carry rosterIndex -1, but they never reach Member because of the side test.
    return unit.IsParty() ? Member(unit.rosterIndex) : nullptr;
}

// With reset false, the build refreshes a unit already in battle. Fields this method does not set,
// such as down, skill, skillBag and the presentation fields, keep their values.
void InterfaceBattle::BuildPartyBattleUnit(PlayerChara& member, BattleUnit& unit, bool reset) {
    if (reset) unit.Reset();
    unit.side = kSideParty;
    // A member that is not in use leaves an absent unit. Nothing else is written, so a rebuild
    // keeps that unit's old figures.
    if (CharaInt(member, CharaField::Status) != kMemberStatusInUse) {
        unit.present = 0;
        return;
    }
    unit.present = 1;
    unit.rosterIndex = CharaInt(member, CharaField::RosterIndex);
    unit.name = MemberName(member);
    unit.level = CharaInt(member, CharaField::Level);
    unit.maxHp = StatusValue(member, kStatusHp, StatusField::Final);
    unit.hp = StatusValue(member, kStatusHp, StatusField::Current);
    const auto final = [&](int k) { return StatusValue(member, k, StatusField::Final); };
    unit.defence = final(2);
    // Attack excludes the equipment share, for example final 120 with 30 from equipment gives 90.
    // The subtraction is done in long long and saturated.
    unit.attack = Saturate(static_cast<long long>(final(1)) - StatusValue(member, 1, StatusField::Equipment));
    unit.accuracy = final(3);
    unit.evasion = final(4);
    // Negative family points count as 0. For example, crit 12 with 49 points gives 12 + 7 = 19.
    unit.crit = TruncSaturate(final(5) + std::sqrt(std::max(0, FamilyPoints(member, kCritFamily))));
    unit.agility = final(7);
    // A final value of 150 gives a power of 1.5.
    unit.power = final(6) / 100.0;
    unit.speed = final(10);
    unit.rangeType = CharaInt(member, CharaField::WeaponStyle);
    unit.weaponKind = CharaInt(member, CharaField::WeaponKind);
    const int r = unit.rosterIndex;
    // A roster index outside the cache leaves every passive at 0.
    for (int p = 0; p < kUnitPassives; ++p)
        unit.passives[static_cast<std::size_t>(p)] =
            r >= 0 && r < RosterCache::kMembers ? Cache().memberPassive[r][p] : 0;
    for (int t = 0; t < kUnitStatuses; ++t) unit.statusTurns[static_cast<std::size_t>(t)] = StatusTurns(member, t);
    // Marked down only on a fresh build, so the knock-out check still sees a fall in battle.
    if (reset && unit.hp < 1) unit.down = 1;
}

// Rank and battle kind are applied after the level figures, so they multiply the level-based hit
// points.
void InterfaceBattle::BuildEnemyBattleUnit(BattleUnit& unit, bool reset, int enemyRow, int level) {
    const ManagerGadgetData& data = *context.data;
    const UnitEnemyIndividRow& row = data.UnitEnemyIndivid[enemyRow];
    if (reset) unit.Reset();
    unit.side = kSideEnemy;
    unit.rosterIndex = -1;
    const BattleRequest& request = Request();
    // A rebuild keeps the level the unit has now (a level drain stays drained).
    long long L = reset ? level : unit.level;
    // In a FOE battle, the level is at least half the first roster member's level. A lead at level
    // 60 lifts a level 20 enemy to 30.
    if (request.foeBattle) {
        const long long m = CharaInt(PlayerBlock().roster[0], CharaField::Level) / 2;
        if (L < m) L = m;
    }
    unit.level = static_cast<int>(L);
    // The row ids and name are set before the validity test, so an empty slot still carries them.
    unit.enemyRow = row.id;
    unit.enemyKind = data.UnitEnemy[row.objectKind].id;
    unit.boss = row.rank == kEnemyBoss;
    unit.name = row.GetText2();
    // A row missing from the table is an empty slot, as one named "-".
    if (!row.valid || unit.name == u"-") {
        unit.present = 0;
        return;
    }

    // The figures at level L; huge levels saturate rather than wrap.
    const double l = static_cast<double>(L);
    // At L = 20: hit points are 21 × 5 = 105, attack is 24 × 5 + 50 = 170, and v is 325 / 10 = 32.
    // With a scale of 1, accuracy becomes 131.
    double maxHp = std::max(1, TruncSaturate((l + 1) * 0.5 * 10));
    unit.attack = TruncSaturate((l + 4) * 0.5 * 10 + 50);
    unit.defence = 0;
    const long long v = TruncSaturate((10 * l + 50) * 1.3) / 10;
    const int accuracyScale = Divisor(data.UnitCharaStatus[kAccuracyScaleRow].scale, 1);
    const int evasionScale = Divisor(data.UnitCharaStatus[kEvasionScaleRow].scale, 1);
    unit.accuracy = Saturate(v / accuracyScale + 99);
    unit.evasion = Saturate(v / evasionScale + row.evasion);

    // The row's scaling; a tiny rate still leaves one hit point.
    maxHp = std::max(1, TruncSaturate(row.hpRate / 100.0 * maxHp));
    unit.attackFactor = row.attackRate / 100.0;
    // A defenceRate of 200 halves the damage taken. A rate of 0 counts as 100 and leaves the
    // factor at 1.0.
    unit.damageTakenFactor = 1.0 / (Divisor(row.defenceRate, 100) / 100.0);
    unit.crit = row.criticalRate;
    unit.agility = row.agility;
    // A spare19 of 3 gives a speed of 80.
    unit.speed = Saturate((static_cast<long long>(row.spare19) + 5) * 10);
    unit.rangeType = row.targetWeight;
    for (int i = 0; i < kUnitResists; ++i)
        unit.resist[static_cast<std::size_t>(i)] = row.resist[static_cast<std::size_t>(i)];

    // The class: bosses, then elites or any FOE, then strong ones.
    if (row.rank == kEnemyBoss) {
        unit.power = 2.0;
        maxHp *= 10;
    }
    if (row.rank == kEnemyElite) {
        maxHp *= 3;
        unit.elite = 1;
        unit.power = 1.8;
    } else if (request.foeBattle) {
        maxHp *= 2;
        unit.power = 1.25;
    }
    if (row.rank == kEnemyStrong) maxHp *= 2;
    unit.maxHp = TruncSaturate(maxHp);

    // In world phase 2, enemies gain 10 accuracy and 20% attack.
    if (PlayerInt(PlayerBlock(), PlayerCounter::WorldPhase) == 2) {
        unit.accuracy = Saturate(static_cast<long long>(unit.accuracy) + 10);
        unit.attack = TruncSaturate(unit.attack * 1.2);
    }
    const int r = row.id;
    // Passives are looked up by row id, and they are all 0 when the id lies outside the cache.
    for (int p = 0; p < kUnitPassives; ++p)
        unit.passives[static_cast<std::size_t>(p)] =
            r >= 0 && r < RosterCache::kEnemyKinds ? Cache().enemyPassive[r][p] : 0;
    // Only a fresh build fills hit points, so a rebuild keeps the damage already taken.
    if (reset) unit.hp = unit.maxHp;
}

void InterfaceBattle::BuildPartyUnits(bool reset) {
    player.Refresh();
    // Roster slot k becomes party unit k.
    for (int k = 0; k < kPartyUnits; ++k) BuildPartyBattleUnit(PlayerBlock().roster[k], partyUnits[k], reset);
}

void InterfaceBattle::BuildEnemyUnits(bool reset) {
    const BattleRequest& request = Request();
    for (int g = 0; g < kEnemyGroups; ++g)
        for (int j = 0; j < kEnemyGroupSlots; ++j) {
            BattleUnit& unit = enemyUnits[g * kEnemyGroupSlots + j];
            // Group g fills its first groupCount[g] slots with one enemy row. For example, counts
            // {3, 0, 0} build units 8..10 and leave 11..31 empty.
            if (j < request.groupCount[g]) {
                BuildEnemyBattleUnit(unit, reset, request.groupEnemy[g], request.groupLevel[g]);
                // Reset keeps group, so the value set here lasts across rebuilds.
                unit.group = g;
                const UnitEnemyIndividRow& row = context.data->UnitEnemyIndivid[request.groupEnemy[g]];
                unit.present = row.valid && row.GetText2() != u"-";
                // Drawn once the opening transition ends: decoded meanwhile.
                if (unit.present && context.graphic) context.graphic->DecodeEnemyGraphAhead(row.image);
            } else {
                // Unused slots are marked down and absent, so they never count as living.
                unit.down = 1;
                unit.present = 0;
            }
        }
}

void InterfaceBattle::Setup() {
    BattleRequest& request = Request();
    request.BattleActive = 1;
    request.transitionStarted = 0;
    request.outcome = kBattleRunning;

    panelsLeaving = 0;
    battleEnded = 0;
    trapLossTotal = 0;
    defeatLossTaken = 0;
    autoRequested = 0;
    selectedGroup = 0;
    // The panels start far from their resting place, and the drawing slides them in.
    unitsOffset = infoOffset = logOffset = -1000;
    listOffset = commandOffset = resultOffset = 1000;
    std::fill(std::begin(slideSoundPlayed), std::end(slideSoundPlayed), std::uint8_t{0});
    introFrame = 0;
    introFade = introFadeTotal = 10;
    openingScreensAsked = 0;
    detailGroup = 0;
    chestReveal = 0;
    chestTextDone = 0;
    actionQueue.clear();

    if (context.sound != nullptr) {
        context.sound->me.Stop(-1);
        context.sound->bgm.Play(0);
    }

    // Both sides are built before the opening voice compares their first units' levels.
    BuildEnemyUnits(true);
    enemyGraph.ResetGroups();
    BuildPartyUnits(true);

    script.Clear();

    Player& block = PlayerBlock();
    PlayerInt(block, PlayerCounter::BattleTurn) = 0;
    std::int32_t& fought = PlayerInt(block, PlayerCounter::BattlesFought);
    // The increment saturates instead of wrapping.
    fought = Saturate(static_cast<long long>(fought) + 1);
    std::int32_t& automatic = context.file->systemSave.options[SystemSave::kOptionBattleAuto];
    // The turn starts ready only when the saved automatic option is 2.
    request.turnReady = automatic == 2;

    if (context.record != nullptr) context.record->menuDepth = 2;
    SetPhase(BattlePhase::TurnRunning);

    if (context.sceneGadget != nullptr) context.sceneGadget->charaGraph.RemoveAll();
    direct.cues.clear();
    direct.effect.ClearAll();
    direct.effect.Stop(kBattleEffectKey);
    if (context.graphic != nullptr) context.graphic->LoadCgSheet(kBattleSheet);

    request.drawReady = 1;

    // The opening voice; the last candidate counts twice.
    std::vector<int> voices{1};
    const BattleUnit& lead = partyUnits[0];
    const BattleUnit& foe = enemyUnits[0];
    // The levels are widened to long long, so the +5 and -3 cannot overflow. For example, lead 30
    // against foe 20 outside a FOE battle gives {1, 16}. Then Draw(2) maps 0 to voice 1, and 1 or
    // 2 to voice 16.
    if (static_cast<long long>(lead.level) > static_cast<long long>(foe.level) + 5) voices.push_back(16);
    if (static_cast<long long>(lead.level) < static_cast<long long>(foe.level) - 3) voices.push_back(17);
    if (request.foeBattle) voices.push_back(46);
    PlayVoice(BattleRandom::Pick(voices, false));

    // The saved option drops from 2 to 1 only after turnReady has already been set from the 2.
    if (request.foeBattle && automatic == 2) automatic = 1;
}

/*
 * Closes a battle. VictoryLines and PushDefeatLines queue lines, sounds, waits and hp entries on
 * the battle's script and raise the won or lost counter. GrantExperience turns the enemy groups
 * into pending experience for members and skill families, and into kill tallies. FinishBattle
 * resets the request and dungeon state that every ending shares. A defeat's material loss goes
 * through TakeDefeatLoss, whose flag on the battle limits it to one pass whether the chest or
 * FinishBattle reaches it first. Every method dereferences the bound battle, so Bind must run
 * before any of them.
 */
#include "field/battle/interface_battle_end.h"

#include <algorithm>
#include <cstdint>

#include "field/battle/battle_random.h"
#include "field/battle/interface_battle.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/base/dialog_exchange.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kFamilyBonus = 8;
constexpr int kPassiveHeal = 87;
constexpr int kPassiveExperience = 37;
constexpr int kKillCap = 9999;
constexpr int kBattleFlag = 171;
}  // namespace

// The inner player helper takes this interface's context before its own reset.
void InterfaceBattleEnd::Reset() {
    player.SetContext(context);
    player.Reset();
}

void InterfaceBattleEnd::VictoryLines() {
    InterfaceBattleScript& script = battle->script;
    Player& block = context.file->player;
    if (context.sound != nullptr) context.sound->bgm.Play(0);
    script.PushSe(98);
    script.PushLine(player.GetSystemMessage(49));
    script.PushWait(30);
    if (context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(18);
    std::int32_t& won = PlayerInt(block, PlayerCounter::BattlesWon);
    won = Saturate(won + 1LL);
    battle->TickSkillCooldowns();

    // w sums the heal passive's level over the living party members and is capped at 10. It is a
    // percent of each member's max hp: w 3 on a max hp of 250 gives 3*250/100 = 7 hp, with the
    // fraction dropped.
    int w = 0;
    for (int k = 0; k < kPartySize; ++k) {
        const BattleUnit& u = *battle->Unit(k);
        if (u.hp >= 1) w += battle->calc.PassiveLevel(u, kPassiveHeal);
    }
    // With no heal passive among the living, the victory ends with its lines and no heal sound.
    if (w < 1) return;
    w = std::min(w, 10);
    script.PushSe(42);
    for (int k = 0; k < kPartySize; ++k) {
        BattleUnit& u = *battle->Unit(k);
        if (!u.present || u.hp < 1) continue;
        const int a = w * u.maxHp / 100;
        const std::u16string text = FormatText(player.GetSystemMessage(50), {u.name, a});
        // The hp change is queued as a script entry beside its line, so it takes effect when the
        // script reaches it.
        script.PushEntry(BattleScriptEntry::SetHp, TruncSaturate(a + u.hp), &u, 0);
        script.PushFormattedLine(text, false);
        script.PushWait(5);
    }
}

void InterfaceBattleEnd::GrantExperience(int gap) {
    const ManagerGadgetData& data = *context.data;
    Player& block = context.file->player;
    BattleRequest& request = context.sceneParam->battle;

    // bonus is 100 plus each living party member's points in family 8, each capped at 200. b keeps
    // the whole hundreds of it, up to 300, so 100 + 150 = 250 gives b = 2, and b is always 1, 2 or
    // 3.
    int bonus = 100;
    for (int k = 0; k < kPartySize; ++k) {
        const PlayerChara& m = block.roster[k];
        if (MemberInUse(m) && MemberHp(m) >= 1) bonus += std::min(200, FamilyPoints(m, kFamilyBonus));
    }
    const int b = std::min(bonus, 300) / 100;

    for (int g = 0; g < 3; ++g) {
        // Unit 8 + 8g is group g's first slot, and its level and enemy row stand for the whole
        // group.
        const BattleUnit& first = *battle->Unit(8 + 8 * g);
        if (!first.present || request.groupEnemy[g] == 0) continue;
        const int level = first.level;
        const UnitEnemyIndividRow& row = data.UnitEnemyIndivid[first.enemyRow];
        // A share of 0 from the encounter counts as 1.
        const double share = request.groupShare[g] > 0 ? request.groupShare[g] : 1.0;
        for (int k = 0; k < kRosterSize; ++k) {
            PlayerChara& m = block.roster[k];
            if (!MemberInUse(m) || MemberHp(m) < 1) continue;
            std::int32_t& pending = CharaInt(m, CharaField::PendingExperience);
            // A negative pending value counts as none before the new amount is added.
            if (pending < 1) pending = 0;
            // Reserve members (roster slots past the party) get 1.2 times. The gap picks 1.1, 2.0
            // or 0.9 for 0, 1 and anything else. A reserve member with b 2, count 4, share 2 and
            // gap 1 gets 1.2*2*4/2*2.0 = 9.6.
            double x = (k >= kPartySize ? 1.2 : 1.0) * b * request.groupCount[g] / share;
            x *= gap == 0 ? 1.1 : gap == 1 ? 2.0 : 0.9;
            int p = 0;
            // Party members read the passive from their battle unit. Reserve members have no unit,
            // so the roster cache supplies the level, and a nonzero level marks the passive row as
            // seen.
            if (k < kPartySize) {
                p = battle->calc.PassiveLevel(*battle->Unit(k), kPassiveExperience);
            } else {
                p = context.file->rosterCache.memberPassive[k][kPassiveExperience];
                if (p != 0)
                    if (UnitSkillPassiveRow* passive = context.data->UnitSkillPassive.Edit(kPassiveExperience))
                        passive->seen = 1;
            }
            // Continuing from 9.6 with passive 20 and hp rate 150: 9.6*120/100 = 11.52, then
            // 1.5*11.52/3 = 5.76 is the value handed to CalcExp.
            const double h = row.hpRate / 100.0 * (x * (p + 100) / 100) / 3;
            const int e = InterfaceBattleCalc::CalcExp(CharaInt(m, CharaField::Level), level, h);
            // The new pending value is e plus the lesser of the old value and e, so it is at most
            // 2e: old 50 with e 30 gives 60.
            pending = Saturate(static_cast<long long>(std::min(pending, e)) + e);
            // The main and sub class each feed their own family, so a member whose two classes
            // share a family gets this step twice. The family's pending slot is the second of its
            // four ints; its old value is held to (points + 1) * 100 before fe is added.
            for (int c : {CharaInt(m, CharaField::MainClass), CharaInt(m, CharaField::SubClass)}) {
                const int family = data.UnitClass[c].ginou;
                if (family < 0 || family >= kFamilyCount) continue;   // a family outside the record is skipped
                const int points = FamilyPoints(m, family);
                const int fe = InterfaceBattleCalc::CalcExp(points, level, h);
                std::int32_t& familyPending = m.families[4 * family + 1];
                familyPending = Saturate(std::min<long long>(familyPending, (points + 1LL) * 100) + fe);
            }
        }
    }

    DungeonFloor& floor = context.sceneParam->floor;
    // Every present slot of a group counts as a kill of the first unit's enemy row and adds one to
    // the floor's battle tally. Rows outside 0..199 reach only the tally, and the row's kill count
    // is held at 9999 after each group.
    for (int g = 0; g < 3; ++g) {
        const BattleUnit& first = *battle->Unit(8 + 8 * g);
        if (!first.present) continue;
        const int r = first.enemyRow;
        for (int j = 0; j < 8; ++j) {
            if (!battle->Unit(8 + 8 * g + j)->present) continue;
            if (r >= 0 && r < 200) block.kills[r] = Saturate(block.kills[r] + 1LL);
            ++floor.battleTally;
        }
        if (r >= 0 && r < 200) block.kills[r] = std::min(block.kills[r], kKillCap);
    }

    // A draw below 30 from Draw(100) clears the town's recruit-tried flag.
    if (BattleRandom::Draw(100) < 30) block.gameFlags[TownFlag::RecruitTried] = 0;
    player.AdvanceFunds();
}

void InterfaceBattleEnd::PushDefeatLines() {
    InterfaceBattleScript& script = battle->script;
    Player& block = context.file->player;
    const BattleRequest& request = context.sceneParam->battle;
    script.PushLine(player.GetSystemMessage(48));
    script.PushWait(30);
    std::int32_t& lost = PlayerInt(block, PlayerCounter::BattlesLost);
    lost = Saturate(lost + 1LL);
    script.PushSe(99);
    // The episode's event loses its seen mark only when the event index lies inside the record.
    if (request.episode != 0) {
        const int event = context.data->ScenarioEpisodeInfo[request.episode].event;
        if (event >= 0 && event < kEventCount) block.eventSeen[event] = 0;
    }
    // FinishBattle starts every event still in this list when the outcome is 1; emptying it here
    // leaves none to start.
    if (context.sceneGadget != nullptr) context.sceneGadget->eventTown.episodeBattles.clear();
}

void InterfaceBattleEnd::LoseMaterials() {
    // The draw is over the list of every carried unit in material order, but
    // the list is never built: its index k falls in one material's run of
    // counts, so a walk over the counts finds the unit the list would give.
    MaterialRecord (&materials)[500] = context.file->player.materials;
    // total counts only non-negative trip counts, and n is 30 % of it truncated, so 9 units lose 2
    // and 3 units lose none.
    long long total = 0;
    for (const MaterialRecord& r : materials) total += std::max(0, r.tripCount);
    long long n = static_cast<long long>(static_cast<double>(total) * 0.3);
    // Each round removes one unit and shrinks total with it, so the next draw covers only what is
    // left. With counts {2, 0, 3} and k 3: 3 is not below 2, so k becomes 1; 1 is not below 0; 1
    // is below 3, so the third material loses one.
    for (; n > 0 && total > 0; --n, --total) {
        // size is capped to fit an int, and the clamp keeps k inside 0..size-1 whatever Draw
        // returns.
        const int size = static_cast<int>(std::min<long long>(total, INT32_MAX));
        long long k = std::clamp(BattleRandom::Draw(size), 0, size - 1);
        for (MaterialRecord& r : materials) {
            const int count = std::max(0, r.tripCount);
            if (k < count) {
                --r.tripCount;
                break;
            }
            k -= count;
        }
    }
}

void InterfaceBattleEnd::TakeDefeatLoss() {
    if (battle->defeatLossTaken) return;
    battle->defeatLossTaken = 1;
    LoseMaterials();
}

void InterfaceBattleEnd::FinishBattle() {
    SceneParam& param = *context.sceneParam;
    BattleRequest& request = param.battle;
    Player& block = context.file->player;
    DungeonFloor& floor = param.floor;

    // Clearing transitionStarted lets the next battle's BeginTransition capture the view and start
    // its opening again. The system save runs after these flags are cleared.
    request.BattleActive = 0;
    request.transitionStarted = 0;
    if (context.record != nullptr) context.record->menuDepth = 0;
    block.gameFlags[kBattleFlag] = 0;
    request.preEventStarted = 0;
    context.file->systemSave.SaveSystem();
    if (context.sceneGadget != nullptr) context.sceneGadget->charaGraph.RemoveAll();

    MapCell* cell = floor.PlayerCell();
    // o keeps the symbol's actor id before removeSymbol clears the cell, so the outcome-1 branch
    // can still remove it from the episode foes. removeSymbol may run more than once; each call
    // writes the same cleared values.
    const int o = cell != nullptr ? cell->actorId : -1;
    auto removeSymbol = [&] {
        if (cell != nullptr) cell->actorId = -1;
        if (MapObject* symbol = floor.Actor(o)) symbol->active = 0;
    };
    if (request.escaped) {
        removeSymbol();
        ++floor.enemySpawnRequest;
    }
    // The key-encounter branch runs after the escape branch and sets the spawn request to 0, which
    // undoes an escape's increment.
    if (param.DungeonRequest[InterfaceDungeon::kKeyEncounter]) {
        param.DungeonRequest[InterfaceDungeon::kKeyEncounter] = 0;
        removeSymbol();
        floor.enemySpawnRequest = 0;
    }
    // Outcome 2 sends the player out of the dungeon and takes the material loss, which the flag
    // holds to once if the chest already took it.
    if (request.outcome == 2) {
        param.DungeonRequest[InterfaceDungeon::kLeave] = 1;
        TakeDefeatLoss();
    }
    if (request.outcome == 1) {
        removeSymbol();
        if (context.sceneGadget != nullptr) {
            std::list<int>& events = context.sceneGadget->eventTown.episodeBattles;
            // Each queued episode event starts only when the event manager exists, but the list is
            // emptied either way.
            for (int id : events)
                if (context.event != nullptr) context.event->StartEvent(id, true, true, false);
            events.clear();
        }
        floor.episodeFoes.remove(o);
    }
    battle->CapSkillCooldowns();
    PlayerInt(block, PlayerCounter::EncounterGrace) = 60;
}

/*
 * Runs the battle's input and phase machine, and is wired to an InterfaceBattle by Bind, which
 * every other method needs first because they all dereference battle. Command is the per-tick
 * entry: a pending setup request is handled first, then the input code is dispatched; no input
 * advances the phases through UpdatePhase, a click goes through OnDecide, and the wheel steps the
 * saved speed and automatic options. The phase number itself lives in the battle, and Phase and
 * SetPhase only forward to it. The scene's BattleRequest is the state shared with the panels and
 * the runner: turnReady gates the turn, escaped ends it, and outcome picks victory or defeat.
 */
#include "field/battle/interface_battle_phase.h"

#include <algorithm>
#include <vector>

#include "field/battle/battle_random.h"
#include "field/battle/interface_battle.h"
#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kSceneLvUp = 19;
constexpr int kSceneGameOver = 57;
constexpr int kSceneBattleTitle = 79;
constexpr int kPassiveEscape = 21;
}  // namespace

void InterfaceBattlePhase::Reset() {
    // SetContext runs before Reset so each part resets against the current context.
    for (InterfaceBase* part : std::initializer_list<InterfaceBase*>{&chest, &end, &player}) {
        part->SetContext(context);
        part->Reset();
    }
}

// Links both ways: DrawCommands reads battle->phaseMachine for the escape chance, and the chest is
// handed the end part it reports to.
void InterfaceBattlePhase::Bind(InterfaceBattle* owner) {
    battle = owner;
    battle->phaseMachine = this;
    chest.Bind(owner, &end);
    owner->chest = &chest;
    end.Bind(owner);
    battle->script.direct = &battle->direct;
}

int InterfaceBattlePhase::Phase() const { return battle->Phase(); }
void InterfaceBattlePhase::SetPhase(int phase) { battle->SetPhase(phase); }

bool InterfaceBattlePhase::RunScript() { return battle->script.Run(this); }

void InterfaceBattlePhase::ShowHp(BattleUnit& unit, int hp) {
    // Clamps into 0..maxHp, a negative maximum counting as 0: hp 250 of 200 becomes 200, hp -5
    // becomes 0. A party member's saved current hit points follow the unit.
    unit.hp = std::clamp(static_cast<double>(hp), 0.0, static_cast<double>(std::max(unit.maxHp, 0)));
    if (PlayerChara* member = battle->MemberOf(unit))
        StatusValue(*member, kStatusHp, StatusField::Current) = static_cast<std::int32_t>(unit.hp);
}

void InterfaceBattlePhase::ShowLevel(BattleUnit& unit, int level) {
    unit.level = level;
    // The member's saved level is kept at 1 or above while the unit keeps the raw value; both
    // sides' units are then rebuilt.
    if (PlayerChara* member = battle->MemberOf(unit)) CharaInt(*member, CharaField::Level) = std::max(level, 1);
    battle->BuildPartyUnits(false);
    battle->BuildEnemyUnits(false);
}

void InterfaceBattlePhase::ShowBlink(BattleUnit& unit, int frames) {
    // Blink remaining, blink total and hit pause all start at the same frame count.
    unit.blinkRemaining = unit.blinkTotal = unit.hitPause = frames;
}

bool InterfaceBattlePhase::Command(int code) {
    BattleRequest& request = context.sceneParam->battle;
    // A pending setup request runs before the input, and clearing episodeEventsOffered lets the
    // new battle offer its episode events again.
    if (request.setupRequest) {
        request.setupRequest = 0;
        episodeEventsOffered = 0;
        battle->Setup();
    }
    switch (code) {
        case InputCode::None: UpdatePhase(); break;
        case InputCode::Decide: OnDecide(); break;
        case InputCode::Cancel:
            // Cancel acts only on the results screen at menu depth 1 with the result cursor on
            // entry 2: the chest text restarts and the menu returns to depth 0.
            if (Phase() == BattlePhase::Results && context.record->menuDepth == 1 &&
                context.record->cursor[kResultList][0] == 2) {
                battle->RestartChestText();
                context.record->menuDepth = 0;
            }
            break;
        case InputCode::WheelUp:
        case InputCode::WheelDown: {
            // Wheel up adds 1 and down subtracts 1; both buttons are checked independently.
            const int step = code == InputCode::WheelUp ? 1 : -1;
            if (battle->buttons4[0].focused) WheelSetting(SystemSave::kOptionBattleSpeed, step);
            if (battle->buttons3[0].focused) WheelSetting(SystemSave::kOptionBattleAuto, step);
            break;
        }
        default: break;
    }
    // The formation dialog reads this: a swap now would land the queued hit
    // points and levels in the swapped-in member.
    request.partyBusy = PartyBusy() ? 1 : 0;
    return true;
}

// At a bound the value is clamped and false returned with no sound and no save: 2 plus 1 gives 3,
// clamped back to 2. Only a real change plays the sound and saves.
bool InterfaceBattlePhase::WheelSetting(int option, int step) {
    std::int32_t& value = context.file->systemSave.options[option];
    value += step;
    if (value < 0) {
        value = 0;
        return false;
    }
    if (value > 2) {
        value = 2;
        return false;
    }
    if (context.sound != nullptr) context.sound->se.Play(16, 1.0);
    context.file->SaveSystem();
    return true;
}

void InterfaceBattlePhase::UpdatePhase() {
    SceneParam& param = *context.sceneParam;
    BattleRequest& request = param.battle;
    // The music is requested on every tick; PlayBattleBgm picks the track.
    PlayBattleBgm();
    // On the first tick the battle title scene is opened only when titleKind is nonzero; the flag
    // stops it reopening.
    if (!request.firstFrameDone) {
        if (request.titleKind != 0) param.records[kSceneBattleTitle].openRequest = 1;
        request.firstFrameDone = 1;
    }
    // A started event takes the whole tick, so no phase advances while one begins.
    if (OfferBattleEvents()) return;
    if (param.handover.PartyChanged) {
        param.handover.PartyChanged = 0;
        // A party change made elsewhere rebuilds the party units here, before any action reads
        // them.
        battle->BuildPartyUnits(true);
    }
    // idle runs the presentation once and is true when that run returns false; each phase below
    // waits on it before moving on.
    auto idle = [this] { return !RunScript(); };
    switch (Phase()) {
        case 19:
        case 20:
        case 22:
        case 44: break;
        case BattlePhase::TurnRunning:
            // The turn waits for turnReady, which the command buttons or the automatic mode set.
            if (!request.turnReady) break;
            battle->BuildPartyUnits(false);
            if (!idle()) break;
            // A true result means a step is still presenting; a phase change, such as an escape,
            // also stops this tick.
            if (battle->RunNextAction()) break;
            if (Phase() != BattlePhase::TurnRunning) break;
            // Once actions drain, a decided battle goes to Over; otherwise the next turn starts
            // only after the presentation queue empties.
            if (battle->CheckBattleEnd() != kBattleRunning)
                SetPhase(BattlePhase::Over);
            else if (battle->script.queue.empty())
                StartTurn();
            break;
        case BattlePhase::TurnStarting: SetPhase(BattlePhase::TurnRunning); break;
        case BattlePhase::Over:
            // The outcome is recorded first, and the branch then reads it.
            EndCheckAndFinish();
            SetPhase(request.outcome == kBattleVictory ? BattlePhase::VictoryTally : BattlePhase::Defeat);
            break;
        case BattlePhase::VictoryTally:
            // Victory waits for both the presentation and the event manager to idle; experience is
            // scaled by LevelGap before the level-up scene opens.
            if (!idle() || (context.event != nullptr && !context.event->IsIdle())) break;
            end.GrantExperience(LevelGap());
            param.records[kSceneLvUp].openRequest = 1;
            SetPhase(BattlePhase::Results);
            context.record->menuDepth = 0;
            battle->RestartChestText();
            chest.PrepareRewards();
            break;
        case BattlePhase::Results:
            // Flagging the panels as leaving also lets OfferBattleEvents offer event 2363.
            if (idle()) battle->panelsLeaving = 1;
            break;
        case BattlePhase::Closing:
        case BattlePhase::Escaped:
            if (idle()) end.FinishBattle();
            break;
        case BattlePhase::Defeat:
            // Defeat passes through DefeatCover, which opens the game-over scene and moves on to
            // Closing.
            if (idle()) SetPhase(BattlePhase::DefeatCover);
            break;
        case BattlePhase::DefeatCover:
            if (idle()) {
                param.records[kSceneGameOver].openRequest = 1;
                SetPhase(BattlePhase::Closing);
            }
            break;
        // Every other phase, the starting one included, moves to TurnStarting.
        default: SetPhase(BattlePhase::TurnStarting); break;
    }
}

void InterfaceBattlePhase::OnDecide() {
    BattleRequest& request = context.sceneParam->battle;
    for (int g = 0; g < 3; ++g) {
        // Only the first focused group button becomes the target group.
        if (!battle->buttons1[g].focused) continue;
        battle->selectedGroup = g;
        if (context.sound != nullptr) context.sound->se.Play(16, 1.0);
        break;
    }
    // turnReady is set whether the escape works or not: a failure has already auto-chosen the
    // party's actions, and a success sets escaped so the runner ends the battle.
    if (battle->buttons2[1].focused || battle->buttons2[2].focused) {
        TryEscape();
        request.turnReady = 1;
    }
    // autoRequested lets automatic mode 1 keep choosing on later turns.
    if (battle->buttons2[0].focused) {
        battle->AutoChoose();
        if (context.sound != nullptr) context.sound->se.Play(16, 1.0);
        request.turnReady = 1;
        battle->autoRequested = 1;
    }
    for (int i = 0; i < 4; ++i) {
        // Chest and trap buttons return at once so Confirm does not also run on the same click.
        if (!battle->buttons5[i].focused) continue;
        chest.PressChestButton(i);
        return;
    }
    for (int j = 0; j < 9; ++j) {
        if (!battle->buttons6[j].focused) continue;
        chest.PressTrapButton(j);
        return;
    }
    if (Phase() == BattlePhase::Results) chest.Confirm();
}

void InterfaceBattlePhase::StartTurn() {
    BattleRequest& request = context.sceneParam->battle;
    Player& block = context.file->player;
    std::int32_t& automatic = context.file->systemSave.options[SystemSave::kOptionBattleAuto];
    SetPhase(BattlePhase::TurnStarting);
    // Clearing turnReady holds TurnRunning until a new command or the automatic mode commits the
    // turn.
    request.turnReady = 0;

    // The reserves step in first, so the skills chosen below belong to the
    // units that will act.
    bool swapped = false;
    for (int k = 0; k < kPartySize; ++k) {
        const BattleUnit& u = *battle->Unit(k);
        // A front slot is refilled only when its unit is present and at 0 hit points or below; the
        // first living reserve in use is taken if its link is k, the slot's link is i, or both
        // share a link other than -1.
        if (!MemberInUse(block.roster[k]) || !u.present || u.hp > 0) continue;
        const int linkK = LinkOf(block.roster[k]);
        for (int i = kPartySize; i < kRosterSize; ++i) {
            const PlayerChara& r = block.roster[i];
            if (MemberHp(r) < 1 || !MemberInUse(r)) continue;
            const int linkI = LinkOf(r);
            if (linkI == k || linkK == i || (linkI == linkK && linkI != -1)) {
                player.SwapChara(k, i);
                swapped = true;
                // The break lets a slot take at most one reserve.
                break;
            }
        }
    }
    if (swapped) {
        if (context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(4);
        battle->BuildPartyUnits(true);
    }

    // Mode 2 chooses every turn; mode 1 only after the command button set autoRequested; mode 0
    // clears that flag, so mode 1 then needs a fresh press.
    if (automatic == 2) {
        battle->AutoChoose();
        request.turnReady = 1;
    }
    if (battle->autoRequested && automatic == 1) {
        battle->AutoChoose();
        request.turnReady = 1;
    }
    if (automatic == 0) battle->autoRequested = 0;

    std::vector<int> voices;
    for (int k = 0; k < kPartySize; ++k) {
        const BattleUnit& u = *battle->Unit(k);
        if (!u.present) continue;
        // Each present party unit adds a candidate: at or below 40 % of its maximum it adds 63,
        // else at or below 70 % it adds 62; hp 50 of 100 gives 62, hp 40 gives 63.
        if (u.hp <= 0.4 * u.maxHp)
            voices.push_back(63);
        else if (u.hp <= 0.7 * u.maxHp)
            voices.push_back(62);
    }
    std::int32_t& turn = PlayerInt(block, PlayerCounter::BattleTurn);
    // Once per battle, on turn counter 2, the unit at index 16 alone is used when present with
    // libraryGroup 0; otherwise the present units at 8, 16 and 24 are. Each adds the first valid
    // common voice below 200 whose enemy matches its row.
    if (turn == 2 && !request.turnVoiceDone) {
        request.turnVoiceDone = 1;
        const ManagerGadgetData& data = *context.data;
        std::vector<int> rows;
        const BattleUnit& second = *battle->Unit(16);
        if (second.present && data.UnitEnemyIndivid[second.enemyRow].libraryGroup == 0) {
            rows.push_back(second.enemyRow);
        } else {
            for (int i : {8, 16, 24})
                if (battle->Unit(i)->present) rows.push_back(battle->Unit(i)->enemyRow);
        }
        for (int r : rows) {
            for (int v = 0; v < 200; ++v) {
                if (data.VoiceCommon[v].valid && data.VoiceCommon[v].enemy == r) {
                    voices.push_back(v);
                    break;
                }
            }
        }
    }
    if (!voices.empty() && context.sceneGadget != nullptr)
        context.sceneGadget->voiceCommon.Play(BattleRandom::Pick(voices, false));

    battle->TickSkillCooldowns();
    battle->TickStatuses();
    // The turn counter goes up by one with saturation, after cooldowns and statuses have ticked.
    turn = Saturate(turn + 1LL);
}

void InterfaceBattlePhase::TryEscape() {
    BattleRequest& request = context.sceneParam->battle;
    InterfaceBattleScript& script = battle->script;
    // b marks the second escape button, which picks messages 51, 53 and voices 58, 61 instead of
    // 52, 54, 56, 57.
    const bool b = battle->buttons2[2].focused != 0;
    const int c = CalcEscapeChance();
    script.log.clear();
    script.PushSe(93);
    script.PushLine(player.GetSystemMessage(b ? 51 : 52));
    script.PushWait(5);
    const int r = BattleRandom::Draw(100);
    int situation = 0;
    // A chance above 99 escapes whatever the draw.
    if (r < c || c > 99) {
        script.PushWait(5);
        request.escaped = 1;
        situation = b ? 58 : 56;
    } else {
        script.PushLine(player.GetSystemMessage(b ? 53 : 54));
        script.PushWait(5);
        // A failed escape still costs the turn: actions are auto-chosen and the turn is committed.
        battle->AutoChoose();
        if (context.sound != nullptr) context.sound->se.Play(16, 1.0);
        request.turnReady = 1;
        situation = b ? 61 : 57;
    }
    if (context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(situation);
}

int InterfaceBattlePhase::CalcEscapeChance() {
    const BattleRequest& request = context.sceneParam->battle;
    int s = 0;
    for (int k = 0; k < kPartySize; ++k) {
        const BattleUnit& u = *battle->Unit(k);
        if (!u.Living()) continue;
        s += battle->calc.PassiveLevel(u, kPassiveEscape);
    }
    // Escape passive levels of the living front units are summed and capped at 40, then 70 added:
    // a sum of 10 gives 80, halved to 40 when the enemy is far stronger, and 72 in a FOE battle.
    // An episode battle returns 0 before the cap of 100 applies.
    s = std::min(s, 40);
    int c = s + 70;
    const int gap = LevelGap();
    if (gap == 1) c = TruncSaturate(c * 0.5);
    if (gap == 2) c += 50;
    if (request.foeBattle) c = TruncSaturate(c * 1.8);
    if (request.episodeBattle) return 0;
    return std::min(c, 100);
}

int InterfaceBattlePhase::LevelGap() const {
    const Player& block = context.file->player;
    long long sum = 0;
    int n = 0;
    for (int k = 0; k < kPartySize; ++k) {
        const PlayerChara& m = block.roster[k];
        // Only front members with at least 1 hit point count, and both averages use integer
        // division; a side with no counted units averages 0.
        if (MemberHp(m) < 1) continue;
        sum += CharaInt(m, CharaField::Level);
        ++n;
    }
    const long long party = n > 0 ? sum / n : 0;
    sum = 0;
    n = 0;
    // Only the groups that stand in this battle count.
    for (int i : {8, 16, 24}) {
        const BattleUnit& u = *battle->Unit(i);
        if (!u.present || u.level <= 0) continue;
        sum += u.level;
        ++n;
    }
    const long long enemy = n > 0 ? sum / n : 0;
    // Party 10 against enemy 16 gives 1, since 15 < 16; exactly five levels apart gives 0.
    if (party + 5 < enemy) return 1;
    if (enemy < party - 5) return 2;
    return 0;
}

void InterfaceBattlePhase::EndCheckAndFinish() {
    BattleRequest& request = context.sceneParam->battle;
    // battleEnded is set first; PlayBattleBgm reads it to switch to the victory track.
    battle->battleEnded = 1;
    // Actions a turn left queued never run now; kept, they would hold the
    // formation locked through the result screen.
    battle->actionQueue.clear();
    request.outcome = battle->CheckBattleEnd();
    if (request.outcome == kBattleVictory) end.VictoryLines();
    if (request.outcome == kBattleDefeat) end.PushDefeatLines();
}

void InterfaceBattlePhase::PlayBattleBgm() {
    const BattleRequest& request = context.sceneParam->battle;
    // An episode battle plays its own track; otherwise the FOE or normal battle music.
    int id = request.episodeBattle ? request.episodeBgm : request.foeBattle ? kFoeBattleMusic : kBattleMusic;
    if (battle->battleEnded && request.outcome == kBattleVictory) id = kVictoryMusic;
    if (context.sound != nullptr) context.sound->bgm.Play(id, 1, true, 0);
}

bool InterfaceBattlePhase::OfferBattleEvents() {
    ManagerEvent* events = context.event;
    if (events == nullptr) return false;
    const BattleRequest& request = context.sceneParam->battle;
    // Event 2344 is tried on every tick first, 2363 only once the panels leave, 2380 only in FOE
    // battles.
    if (events->StartEvent(2344, true, true, false)) return true;
    if (battle->panelsLeaving && events->StartEvent(2363, true, true, false)) return true;
    if (request.foeBattle && events->StartEvent(2380, true, true, false)) return true;
    const int e = request.episode;
    if (e == 0 || episodeEventsOffered) return false;
    // The episode's events are forced, so they are offered once per battle.
    episodeEventsOffered = 1;
    const ManagerGadgetData& data = *context.data;
    const int battleEvent = data.ScenarioEpisodeInfoBattle[e].startEvent;
    // When the episode's in-battle event starts, the battle's start event is started too, and the
    // tick is taken whatever that second start returns.
    if (data.ScenarioEpisodeInfo[e].eventInBattle && events->StartEvent(data.ScenarioEpisodeInfo[e].event, true, true, true)) {
        events->StartEvent(battleEvent, true, true, true);
        return true;
    }
    return events->StartEvent(battleEvent, true, true, true);
}

bool InterfaceBattlePhase::PartyBusy() const {
    // Units with side 1 in either queue make the party busy; entries without a unit are ignored.
    for (const BattleScriptEntry& e : battle->script.queue)
        if (e.unit != nullptr && e.unit->side == 1) return true;
    for (const ActionEntry& a : battle->actionQueue)
        if (a.actor != nullptr && a.actor->side == 1) return true;
    return false;
}

// The battle mode of the main scene: the units of both sides, the queued
// actions of a turn, and the rules that build, choose and run them.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "field/battle/battle_unit.h"
#include "field/battle/interface_battle_calc.h"
#include "field/battle/interface_battle_enemy_graph.h"
#include "field/battle/interface_battle_script.h"
#include "field/effects/interface_direct.h"
#include "field/party/interface_player.h"
#include "field/party/interface_unit_base.h"
#include "framework/ui_button.h"

class InterfaceBattleChest;
struct BattleRequest;
struct PlayerChara;
class InterfaceBattlePhase;

// The battle's phases (the main scene record's list id).
namespace BattlePhase {
inline constexpr int TurnRunning = 23;
inline constexpr int TurnStarting = 24;
inline constexpr int Over = 26;
inline constexpr int VictoryTally = 27;
inline constexpr int Results = 28;
inline constexpr int Closing = 29;
inline constexpr int Escaped = 30;
inline constexpr int Defeat = 69;
inline constexpr int DefeatCover = 70;
}  // namespace BattlePhase

// The record's cursor list of the result panel: the chest's choices.
inline constexpr int kResultList = BattlePhase::Results;

// BattleRequest::outcome.
enum BattleOutcome { kBattleRunning = 0, kBattleVictory = 1, kBattleDefeat = 2 };

class InterfaceBattle : public InterfaceUnitBase {
public:
    // Binds and resets the embedded rule objects; no battle runs afterwards.
    void Reset() override;

    // ---- Drawing ----
    // The whole battle picture, once a frame while the battle is active.
    void Draw();
    void BeginTransition();
    void DrawTransition();
    void DrawEnemyGroups();
    // The panels, drawn at the draw offset the caller set.
    void DrawEnemyList();
    void DrawEnemyDetail();
    void DrawCommands();
    // The result panel with the chest, risen to the draw offset's y: the
    // chest, its buttons and what they led to.
    void DrawChest();
    // The presentation's timed cues and the effects they start.
    void DrawEffects();
    // A new step of the chest screen types its message from the start.
    void RestartChestText() {
        chestReveal = 0;
        chestTextDone = 0;
    }

    // Rows of an enemy's 20-row hit point pip drawn black: 0 full, 20 empty.
    static int PipBlackRows(double hp, int maxHp);
    // A resistance slot's state: 1 weak, 2 resists, anything else normal (0).
    static int ResistState(int value);
    // Pictures and help rows of the saved settings; 0 for a value outside their lists.
    static int AutoStatePicture(int setting);
    static int AutoHelpRow(int setting);
    static int SpeedPicture(int speed);

    // ---- Units and setup ----
    // Starts the battle the request describes.
    void Setup();
    void BuildPartyBattleUnit(PlayerChara& member, BattleUnit& unit, bool reset);
    void BuildEnemyBattleUnit(BattleUnit& unit, bool reset, int enemyRow, int level);
    void BuildPartyUnits(bool reset);
    void BuildEnemyUnits(bool reset);
    // Unit index 0..31 (party 0..7, enemies 8..31); null outside.
    BattleUnit* Unit(int index);
    int UnitIndex(const BattleUnit& unit) const;
    // The party member behind a party unit; null for an enemy.
    PlayerChara* MemberOf(const BattleUnit& unit) const;

    // ---- One action on one target ----
    void ExecuteAction(BattleUnit& actor, BattleUnit& target);

    // ---- Command choice, turn order and cooldowns ----
    void AutoChoose();
    int ChoosePartySkill(int k);
    int ChooseEnemySkill(BattleUnit& unit);
    void QueueAction(BattleUnit& unit);
    void TickSkillCooldowns();
    void CapSkillCooldowns();

    // ---- The action runner and status effects ----
    // True while the presentation has work; the phase machine then waits.
    bool RunNextAction();
    std::vector<int> BuildTargets(BattleUnit& actor);
    void AnnounceAction(BattleUnit& actor);
    bool CheckDown(BattleUnit& unit, BattleUnit& actor);
    void PickTargetGroup();
    void UseSupportSkill(BattleUnit& actor);
    void ApplySupport(BattleUnit& actor, BattleUnit& target);
    void TickStatuses();
    void TickUnitStatus(BattleUnit& unit);

    // ---- Shared with the presentation and the phase machine ----
    // 0 running, 1 every enemy down, 2 every party unit down (or nobody left).
    int CheckBattleEnd() const;
    void PushSkillLine(BattleUnit* user, int skillId);
    void ApplyStatusChange(BattleUnit* unit, int statusId, int chance, bool push, bool force);

    // A data text as a log line of the unit (or of no one when null).
    void PushUnitLine(const std::u16string& text, const BattleUnit* unit);
    // A data text of the unit taking its name and one value, in that order.
    void PushUnitLine(const std::u16string& text, const BattleUnit& unit, int value);
    void PlayVoice(int situation);

    int Phase() const;
    void SetPhase(int phase);
    BattleRequest& Request() const;
    // True when the next Draw begins the battle's opening, which captures the field.
    bool OpeningCapturesField() const;
    // The opening's full-screen pictures (the field's capture, its blurred
    // copy, the tinted background), asked for once an encounter is armed and
    // made on the frame after, not on the opening's own heavy frames.
    void AskOpeningScreensAhead();
    static constexpr int kCaptureGraph = 3;      // ImageMakeGraph row: the dungeon view at the encounter
    static constexpr int kBackgroundScreen = 1;  // ImageMakeScreen row: the blurred copy built from it
    // True when the next Draw starts by copying the tinted background over
    // the whole screen, so nothing drawn under it this frame is seen.
    bool CoversField() const;

    // 1. the context (InterfaceBase)
    InterfacePlayer player;                 // 2.
    InterfaceDirect direct;                 // 3.
    InterfaceBattleCalc calc;               // 4.
    InterfaceBattleScript script;           // 5.
    InterfaceBattleEnemyGraph enemyGraph;   // 6.

    // 7. Battle state.
    int selectedGroup = 0;
    std::uint8_t autoRequested = 0;
    std::uint8_t panelsLeaving = 0;
    std::uint8_t battleEnded = 0;
    int trapLossTotal = 0;
    std::uint8_t defeatLossTaken = 0;   // the defeat's share of the materials is gone
    double chestReveal = 0;            // characters of the chest message shown
    std::uint8_t chestTextDone = 0;
    InterfaceBattleChest* chest = nullptr;   // the chest rules, bound by the phase machine
    // The presentation's pause and log state live in the script object.

    // 9. The units: the enemies (indices 8..31), then the party (0..7).
    BattleUnit enemyUnits[kEnemyUnits];
    BattleUnit partyUnits[kPartyUnits];

    // 10. Panel slides of the drawing.
    int unitsOffset = -1000, infoOffset = -1000, logOffset = -1000;
    int listOffset = 1000, commandOffset = 1000, resultOffset = 1000;
    std::uint8_t slideSoundPlayed[6] = {};
    int introFrame = 0, introFade = 10, introFadeTotal = 10;
    // The blurred background with its fixed tint, made with it: each frame
    // copies it instead of tinting the whole screen again.
    KitScreenHandle tintedBackground = 0;
    std::uint8_t openingScreensAsked = 0;
    // The group the detail panel shows: the hovered one, else the selected one.
    int detailGroup = 0;
    // The phase machine, for the escape chance the help lines show; null in tests without one.
    InterfaceBattlePhase* phaseMachine = nullptr;

    // 11. The six button groups of the battle screen, in the order they are registered:
    // enemy groups, commands (auto, escape A, escape B), automatic mode, speed, chest, traps.
    UIButton buttons1[3];
    UIButton buttons2[3];
    UIButton buttons3[1];
    UIButton buttons4[1];
    UIButton buttons5[4];
    UIButton buttons6[9];

    // 12. The actions of the running turn, run from the front.
    std::list<ActionEntry> actionQueue;
};

// The chest after a won battle: the trap it may hold, inspecting it, naming
// the trap to disarm it, what a trap does when it goes off, and the materials
// the enemies dropped, taken when the opened chest is confirmed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "field/party/interface_player.h"

class InterfaceBattle;
class InterfaceBattleEnd;
struct UnitTrapRow;

// One of the nine traps the player may name.
struct TrapCandidate {
    std::u16string name;
    std::u16string description;
    std::uint8_t suspected = 0;   // set by inspection
    int trap = -1;                // UnitTrap id; 0 = no trap
};

struct BattleDrop {
    std::uint8_t valid = 1;
    int material = 0;   // UnitMaterial id
    std::u16string name;
    std::uint8_t obtained = 0;
    int level = 0;
};

class InterfaceBattleChest : public InterfaceBase {
public:
    static constexpr int kCandidates = 9;
    static constexpr int kDrops = 24;
    static constexpr int kTrapIds = 20;   // UnitTrap ids 1..19 may be drawn

    void Reset() override;
    void Bind(InterfaceBattle* owner, InterfaceBattleEnd* ending) {
        battle = owner;
        end = ending;
    }

    // After the experience of a won battle: the chest's trap, the nine
    // candidates and the drops.
    void PrepareRewards();
    void TriggerTrap();
    void InspectChest();
    void DisarmTrap(int j);
    void ApplyTrapEffect(const UnitTrapRow& row, int slot);
    int TrapDifficulty(int type) const;
    int BestDisarmChance(int trap);
    void TakeLoot();

    // The result screen's buttons: chest button 0 open, 1 inspect, 2 disarm,
    // 3 leave; trap button j names candidate j.
    void PressChestButton(int button);
    void PressTrapButton(int j);
    // Decide with no chest or trap button focused, in the result screen.
    void Confirm();

    // The chest screen's texts. The header's two lines (0 and 1); the typed
    // message of a step (menu depth and result-list cursor) with the layout
    // row it stands at, or row 0 when the step shows none.
    std::u16string HeaderLine(int line) const;
    struct StepText {
        int child = 0;
        std::u16string text;
    };
    StepText StepMessage(int depth, int cursor) const;
    // What the sprung trap did, wrapped by how it came to go off.
    std::u16string TrapMessage() const;

    int chestTrap = 0;
    int chestLevel = 0;
    int chestChance = 0;
    std::uint8_t trapDisarmed = 0;
    std::uint8_t wrongGuess = 0;
    std::uint8_t disarmFailed = 0;
    std::uint8_t chestOpened = 0;
    std::uint8_t chestInspected = 0;
    std::uint8_t partyWiped = 0;
    std::uint8_t forcedLeave = 0;
    std::uint8_t trapShown = 0;

    TrapCandidate candidates[kCandidates];
    BattleDrop drops[kDrops];
    InterfacePlayer player;
    InterfaceBattle* battle = nullptr;
    InterfaceBattleEnd* end = nullptr;

private:
    // Party units 0..7 that are present and not down.
    std::vector<int> LivingPartySlots() const;
    void EndAsDefeat();
    // Party unit k's level of a passive; a level above 0 marks the passive seen.
    int Passive(int k, int passive) const;
};

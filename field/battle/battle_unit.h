// One combatant of a battle, and the queued action of one unit.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

// Unit indices: 0..7 the party (roster slot k), 8..31 the enemies, group
// (i - 8) / 8 and slot (i - 8) % 8.
inline constexpr int kPartyUnits = 8;
inline constexpr int kEnemyGroups = 3;
inline constexpr int kEnemyGroupSlots = 8;
inline constexpr int kEnemyUnits = kEnemyGroups * kEnemyGroupSlots;
inline constexpr int kBattleUnits = kPartyUnits + kEnemyUnits;
inline constexpr int kFirstEnemyUnit = kPartyUnits;
inline constexpr int kUnitStatuses = 100;
inline constexpr int kUnitPassives = 200;
inline constexpr int kUnitResists = 7;

enum BattleSide { kSideParty = 1, kSideEnemy = 3 };

struct BattleUnit {
    // ---- Rules ----
    std::uint8_t present = 0;
    std::uint8_t down = 0;            // knocked out by the after-action check
    std::uint8_t boss = 0;
    std::uint8_t elite = 0;
    int level = 0;
    double hp = 0.0;
    int maxHp = 100;
    int crit = 3;
    int accuracy = 100;
    int evasion = 5;
    int skill = 0;                    // UnitSkill id chosen for this turn, 0 the basic attack
    double power = 1.0;
    int rangeType = 1;                // 1..3, weights the enemies' aim
    std::vector<int> skillBag;        // an enemy's skills still to draw
    int side = kSideParty;
    int rosterIndex = -1;             // -1 for an enemy
    int enemyKind = -1;               // UnitEnemy id
    int enemyRow = 0;                 // UnitEnemyIndivid id
    double attackFactor = 1.0;
    double damageTakenFactor = 1.0;
    std::array<int, kUnitStatuses> statusTurns{};   // by UnitStatusChange id; 1 or more: affected
    std::array<int, kUnitPassives> passives{};      // by UnitSkillPassive id

    // ---- Presentation (the drawing reads and writes these; the rules never do) ----
    int screenX = 0, screenY = 0;
    int blinkRemaining = 0, blinkTotal = 0;
    int shake = 0;
    int fade = 0;
    // The unit's picture as its group last showed it (a kit handle, 0 none)
    // and its hurt pose (1); the group's picture keeps the rest.
    int currentPicture = 0;
    int pose = 0;

    // ---- Rules, continued ----
    std::u16string name;
    int agility = 0;
    int attack = 10;
    int defence = 2;
    int speed = 0;                    // the turn order's key
    int weaponKind = 0;               // UnitItemKb id of a party unit's weapon
    std::array<int, kUnitResists> resist{};         // 1 weak, 2 resistant
    int group = 0;                    // enemy group 0..2
    int hitPause = 0;                 // blink frames after a hit; the knock-out check waits on it

    // Back to a fresh unit; level, side, enemy row, name, group and hit pause stay.
    void Reset();

    bool IsParty() const { return side == kSideParty; }
    bool IsEnemy() const { return side == kSideEnemy; }
    bool Living() const { return present && !down; }
    // The status counter of id t, 0 outside 0..99.
    int Status(int t) const { return t >= 0 && t < kUnitStatuses ? statusTurns[static_cast<std::size_t>(t)] : 0; }
    int Passive(int p) const { return p >= 0 && p < kUnitPassives ? passives[static_cast<std::size_t>(p)] : 0; }
};

inline void BattleUnit::Reset() {
    present = down = boss = elite = 0;
    hp = 0.0;
    maxHp = 100;
    crit = 3;
    accuracy = 100;
    evasion = 5;
    skill = 0;
    power = 1.0;
    rangeType = 1;
    skillBag.clear();
    rosterIndex = -1;
    enemyKind = -1;
    attackFactor = 1.0;
    damageTakenFactor = 1.0;
    statusTurns.fill(0);
    passives.fill(0);
    screenX = screenY = 0;
    blinkRemaining = blinkTotal = 0;
    shake = 0;
    fade = 0;
    currentPicture = 0;
    pose = 0;
    agility = 0;
    attack = 10;
    defence = 2;
    speed = 0;
    weaponKind = 0;
    resist.fill(0);
}

// One queued action: the steps still to run (1 announce, 3 execute on the
// targets, 5 the knock-out check) and the acting unit.
struct ActionEntry {
    std::list<int> steps{1, 3, 5};
    BattleUnit* actor = nullptr;
};

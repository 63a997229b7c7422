// Named places in the saved blocks that the party rules read and write.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "framework/save_blocks.h"

// Indexes into Player::counters (offset 187,824 + 4 x index).
namespace PlayerCounter {
inline constexpr int BattleTurn = 65;                            // 188,084: turns started in this battle
inline constexpr int WorldPhase = 82;                            // 188,152
inline constexpr int CurrentDungeon = Player::kCurrentDungeon;   // 188,164; 0 = the town
inline constexpr int CurrentFloor = Player::kCurrentFloor;       // 188,168
inline constexpr int Funds = 106;                                // 188,248
inline constexpr int Debt = 107;                                 // 188,252
inline constexpr int CurrentTownPlace = 110;                     // 188,264
inline constexpr int CurrentRoom = 115;                          // 188,284: the area of the party's cell
inline constexpr int SkillPointsTotal = 122;                     // 188,312
inline constexpr int Chapter = 123;                              // 188,316
inline constexpr int BattlesFought = 173;                        // 188,516
inline constexpr int BattlesLost = 174;                          // 188,520
inline constexpr int BattlesWon = 175;                           // 188,524
inline constexpr int TrapsDisarmed = 228;                         // 188,736
inline constexpr int UnlockedCharaCount = 224;                   // 188,720
inline constexpr int PartyPower = 230;                           // 188,744
inline constexpr int FundVictories = 231;                        // 188,748
inline constexpr int EncounterGrace = 192;                       // 188,592
}  // namespace PlayerCounter

// Indexes into Player::gameFlags.
namespace GameFlag {
inline constexpr int GameStarted = 169;   // 194,993
inline constexpr int MaterialGiftTaken = 184;   // 195,008
}

// Indexes into PlayerChara::ints (offset 5,160 + 4 x index).
namespace CharaField {
inline constexpr int Kind = 0;                          // UnitChara id; 500 and above: never recomputed
inline constexpr int SecondSlot = PlayerChara::kEquip0; // inventory indexes, -1 empty
inline constexpr int WeaponSlot = PlayerChara::kWeaponSlot;
inline constexpr int ThirdSlot = PlayerChara::kEquip2;
inline constexpr int FourthSlot = PlayerChara::kEquip3;
inline constexpr int Level = PlayerChara::kLevel;
inline constexpr int Status = PlayerChara::kStatus;     // 0 empty, 1 open, 2 in use
inline constexpr int Experience = 8;                   // 5,192: toward the next level
inline constexpr int Appearance = 11;
inline constexpr int MainClass = 12;
inline constexpr int SubClass = 13;
inline constexpr int Power1 = 14;
inline constexpr int Power2 = 15;
inline constexpr int PortraitX = 16;
inline constexpr int PortraitY = 17;
inline constexpr int FreeSkillPoints = 20;
inline constexpr int Link = PlayerChara::kLink;         // roster index mirrored, -1 none
inline constexpr int Mirror = 22;
inline constexpr int WeaponStyle = 23;
inline constexpr int WeaponKind = 24;
inline constexpr int ActionSlot = 25;                   // three UnitSkill ids, 0 empty
// After the skill-action slots, in ints no other field uses.
inline constexpr int NextLevel = 28;                    // 5,272: experience a level takes
inline constexpr int PendingExperience = 29;            // 5,276: won in battle, not counted in yet
inline constexpr int RosterIndex = PlayerChara::kRosterIndex;
}  // namespace CharaField
static_assert(offsetof(PlayerChara, ints) + 4 * CharaField::Experience == 5192);
static_assert(offsetof(Player, counters) + 4 * PlayerCounter::CurrentRoom == 188284);
static_assert(offsetof(PlayerChara, ints) + 4 * CharaField::NextLevel == 5272);
static_assert(offsetof(PlayerChara, ints) + 4 * CharaField::PendingExperience == 5276);

// The four equipment slots in the order the rules walk them.
inline constexpr int kEquipSlots[4] = {CharaField::WeaponSlot, CharaField::SecondSlot, CharaField::ThirdSlot,
                                       CharaField::FourthSlot};

// The five ints of a status record.
namespace StatusField {
inline constexpr int Invested = 0;
inline constexpr int Base = 1;
inline constexpr int Current = 2;
inline constexpr int Final = 3;
inline constexpr int Equipment = 4;
}  // namespace StatusField

inline constexpr int kStatusHp = 8;            // current HP and maximum HP
inline constexpr int kStatusFreePoints = 14;   // invested field: the free ability points
inline constexpr int kRosterSize = 32;
inline constexpr int kPartySize = 8;
inline constexpr int kSkillCount = 350;
inline constexpr int kFamilyCount = 10;
inline constexpr int kStatusCount = 20;
inline constexpr int kInventorySize = 250;
inline constexpr int kEventCount = 3000;
inline constexpr int kMemberStatusInUse = 2;
inline constexpr int kFundsCap = 99999999;
// A material's carried count stops here, as the game's other counts of a
// kind do: far beyond any trip, and low enough that the 500 counts keep a
// defeat's loss (a draw per lost unit) short.
inline constexpr int kCarriedMaterialCap = 9999;
// Levels far beyond play are computed as this, so the figures stay in range.
inline constexpr int kMemberLevelCap = 100000;

inline std::int32_t& PlayerInt(Player& p, int index) { return p.counters[index]; }
inline std::int32_t& CharaInt(PlayerChara& m, int index) { return m.ints[index]; }
inline std::int32_t CharaInt(const PlayerChara& m, int index) { return m.ints[index]; }
inline std::int32_t& StatusValue(PlayerChara& m, int record, int field) { return m.statusRecords[record].v[field]; }
inline std::int32_t StatusValue(const PlayerChara& m, int record, int field) { return m.statusRecords[record].v[field]; }

// Family records: experience, pending experience, points, level.
inline std::int32_t& FamilyPoints(PlayerChara& m, int family) { return m.families[4 * family + 2]; }
inline std::int32_t FamilyPoints(const PlayerChara& m, int family) { return m.families[4 * family + 2]; }
inline std::int32_t& FamilyLevel(PlayerChara& m, int family) { return m.families[4 * family + 3]; }
inline std::int32_t FamilyLevel(const PlayerChara& m, int family) { return m.families[4 * family + 3]; }
inline std::int32_t& FamilyExperience(PlayerChara& m, int family) { return m.families[4 * family]; }
inline std::int32_t& FamilyPendingExperience(PlayerChara& m, int family) { return m.families[4 * family + 1]; }

// The 100 status-change turn counters are ints kept as raw bytes.
inline std::int32_t StatusTurns(const PlayerChara& m, int status) {
    std::int32_t v = 0;
    if (status >= 0 && status < 100) std::memcpy(&v, m.counters + 4 * status, sizeof v);
    return v;
}

// The level of a skill; ids outside the table have none.
inline std::int32_t SkillLevel(const PlayerChara& m, int skill) {
    return skill >= 0 && skill < kSkillCount ? m.skills[skill].value : 0;
}

// A link read from the save block: outside the roster it is no link.
inline int LinkOf(const PlayerChara& m) {
    const int link = CharaInt(m, CharaField::Link);
    return link >= 0 && link < kRosterSize ? link : -1;
}

// A member's current and maximum HP, and whether it stands in the roster.
inline std::int32_t MemberHp(const PlayerChara& m) { return StatusValue(m, kStatusHp, StatusField::Current); }
inline std::int32_t MemberMaxHp(const PlayerChara& m) { return StatusValue(m, kStatusHp, StatusField::Final); }
inline bool MemberInUse(const PlayerChara& m) { return CharaInt(m, CharaField::Status) == kMemberStatusInUse; }
// A member's name: its units up to the terminator, all 16 when there is none.
inline std::u16string MemberName(const PlayerChara& m) {
    return std::u16string(std::begin(m.name), std::find(std::begin(m.name), std::end(m.name), u'\0'));
}

inline bool InInventory(int index) { return index >= 0 && index < kInventorySize; }

// A script event the party has seen; 0 and ids outside the table are none.
inline bool EventSeen(const Player& p, int event) {
    return event > 0 && event < kEventCount && (p.eventSeen[event] & 1);
}

// Saturating stores for figures computed from save values.
inline std::int32_t Saturate(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}
inline std::int32_t TruncSaturate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

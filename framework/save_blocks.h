// The saved blocks. They are written to disk as their raw bytes, so their
// layout is the save-file format: little-endian, int32, 8-bit bytes, 8-byte
// double, UTF-16 names. Every padding byte is an explicit member, zeroed by
// the init routines, so a block's digest depends only on its contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <bit>
#include <type_traits>

// ---- One roster member ----

struct PlayerCharaSkill {
    std::int32_t cooldown;   // battle turns before the skill can be used again
    std::uint8_t flag;
    std::uint8_t pad[3];
    std::int32_t value;
};

struct PlayerCharaRecord {
    std::int32_t v[5];
};

struct PlayerChara {
    std::uint8_t counters[400];           // status counters
    PlayerCharaSkill skills[350];
    std::int32_t families[40];
    PlayerCharaRecord statusRecords[20];
    std::int32_t ints[33];                // 5,160..5,288
    char16_t name[16];                    // terminated

    // Indexes into ints (offset 5,160 + 4 x index).
    static constexpr int kEquip0 = 2;     // 5,168
    static constexpr int kWeaponSlot = 3; // 5,172: inventory index, -1 none
    static constexpr int kEquip2 = 5;     // 5,180
    static constexpr int kEquip3 = 6;     // 5,184
    static constexpr int kLevel = 7;      // 5,188
    static constexpr int kInt5196 = 9;    // 5,196
    static constexpr int kStatus = 10;    // 5,200
    static constexpr int kLink = 21;      // 5,244
    static constexpr int kRosterIndex = 32;  // 5,288

    std::int32_t& weaponSlot() { return ints[kWeaponSlot]; }

    void ResetCharacter();
    void InitCharacter();
};

// ---- The game block (slot files) ----

struct PlaceRecord {
    std::int32_t value;
    std::uint8_t visited;
    std::uint8_t extra;
    std::uint8_t pad[2];
};

struct InventorySlot {
    std::int32_t refine;
    std::uint8_t flag;
    std::uint8_t pad[3];
    std::int32_t item;     // UnitItem id, -1 none
    std::int32_t owner;
};

struct MaterialRecord {
    std::int32_t tripCount;
    std::int32_t totalGathered;
    std::uint8_t obtained;
    std::uint8_t pad[3];
    std::int32_t meanLevel;
    std::int32_t storedCount;
};

struct DungeonProgress {
    std::uint8_t a;
    std::uint8_t b;
    std::uint8_t pad[2];
    std::int32_t deepestFloor;
    std::int32_t storyFloors;
};

struct FundRecord {
    std::int32_t points;          // won battles toward the next level
    std::int32_t threshold;       // points the next level needs
    std::uint8_t giftGranted[10]; // levels 1..10: that level's gifts were handed out
    std::uint8_t pad[2];
    std::int32_t level;           // 0..10
    double accruedIncome;         // earned by won battles, not yet collected
    std::int32_t invested;        // the sum of all investments
    std::int32_t budget;          // investments the fund's growth has not used up; may fall below 0
};

struct Player {
    std::uint8_t isEmpty;                 // 1: the last read found no file
    std::uint8_t pad0[3];
    PlayerChara roster[32];
    PlaceRecord placeVisited[80];
    InventorySlot inventory[250];
    MaterialRecord materials[500];
    DungeonProgress dungeons[50];
    std::int32_t kills[200];
    std::uint8_t records3[150][3];
    std::uint8_t bytes100[100];
    std::uint8_t memoUnlocked[50];
    std::uint8_t keep12[12];              // never reset
    FundRecord funds[20];
    std::int32_t counters[1000];
    std::uint8_t eventSeen[3000];
    std::uint8_t gameFlags[1000];
    std::uint8_t keep400[400];            // never reset; the player's name lives here
    PlayerChara spare;                    // reset with the block
    std::uint8_t keep4[4];                // never reset

    // Indexes into counters (offset 187,824 + 4 x index).
    static constexpr int kCurrentDungeon = 85;   // 188,164
    static constexpr int kCurrentFloor = 86;     // 188,168
    static constexpr int kPlayFrames = 140;      // 188,384
    static constexpr int kStampDay = 177;        // 188,532
    static constexpr int kStampHour = 178;
    static constexpr int kStampMinute = 179;
    static constexpr int kStampMonth = 180;
    static constexpr int kStampYear = 181;       // 188,548

    static constexpr int kPlayerNameUnits = 200;   // the 400 bytes, terminator included
    char16_t* playerName() { return reinterpret_cast<char16_t*>(keep400); }

    void ResetPlayer();
    void InitPlayer();
    // Writes the block to "save\save%d.dat"; false when it was not written.
    // A damaged file in its place is first kept aside as the system save's
    // are ("save%d.dat.bad", ".bad2", ...); one that cannot be is not
    // overwritten.
    bool SaveSlot(int slot) const;
    // Reads "save\save%d.dat"; a missing or damaged file leaves a reset
    // block with isEmpty = 1 and returns false.
    bool LoadSlot(int slot);
};

// ---- The options and progress block ("save\savesys.dat") ----

struct SystemRoster {
    std::int32_t entries[350];
    std::uint8_t tail[40];
};

struct AchievementState {
    std::uint8_t achieved;
    std::uint8_t seen;
    std::uint8_t extra;
    std::uint8_t pad;
    std::int32_t progress;
};

struct SystemSave {
    std::uint8_t isEmpty;
    std::uint8_t pad0[3];
    SystemRoster roster[32];
    AchievementState achievements[300];
    std::uint8_t bytes350[350];
    std::uint8_t memoRead[50];
    // Not the game's seen flags (Player::eventSeen): the event has started in
    // some game, so its lines count as already read.
    std::uint8_t eventSeen[3000];
    std::int32_t options[1000];
    std::uint8_t switches[1000];
    std::uint8_t enemyViewed[200];
    std::uint8_t materialViewed[500];

    // Option numbers with a fixed meaning.
    static constexpr int kOptionTotalPlayTime = 12;
    static constexpr int kOptionHoldRepeat = 38;
    static constexpr int kOptionVolumeBgm = 77;
    static constexpr int kOptionVolumeMe = 78;
    static constexpr int kOptionVolumeSe = 79;
    static constexpr int kOptionVolumeVoice = 80;
    static constexpr int kOptionPlayTimeShown = 92;
    static constexpr int kOptionBattleSpeed = 93;
    static constexpr int kOptionBattleAuto = 94;
    static constexpr int kOptionLanguage = 103;
    // Switch numbers with a fixed meaning.
    static constexpr int kSwitchFullScreen = 2;
    static constexpr int kSwitchMute = 3;
    static constexpr int kSwitchSkipUnread = 4;
    static constexpr int kSwitchShowFps = 6;
    static constexpr int kSwitchSavePage = 7;
    static constexpr int kSwitchSavedOnce = 8;
    static constexpr int kSwitchMosaicStills = 9;
    static constexpr int kSwitchForcedOff = 10;
    static constexpr int kSwitchSkipItemConfirm = 13;
    static constexpr int kSwitchDungeonFastMode = 14;   // the dungeon runs two steps a frame

    std::int32_t& bgmVolume() { return options[kOptionVolumeBgm]; }
    std::int32_t& meVolume() { return options[kOptionVolumeMe]; }
    std::int32_t& seVolume() { return options[kOptionVolumeSe]; }
    std::int32_t& voiceVolume() { return options[kOptionVolumeVoice]; }
    std::int32_t& language() { return options[kOptionLanguage]; }
    std::uint8_t& mute() { return switches[kSwitchMute]; }
    std::uint8_t& fullScreen() { return switches[kSwitchFullScreen]; }
    std::uint8_t& savedOnce() { return switches[kSwitchSavedOnce]; }
    std::uint8_t& skipItemConfirm() { return switches[kSwitchSkipItemConfirm]; }
    std::uint8_t& dungeonFastMode() { return switches[kSwitchDungeonFastMode]; }

    void ClearSystemSave();
    void SetSystemDefaults();
    void SetSystemDefaults2();
    // Writes "save\savesys.dat"; false when it was not written. Never over
    // a file LoadSystem found damaged that could not be kept aside yet: each
    // call tries again first, and only the very file found damaged goes
    // aside (any other there was written meanwhile: this copy stops saving).
    bool SaveSystem() const;
    // Reads "save\savesys.dat". Absent: defaults, written at once. Damaged:
    // the file is kept aside under the first free name of "savesys.dat.bad",
    // "savesys.dat.bad2", "savesys.dat.bad3", ... (no damaged copy is ever
    // overwritten), then defaults as above. While another process keeps the
    // folder, it is kept aside at the first save that has it, before
    // anything is written there.
    // False when the file could not be read. Options with a fixed range
    // (language, volumes, pad buttons, battle speed) read outside it take
    // their default, and the file is written back.
    bool LoadSystem();
    // Sets each option with a fixed range that lies outside it to its
    // default; true when one was changed.
    bool DefaultOptionsOutOfRange();
};

// ---- The working block, never written ----
// Its working area belongs to field play and the menus; only the tail is
// used here.
struct PlayerCache {
    std::uint8_t work[272004];
    std::uint8_t met[200];        // one per UnitEnemyIndivid row
    std::uint8_t tail;
    std::uint8_t pad[3];

    void ClearPlayerCacheTail();
};

// ---- Layout pins ----
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(char16_t) == 2);
static_assert(sizeof(double) == 8);

static_assert(sizeof(PlayerCharaSkill) == 12);
static_assert(sizeof(PlayerCharaRecord) == 20);
static_assert(sizeof(PlayerChara) == 5324);
static_assert(offsetof(PlayerChara, skills) == 400);
static_assert(offsetof(PlayerChara, families) == 4600);
static_assert(offsetof(PlayerChara, statusRecords) == 4760);
static_assert(offsetof(PlayerChara, ints) == 5160);
static_assert(offsetof(PlayerChara, ints) + 4 * PlayerChara::kWeaponSlot == 5172);
static_assert(offsetof(PlayerChara, ints) + 4 * PlayerChara::kLink == 5244);
static_assert(offsetof(PlayerChara, ints) + 4 * PlayerChara::kRosterIndex == 5288);
static_assert(offsetof(PlayerChara, name) == 5292);

static_assert(sizeof(PlaceRecord) == 8);
static_assert(sizeof(InventorySlot) == 16);
static_assert(sizeof(MaterialRecord) == 20);
static_assert(sizeof(DungeonProgress) == 12);
static_assert(sizeof(FundRecord) == 40);
static_assert(offsetof(FundRecord, threshold) == 4);
static_assert(offsetof(FundRecord, giftGranted) == 8);
static_assert(offsetof(FundRecord, level) == 20);
static_assert(offsetof(FundRecord, accruedIncome) == 24);
static_assert(offsetof(FundRecord, invested) == 32);
static_assert(offsetof(FundRecord, budget) == 36);

static_assert(sizeof(Player) == 201552);
static_assert(offsetof(Player, roster) == 4);
static_assert(offsetof(Player, placeVisited) == 170372);
static_assert(offsetof(Player, placeVisited) + offsetof(PlaceRecord, visited) == 170376);
static_assert(offsetof(Player, inventory) == 171012);
static_assert(offsetof(Player, materials) == 175012);
static_assert(offsetof(Player, dungeons) == 185012);
static_assert(offsetof(Player, kills) == 185612);
static_assert(offsetof(Player, records3) == 186412);
static_assert(offsetof(Player, bytes100) == 186862);
static_assert(offsetof(Player, memoUnlocked) == 186962);
static_assert(offsetof(Player, keep12) == 187012);
static_assert(offsetof(Player, funds) == 187024);
static_assert(offsetof(Player, counters) == 187824);
static_assert(offsetof(Player, counters) + 4 * Player::kCurrentDungeon == 188164);
static_assert(offsetof(Player, counters) + 4 * Player::kPlayFrames == 188384);
static_assert(offsetof(Player, counters) + 4 * Player::kStampYear == 188548);
static_assert(offsetof(Player, eventSeen) == 191824);
static_assert(offsetof(Player, gameFlags) == 194824);
static_assert(offsetof(Player, keep400) == 195824);
static_assert(offsetof(Player, spare) == 196224);
static_assert(offsetof(Player, keep4) == 201548);

static_assert(sizeof(SystemRoster) == 1440);
static_assert(sizeof(AchievementState) == 8);
static_assert(sizeof(SystemSave) == 57584);
static_assert(offsetof(SystemSave, roster) == 4);
static_assert(offsetof(SystemSave, achievements) == 46084);
static_assert(offsetof(SystemSave, bytes350) == 48484);
static_assert(offsetof(SystemSave, memoRead) == 48834);
static_assert(offsetof(SystemSave, eventSeen) == 48884);
static_assert(offsetof(SystemSave, options) == 51884);
static_assert(offsetof(SystemSave, options) + 4 * SystemSave::kOptionLanguage == 52296);
static_assert(offsetof(SystemSave, options) + 4 * SystemSave::kOptionVolumeBgm == 52192);
static_assert(offsetof(SystemSave, switches) == 55884);
static_assert(offsetof(SystemSave, enemyViewed) == 56884);
static_assert(offsetof(SystemSave, materialViewed) == 57084);

static_assert(sizeof(PlayerCache) == 272208);
static_assert(offsetof(PlayerCache, met) == 272004);
static_assert(offsetof(PlayerCache, tail) == 272204 && sizeof(PlayerCache::tail) == 1);

static_assert(std::is_trivially_copyable_v<Player> && std::is_standard_layout_v<Player>);
static_assert(std::is_trivially_copyable_v<SystemSave> && std::is_standard_layout_v<SystemSave>);
// No hidden padding: every byte of these is a declared member.
static_assert(std::has_unique_object_representations_v<PlayerChara>);
static_assert(std::has_unique_object_representations_v<SystemSave>);

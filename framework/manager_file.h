// The save data: the working block, the options-and-progress block, the game
// block and a spare roster member, and the save files they are written to.
#pragma once

#include <cstdint>

#include "field/party/roster_cache.h"
#include "framework/save_blocks.h"

// Save-file version tag; only its first 10 bytes (UTF-16LE) are stored.
inline constexpr const char16_t* SaveFileTag = u"GAL..00.01";

// Header fields of a save file.
inline constexpr std::uint32_t kSaveTagBytes = 10;
inline constexpr std::uint32_t kSaveDigestChars = 64;
inline constexpr std::uint32_t kSaveDigestBytes = 64;
inline constexpr std::uint32_t kSaveHeaderBytes = 82;
inline constexpr int kSaveSlotCount = 30;
inline constexpr int kAutoSaveFirst = 15;
inline constexpr int kAutoSaveLast = 29;

// What reading one save file found.
enum class SaveReadResult {
    Ok,
    Absent,       // no such file
    Damaged,      // cut short, too long, or a wrong tag or digest
    Unreadable,   // cannot be opened or read, or not a plain file
    NotOpened,    // no file handle was free to open it: nothing is known of the file
};

class ManagerFile {
public:
    ManagerFile();

    PlayerCache playerCache;
    SystemSave systemSave;
    Player player;
    PlayerChara spareChara;
    // Rebuilt by the party rules, never saved.
    RosterCache rosterCache;

    // The block to "<folder>\<name>": the file is written beside the target
    // under a temporary name of its own (two writers never share one), flushed and renamed over it, so a failed or
    // interrupted write leaves the previous file whole. False on any failure
    // (nothing is replaced then).
    static bool WriteSaveFile(const char16_t* folder, const char16_t* name, const void* data,
                              std::uint32_t size, const char16_t* tag);
    // Reads "<folder>\<name>" into dest (size bytes). The tag, the lengths
    // and the digest are checked; only a sound file touches dest beyond its
    // empty flag, which is 1 after any failure and 0 after success.
    static bool ReadSaveFile(void* dest, const char16_t* folder, const char16_t* name,
                             std::uint32_t size, const char16_t* tag);
    static SaveReadResult ReadSaveFileDetailed(void* dest, const char16_t* folder,
                                               const char16_t* name, std::uint32_t size,
                                               const char16_t* tag);

    bool SaveSystem() { return systemSave.SaveSystem(); }
    bool LoadSystem() { return systemSave.LoadSystem(); }
    bool SaveSlot(int slot) { return player.SaveSlot(slot); }
    // A save the player makes: the chosen slot, then slot 0 (the latest),
    // as one save. False when either is not written.
    bool SaveSlotAndLatest(int slot);
    static bool LoadSlot(Player& dest, int slot) { return dest.LoadSlot(slot); }
    // As LoadSlot, telling a missing file from a damaged one; a damaged file
    // is named on stderr the first time it is found.
    static SaveReadResult LoadSlotDetailed(Player& dest, int slot);

    // The autosave rotation: slots 15..28 move up one (29 drops out), the
    // game block goes to slots 0 and 15, savedOnce is set and the system
    // file written. A missing history file is skipped; any other failure
    // stops the rotation, keeps slot 15 as it is (so no autosave is lost)
    // and returns false.
    bool AutoSave();

    // One frame of play: the game's play frames and both totals in the system
    // block go up by one, stopping at the int's maximum (a save may hold any
    // value, and a wrapped counter would be written back negative).
    void CountPlayFrame();

    // One copy of the game holds the save folder at a time: a lock on a file
    // in it, kept until ReleaseSaveFolder or the end of the process, and
    // checked against the file's name at the start of each save (taken again
    // when the name was removed or replaced). Each save, whole, and each
    // taking of the lock run under a lock on the folder itself, so no copy
    // takes the folder in the middle of another's save. False when another
    // copy holds it or it cannot be had; this copy then writes, renames and
    // moves nothing in the folder (stderr says why once; each attempt then
    // fails). False too when another process keeps the folder itself past
    // the wait: stderr says so, and the lock is taken at the next save.
    // A lock taken after LoadSystem (at that save, or again after its name
    // was removed or replaced) stands unless savesys.dat changed, or appeared
    // where this copy found none (another copy saved, or the files were put
    // back): this copy then lets go of the lock and saves nothing, as when
    // refused. A savesys.dat removed, or the whole folder, lets it save.
    // ReleaseSaveFolder also lets go of a save's lock on the folder that a
    // process forked in the middle of it inherited, and forgets a damaged
    // system file not yet kept aside (the next copy finds it again) and what
    // this copy knew of savesys.dat.
    static bool HoldSaveFolder();
    static void ReleaseSaveFolder();

    // Tests only: `step` runs inside a save after each slot it moves into
    // (the autosave rotation) or writes ahead of slot 0 (a save the player
    // makes); nullptr: none.
    static void SetSaveStepForTest(void (*step)(int slot));

    // Start-up step "File": the capacity lines on stderr.
    static void LogSaveCapacity();
};

// The table of stream operations through which every file open, read, seek
// and close is dispatched, and the hooks by which the archive set plugs in.
// Two sets exist: the plain-file set (files on disk, below the game folder)
// and the archive set (files/archive*), which serves a path from an archive
// named after one of its folders and falls back to the plain file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>

// An open stream of some set: pointer-sized, 0 = the open failed.
using StreamHandle = std::intptr_t;
// A running folder search of some set: -1 = nothing matched.
using FindHandle = std::intptr_t;

// One match of a folder search. Times are local: year, month, day, hour,
// minute, second.
struct StreamFindRecord {
    char16_t name[260];
    int isDirectory;
    std::int64_t size;
    int created[6];
    int written[6];
};

// A time as a find record holds it; all 0 where it has no local time.
inline void FillFindTime(std::time_t t, int out[6]) {
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) {
        std::fill(out, out + 6, 0);
        return;
    }
    out[0] = tm.tm_year + 1900;
    out[1] = tm.tm_mon + 1;
    out[2] = tm.tm_mday;
    out[3] = tm.tm_hour;
    out[4] = tm.tm_min;
    out[5] = tm.tm_sec;
}

// The bytes a read at the stream's position would give next, as far as the
// stream holds them in memory (a plain file's read window, an archive
// file's decoded contents): their count, 0 when none are at hand. Moves
// nothing and sets no flag; the text reader scans lines in them and then
// seeks past what it used. Only the built-in sets offer one.
using StreamPeek = std::size_t (*)(StreamHandle stream, const unsigned char** bytes);

// Seek origins.
inline constexpr int kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2;

// The 13 slots, in their fixed order. Paths are game paths ("Data\gadget\X.txt").
struct StreamFunctions {
    // readCache and asyncFlag are accepted but every read is synchronous.
    StreamHandle (*open)(const char16_t* path, int readCache, int reserved, int asyncFlag);
    int (*close)(StreamHandle stream);                                  // 0, -1
    std::int64_t (*tell)(StreamHandle stream);
    int (*seek)(StreamHandle stream, std::int64_t offset, int origin);  // 0, -1
    // Whole elements only; returns the number of elements read.
    std::size_t (*read)(void* buffer, std::size_t elementSize, std::size_t count,
                        StreamHandle stream);
    int (*eof)(StreamHandle stream);     // -1 once a read met the end, else 0
    int (*idle)(StreamHandle stream);    // 1: nothing pending
    int (*changeDir)(const char16_t* path);                             // 0, -1
    int (*getDir)(char16_t* buffer);     // buffer of at least 260 units
    int (*getDirSized)(char16_t* buffer, std::size_t capacityBytes);   // 0, -1
    FindHandle (*findFirst)(const char16_t* pattern, StreamFindRecord* out);
    int (*findNext)(FindHandle find, StreamFindRecord* out);            // 0, -1
    int (*findClose)(FindHandle find);                                  // 0, -1
};

namespace FileLayer {

// The plain-file set (always available; the archive set falls back to it
// and opens its archive files through it).
const StreamFunctions* PlainStreamFunctions();

// Registers the archive set. Safe to call during static initialisation.
// While archives are on (the default) and no caller table is installed,
// the archive set becomes the current set; until one is registered the
// plain-file set serves every path.
void SetArchiveStreamFunctions(const StreamFunctions* set);
// The registered archive set, or null.
const StreamFunctions* ArchiveStreamFunctions();

// Installs a copy of the caller's table, or with null the default set for
// the current archives setting. Start-up only: never while files are open.
int SetStreamFunctions(const StreamFunctions* table);

// The table every open goes through now.
const StreamFunctions& CurrentStreamFunctions();

// The settings the archive set reads at each open.
const char16_t* ArchiveExtension();   // "DXA" while unset
bool ArchivesEnabled();
// The stored key string (at most 12 bytes, terminated), or null while off.
const char* ArchiveKeyString();

}  // namespace FileLayer

namespace Archive {
// Keeps the key string the archive key is made from: null turns the key
// off; a longer text keeps its first 12 bytes. Returns 0. Defined with the
// file layer's settings.
int StoreKeyString(const char* text);
}  // namespace Archive

// The archive set of stream operations: a path is served from the archive
// named after one of its leading folders ("Data\gadget\Talk.txt" from
// Data.dat under the inner name GADGET\TALK.TXT) when that archive holds the
// file, else from the plain file. Archives stay open once found; the last
// one found is remembered by its folder so the common case costs one
// comparison. Open and close run under one lock.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/stream_functions.h"

namespace ArchiveFileSystem {

inline constexpr int kMaxArchives = 4096;
inline constexpr int kMaxFiles = 32768;
// Limits of the mapping; longer paths are refused, never cut.
inline constexpr std::size_t kMaxFullPathUnits = 1535;
inline constexpr std::size_t kMaxArchivePathUnits = 519;
inline constexpr std::size_t kMaxInnerNameBytes = 1535;

// The 13-slot table of this set.
const StreamFunctions& Set();
// The bytes at the position of one of this set's streams (see StreamPeek).
std::size_t Peek(StreamHandle stream, const unsigned char** bytes);

// The plain-file set under this one: archive files and the fallback are
// opened through it. Null restores the file layer's plain-file set. Tests
// put a counting set here; never while files are open.
void SetPlainSet(const StreamFunctions* set);

// An archive file that is there but cannot be read: its game path
// ("Data.dat") and whether it is shorter than its header says (else it is
// no archive of ours: another key, another kind of file).
struct RefusedArchive {
    std::u16string path;
    bool cutShort = false;
};

// 0 when an archive serves the path: slot receives the archive (with one
// reference held for the caller) and inner the name inside it, in the
// archive's code page. -1 otherwise; refused, when given, then receives the
// first archive on the path's way that is there but cannot be read.
int ResolvePath(const char16_t* path, int* slot, std::string* inner, RefusedArchive* refused = nullptr);
// True when no archive serves the path but one on its way is there and
// cannot be read (out receives it): the path's file is lost with it.
bool ArchiveRefused(const char16_t* path, RefusedArchive* out);
// True when an archive serves the path and lists its file, but the file
// cannot be opened from it (damaged). The plain file is not looked at.
bool EntryDamaged(const char16_t* path);
// Releases a reference taken by ResolvePath.
void ReleaseArchive(int slot);
// Closes every archive nobody references.
void Sweep();

// At the kit's start and end: each sweeps; -1 when already in that state.
// Nothing needs them first: the set works from the first open.
int Initialize();
int Terminate();

// For tests: live archives and open files.
int OpenArchiveCount();
int OpenFileCount();

}  // namespace ArchiveFileSystem

namespace FileLayer {

// A game path made full, relative to the game folder: "." and empty
// components dropped, ".." folded, separators made '\'. False for a path
// that is absolute, leaves the game folder or is too long.
bool MakeFullPath(std::u16string_view path, std::u16string& out);

}  // namespace FileLayer

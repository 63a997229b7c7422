// The one road by which data files are read: streams dispatched through a
// table of operations (archives first, then plain files), and UTF-16 line
// reading by the byte-order-mark rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FileHandle = int;   // 0 = the open failed

namespace FileLayer {

FileHandle Open(const char16_t* path, int asyncFlag = 0);
// Reads one line into buffer (capacity in UTF-16 units, terminator included).
// Returns the units stored, -1 on failure or at a met end of file.
int ReadLine(char16_t* buffer, int capacity, FileHandle handle);
// The same line, but one held whole in the stream's bytes as plain UTF-16 in
// the machine's order is not copied: *line points at it there (valid until
// the handle's next call), else at buffer. No terminator after it.
int ReadLineInPlace(char16_t* buffer, int capacity, FileHandle handle, const char16_t** line);
// For a reader that splits lines itself: the units of a little-endian UTF-16
// file (past its mark) that the stream holds in memory at the position, in
// the machine's order; *units points at them until the handle's next call.
// 0 when none are held or the file is other text; ReadLine reads it then.
std::size_t HeldText(FileHandle handle, const char16_t** units);
// Moves past units the reader used of those HeldText gave.
void SkipHeldText(FileHandle handle, std::size_t units);
int AtEnd(FileHandle handle);      // 1 at the end, 0 before, -1 for a bad handle
int Close(FileHandle handle);      // 0, -1 for a bad handle
std::int64_t FileSize(const char16_t* path);   // -1 when it cannot be opened
// The open file's size in bytes; -1 for a bad handle.
std::int64_t Size(FileHandle handle);
// True once a read met the file's end inside a character (a UTF-16 file of
// odd length, a UTF-8 one cut inside a sequence): its last bytes were
// dropped.
bool EndedInsideCharacter(FileHandle handle);
// True for a path whose archive holds its file but cannot give it whole
// (data outside the archive, a damaged packed stream): a failed open of it
// is damage, not a missing file.
bool DamagedInArchive(const char16_t* path);
// True when the archive a path would be served from is there but cannot be
// read (cut short, or no archive of ours) and none other serves it:
// archive receives its path ("Data.dat"), cutShort whether it is shorter
// than its header says.
bool InDamagedArchive(const char16_t* path, std::u16string* archive, bool* cutShort);
// True when this thread's last open failed for want of a file handle (the
// process or the system has none left), not for want of the file.
bool LastOpenOutOfHandles();
// How many opens were not refused for want of a handle (any thread), those
// under the limit the last refusal met and within a second of it left out:
// the same at two refused opens means they were refused in one want of
// handles.
std::uint64_t OpensGivenAHandle();

int SetArchiveExtension(const char16_t* extension);
int SetArchiveKey(const char16_t* key);
int EnableArchives(int on);

// The whole file through the stream table (archives first), for the kit's
// picture, sound and font loaders. A file of more than `most` bytes is
// refused before anything is allocated; Missing when it cannot be opened or
// read whole.
enum class WholeRead { Read, Missing, TooLarge };
WholeRead ReadAllBytes(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most);
// True for a path no stream serves however the folder is filled: it would
// leave the game folder, or is absolute, too long or not valid text.
bool PathRefused(const char16_t* path);

// Set up and take down the File handles; Open also sets up on first use.
// Each returns 0, or -1 when already in that state.
int Initialize();
int Terminate();
// Closes what is open and puts back the settings a process starts with
// (extension, key, archives on, the default stream functions), for test
// processes that run many tests one after another.
void ResetToLaunch();

}  // namespace FileLayer

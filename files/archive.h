// One open data archive: its header, its unscrambled tables block, the name
// search keys and the folder walk. Every offset, count and name length read
// from the tables is checked against the block before it is used, so a
// damaged archive finds nothing instead of reading outside its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/archive_key.h"
#include "files/stream_functions.h"

// Positional reads of the bytes under an archive (its file, or memory).
class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to length bytes at the position; returns the bytes read.
    virtual std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t length) = 0;
};

// The archive file opened through a plain-file stream set; null when it
// cannot be opened.
std::unique_ptr<ArchiveSource> OpenStreamSource(const StreamFunctions& set, const char16_t* path);
std::unique_ptr<ArchiveSource> MakeMemorySource(std::vector<std::uint8_t> bytes);

// A file or folder entry of the file table, widened to 64 bits.
struct ArchiveFileEntry {
    std::uint64_t nameOffset = 0;
    std::uint64_t attributes = 0;
    std::uint64_t created = 0;
    std::uint64_t accessed = 0;
    std::uint64_t written = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    bool compressed = false;   // stored in LZ form

    static constexpr std::uint64_t kFolder = 0x10;
    bool IsFolder() const { return (attributes & kFolder) != 0; }
};

// The search key of one path component.
struct NameKey {
    static constexpr std::size_t kCapacity = 1024;
    std::uint8_t name[kCapacity];
    std::uint16_t checksum = 0;
    std::uint16_t words = 0;
    bool fits = false;   // false: the component is too long and matches nothing
};

struct ArchiveRecord {
    static constexpr std::uint64_t kNoParent = ~std::uint64_t{0};

    bool newLayout = false;   // version 6: 64-bit fields
    std::uint16_t version = 0;
    std::uint64_t tablesSize = 0;
    std::uint64_t dataStart = 0;
    std::uint64_t tablesOffset = 0;
    std::uint64_t fileTableOffset = 0;
    std::uint64_t directoryTableOffset = 0;
    std::uint64_t headerCodePage = 0;

    std::unique_ptr<ArchiveSource> source;
    std::vector<std::uint8_t> tables;
    std::uint64_t currentFolder = 0;   // offset of a record in the directory table
    std::u16string path;
    std::uint32_t codePage = 932;
    ArchiveKey key{};

    bool IsOpen() const { return source != nullptr; }
};

namespace Archive {

inline constexpr std::uint16_t kMagic = 0x5844;   // "DX"
inline constexpr std::uint16_t kNewestVersion = 6;

// Why an open failed; nothing stays open on failure.
inline constexpr int kNotAnArchive = -1;   // wrong magic with both keys, unknown version
inline constexpr int kCutShort = -2;       // header or tables past the file's end
inline constexpr int kNoFile = -3;         // the file cannot be opened

// Opens an archive file through the given plain-file set: 0, or one of the
// failures above.
int OpenFromFile(ArchiveRecord& archive, const StreamFunctions& plainSet, const char16_t* path,
                 const char* keyString);
// 0, kNotAnArchive or kCutShort.
int OpenFromSource(ArchiveRecord& archive, std::unique_ptr<ArchiveSource> source,
                   const char* keyString);
int Close(ArchiveRecord& archive);

// The key of the text up to its first separator or its end, in the
// archive's code page; byteLength receives the component's length.
int MakeNameKey(const char* text, const ArchiveRecord& archive, NameKey* out,
                std::size_t* byteLength);
int EnterFolder(ArchiveRecord& archive, const NameKey& key);
int WalkPath(ArchiveRecord& archive, const char* path, bool restore, NameKey* out);
// The file entry a path inside the archive names (archive code page).
bool FindEntry(ArchiveRecord& archive, const char* path, ArchiveFileEntry* out);

// Reads a run of the archive and unscrambles it at keyPosition. Returns the
// bytes read.
std::size_t ReadScrambled(ArchiveRecord& archive, void* buffer, std::size_t length,
                          std::uint64_t archivePosition, std::uint64_t keyPosition);
// Where the key stands for byte `offset` of an entry's stored bytes.
std::uint64_t StoredKeyPosition(const ArchiveRecord& archive, const ArchiveFileEntry& entry,
                                std::uint64_t offset);
// Absolute position of an entry's stored bytes and their length; false when
// they do not lie inside the archive.
bool StoredRange(const ArchiveRecord& archive, const ArchiveFileEntry& entry,
                 std::uint64_t* position, std::uint64_t* length);

// The entries of a folder (a directory-table offset), in table order, with
// their names as written; false when the folder's records are damaged.
struct FolderItem {
    ArchiveFileEntry entry;
    std::string name;   // archive code page
};
bool ListFolder(const ArchiveRecord& archive, std::uint64_t folder, std::vector<FolderItem>& out);

// Path text between UTF-16 and the archive's code page. UTF-8 archives take
// any text; the others only ASCII (that is all our archives need).
bool ToArchiveText(std::uint32_t codePage, std::u16string_view text, std::string& out);
std::u16string FromArchiveText(std::uint32_t codePage, std::string_view text);

// Folder search with wildcards over an archive ("*", "?").
struct Search;
Search* FindFirst(ArchiveRecord& archive, const char* pattern, StreamFindRecord* out);
int FindNext(Search* search, StreamFindRecord* out);
void FindClose(Search* search);

}  // namespace Archive

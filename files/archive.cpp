/*
 * Opens a packed archive through either a stream or a memory source, unscrambles its header and
 * tables with a key, and resolves paths within it. OpenFromSource reads the magic with the given
 * key and falls back to a second key if it does not match, then loads the whole tables block into
 * memory. Folder records, file entries and names are then decoded from that block on demand by
 * byte offset, with each read bounds-checked by FitsWithin. Path lookups walk folder records from
 * currentFolder, which WalkPath and EnterFolder move and FindEntry and FindFirst leave as they
 * found it. Folder searches snapshot a folder's listing into a heap Search that FindNext steps
 * through and FindClose frees.
 */
#include "files/archive.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>

#include "files/game_path.h"

namespace {

// ---- Sources ----

class StreamSource final : public ArchiveSource {
public:
    // Owns the stream handle from construction and closes it through the function set on
    // destruction.
    StreamSource(const StreamFunctions& set, StreamHandle stream, std::uint64_t size)
        : set_(set), stream_(stream), size_(size) {}
    ~StreamSource() override { set_.close(stream_); }

    std::uint64_t Size() const override { return size_; }

    std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t length) override {
        // A position equal to the size is let through, and the read there returns what the stream
        // gives. Anything past the end returns 0.
        if (position > size_) return 0;
        // Holds the lock across the seek and the read so two callers cannot move the shared stream
        // position between each other's pair.
        std::lock_guard<std::mutex> hold(lock_);
        if (set_.seek(stream_, static_cast<std::int64_t>(position), kSeekSet) != 0) return 0;
        std::size_t got = set_.read(buffer, 1, length, stream_);
        // Waits until the stream's idle function returns nonzero before handing the bytes back.
        while (set_.idle(stream_) == 0) {
        }
        return std::min(got, length);
    }

private:
    StreamFunctions set_;
    StreamHandle stream_;
    std::uint64_t size_;
    std::mutex lock_;
};

class MemorySource final : public ArchiveSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t length) override {
        // Copies at most the bytes left after position. For example, 10 bytes with position 8 and
        // length 5 copies 2.
        if (position >= bytes_.size()) return 0;
        std::size_t n = std::min<std::uint64_t>(length, bytes_.size() - position);
        std::memcpy(buffer, bytes_.data() + position, n);
        return n;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// ---- Little-endian fields ----

std::uint64_t Load(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    // Little-endian: the last byte goes in first and ends up most significant. For example, {0x34,
    // 0x12} with bytes 2 gives 0x1234.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// a + b <= limit, without overflow.
bool FitsWithin(std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
    // Compares b against the room left rather than adding. For example, a = 10, b = 5, limit = 12
    // gives 5 > 2, so false.
    return a <= limit && b <= limit - a;
}

constexpr std::uint32_t kAcceptedCodePages[] = {932,  936,   949,   950,   1200,  1201,
                                                1252, 32764, 32766, 32767, 65001};

std::uint32_t SettleCodePage(int version, std::uint64_t value) {
    // Versions before 4 carry no code page. They, and any value not in the accepted list, settle
    // on 932.
    if (version < 4 || value > 0xFFFFFFFFu) return 932;
    for (std::uint32_t cp : kAcceptedCodePages)
        if (cp == value) return cp;
    return 932;
}

bool IsLeadByte(std::uint32_t codePage, std::uint8_t b) {
    switch (codePage) {
        // These are the lead-byte ranges of the double-byte code pages. Every other code page
        // treats each byte as a whole character.
        case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950: return b >= 0x81 && b <= 0xFE;
        default: return false;
    }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t EntrySize(const ArchiveRecord& a) {
    // Entry sizes: the old layout is 4 + 4 + 24 + 4 + 4 = 40 bytes, plus 4 for the compressed size
    // from version 2. The new layout uses 8-byte fields for 8 + 8 + 24 + 8 + 8 + 8 = 64.
    return a.newLayout ? 64 : a.version <= 1 ? 40 : 44;
}
std::size_t FolderRecordSize(const ArchiveRecord& a) { return a.newLayout ? 32 : 16; }

struct ArchiveDirectoryEntry {
    std::uint64_t own, parent, count, firstEntry;
};

bool ReadFolder(const ArchiveRecord& a, std::uint64_t offset, ArchiveDirectoryEntry* out) {
    const std::uint64_t block = a.tables.size();
    // Both checks are needed: the first keeps the sum from overflowing, and the second keeps the
    // whole record inside the block.
    if (!FitsWithin(a.directoryTableOffset, offset, block)) return false;
    const std::uint64_t at = a.directoryTableOffset + offset;
    const std::size_t size = FolderRecordSize(a);
    if (!FitsWithin(at, size, block)) return false;
    const int w = a.newLayout ? 8 : 4;
    const std::uint8_t* p = a.tables.data() + at;
    out->own = Load(p, w);
    out->parent = Load(p + w, w);
    out->count = Load(p + 2 * w, w);
    out->firstEntry = Load(p + 3 * w, w);
    // The old layout's all-ones 32-bit parent is mapped to kNoParent so the ".." check works the
    // same in both layouts.
    if (!a.newLayout && out->parent == 0xFFFFFFFFu) out->parent = ArchiveRecord::kNoParent;
    return true;
}

bool ReadEntryAt(const ArchiveRecord& a, std::uint64_t offset, ArchiveFileEntry* out) {
    const std::uint64_t block = a.tables.size();
    if (!FitsWithin(a.fileTableOffset, offset, block)) return false;
    const std::uint64_t at = a.fileTableOffset + offset;
    const std::size_t size = EntrySize(a);
    if (!FitsWithin(at, size, block)) return false;
    const int w = a.newLayout ? 8 : 4;
    const std::uint8_t* p = a.tables.data() + at;
    out->nameOffset = Load(p, w);
    out->attributes = Load(p + w, w);
    // The three times are 8 bytes in every layout.
    const std::uint8_t* t = p + 2 * w;
    out->created = Load(t, 8);
    out->accessed = Load(t + 8, 8);
    out->written = Load(t + 16, 8);
    const std::uint8_t* rest = t + 24;
    out->dataOffset = Load(rest, w);
    out->size = Load(rest + w, w);
    if (a.version >= 2) {
        out->compressedSize = Load(rest + 2 * w, w);
        // An all-ones compressed size marks an entry stored uncompressed.
        const std::uint64_t stored = a.newLayout ? ~std::uint64_t{0} : 0xFFFFFFFFu;
        out->compressed = out->compressedSize != stored;
    } else {
        out->compressedSize = 0;
        out->compressed = false;
    }
    return true;
}

// The i-th entry of a folder; false past a damaged table.
bool FolderEntry(const ArchiveRecord& a, const ArchiveDirectoryEntry& f, std::uint64_t i, ArchiveFileEntry* out) {
    const std::uint64_t size = EntrySize(a);
    // Bounding i by the block's entry count keeps i * size from overflowing. The firstEntry check
    // then keeps the sum from wrapping.
    if (i > a.tables.size() / size) return false;
    const std::uint64_t step = i * size;
    if (f.firstEntry > ~std::uint64_t{0} - step) return false;
    return ReadEntryAt(a, f.firstEntry + step, out);
}

struct NameView {
    std::uint16_t words, checksum;
    const std::uint8_t* upper;
    const std::uint8_t* written;
};

bool ReadName(const ArchiveRecord& a, std::uint64_t offset, NameView* out) {
    const std::uint64_t block = a.tables.size();
    if (!FitsWithin(offset, 4, block)) return false;
    const std::uint8_t* p = a.tables.data() + offset;
    out->words = static_cast<std::uint16_t>(Load(p, 2));
    out->checksum = static_cast<std::uint16_t>(Load(p + 2, 2));
    // A name holds words * 4 upper-cased bytes followed by words * 4 bytes as written, so its body
    // is words * 8 bytes.
    const std::uint64_t bytes = std::uint64_t{out->words} * 8;
    if (!FitsWithin(offset + 4, bytes, block)) return false;
    out->upper = p + 4;
    out->written = p + 4 + std::size_t{out->words} * 4;
    return true;
}

bool NameMatches(const ArchiveRecord& a, const ArchiveFileEntry& e, const NameKey& key) {
    // A key too long for its buffer never matches, so over-long names are never found.
    if (!key.fits) return false;
    NameView n;
    if (!ReadName(a, e.nameOffset, &n)) return false;
    return n.words == key.words && n.checksum == key.checksum &&
           std::memcmp(n.upper, key.name, std::size_t{key.words} * 4) == 0;
}

std::string TextOf(const std::uint8_t* p, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Looks for an entry of the folder by key; folders or files only.
bool Lookup(const ArchiveRecord& a, std::uint64_t folder, const NameKey& key, bool wantFolder,
            ArchiveFileEntry* out) {
    if (!key.fits) return false;
    ArchiveDirectoryEntry f;
    if (!ReadFolder(a, folder, &f)) return false;
    for (std::uint64_t i = 0; i < f.count; ++i) {
        ArchiveFileEntry e;
        if (!FolderEntry(a, f, i, &e)) return false;
        // Folders and files share a table. The attribute check keeps a file from being entered and
        // a folder from being returned as a file.
        if (e.IsFolder() != wantFolder) continue;
        if (!NameMatches(a, e, key)) continue;
        // A matching folder is accepted only if its own record can be read, so Enter never moves
        // to an unreadable folder.
        if (wantFolder) {
            ArchiveDirectoryEntry sub;
            if (!ReadFolder(a, e.dataOffset, &sub)) return false;
        }
        *out = e;
        return true;
    }
    return false;
}

bool Enter(const ArchiveRecord& a, std::uint64_t& folder, const NameKey& key) {
    ArchiveFileEntry e;
    if (!Lookup(a, folder, key, true, &e)) return false;
    folder = e.dataOffset;
    return true;
}

enum class Walked { AllEntered, StoppedAtLast, StoppedEarlier };

// Component by component from the left; `folder` ends where the walk stops
// and `key` holds the key of the last component handled.
Walked Walk(const ArchiveRecord& a, const char* path, std::uint64_t& folder, NameKey& key) {
    std::size_t p = 0;
    while (path[p] != 0) {
        if (IsSeparator(path[p])) {
            folder = 0;   // a leading separator, or two in a row: the root
            ++p;
            continue;
        }
        std::size_t length = 0;
        Archive::MakeNameKey(path + p, a, &key, &length);
        // last is true when no separator follows, so a miss there is StoppedAtLast, which
        // FindEntry treats as "look this up as a file".
        const bool last = path[p + length] == 0;
        // Enter moves folder only on success, so after a miss folder is the last folder reached.
        if (!Enter(a, folder, key)) return last ? Walked::StoppedAtLast : Walked::StoppedEarlier;
        p += length;
        if (path[p] != 0) ++p;   // the separator; one at the very end ends the walk
    }
    return Walked::AllEntered;
}

bool HasSeparator(const char* text) {
    for (; *text; ++text)
        if (IsSeparator(*text)) return true;
    return false;
}

void FillTime(std::uint64_t fileTime, int out[6]) {
    // 100-ns steps since 1601 to seconds since 1970.
    constexpr std::int64_t kEpochGap = 11644473600;
    // The file time is first truncated to whole seconds. Times before 1970 come out negative.
    const std::int64_t seconds = static_cast<std::int64_t>(fileTime / 10000000) - kEpochGap;
    FillFindTime(static_cast<std::time_t>(seconds), out);
}

}  // namespace

std::unique_ptr<ArchiveSource> OpenStreamSource(const StreamFunctions& set, const char16_t* path) {
    // A handle of 0 means the open failed.
    StreamHandle s = set.open(path, 0, 1, 0);
    if (s == 0) return nullptr;
    std::int64_t size = -1;
    // The size is found by seeking to the end and reading the position. The stream is then
    // rewound, and the handle is closed if either step fails.
    if (set.seek(s, 0, kSeekEnd) == 0) size = set.tell(s);
    if (size < 0 || set.seek(s, 0, kSeekSet) != 0) {
        set.close(s);
        return nullptr;
    }
    return std::make_unique<StreamSource>(set, s, static_cast<std::uint64_t>(size));
}

std::unique_ptr<ArchiveSource> MakeMemorySource(std::vector<std::uint8_t> bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

namespace Archive {

int OpenFromFile(ArchiveRecord& archive, const StreamFunctions& plainSet, const char16_t* path,
                 const char* keyString) {
    // An archive that is already open is left untouched. path is recorded only after the open
    // succeeds.
    if (archive.IsOpen() || path == nullptr) return kNoFile;
    auto source = OpenStreamSource(plainSet, path);
    if (!source) return kNoFile;
    if (const int r = OpenFromSource(archive, std::move(source), keyString); r != 0) return r;
    archive.path = path;
    return 0;
}

int OpenFromSource(ArchiveRecord& archive, std::unique_ptr<ArchiveSource> source,
                   const char* keyString) {
    if (archive.IsOpen() || !source) return kNotAnArchive;
    const std::uint64_t fileSize = source->Size();
    ArchiveKey key = ArchiveKey::Create(keyString);

    std::uint8_t head[48] = {};
    // Only the first 4 bytes are read first: the magic decides which key to use before the rest of
    // the header is read.
    if (source->ReadAt(0, head, 4) != 4) return fileSize < 4 ? kCutShort : kNotAnArchive;
    std::uint8_t first[4];
    std::memcpy(first, head, 4);
    // The key is applied by position in the stream, so each part is unscrambled at the offset
    // where it was read: 0 here and 4 for the header's rest.
    key.Apply(head, 4, 0);
    if (Load(head, 2) != kMagic) {
        // If the given key fails, the raw bytes are restored from first and retried with the
        // fallback key. A second miss rejects the file.
        key = ArchiveKey::Fallback();
        std::memcpy(head, first, 4);
        key.Apply(head, 4, 0);
        if (Load(head, 2) != kMagic) return kNotAnArchive;
    }
    const auto version = static_cast<std::uint16_t>(Load(head + 2, 2));
    if (version > kNewestVersion) return kNotAnArchive;
    // Header sizes are 48 bytes for version 6, 28 for versions 4 and 5, and 24 before that. The
    // extra 4 from version 4 is the code page.
    const std::size_t headerSize = version == 6 ? 48 : version >= 4 ? 28 : 24;
    if (source->ReadAt(4, head + 4, headerSize - 4) != headerSize - 4)
        return fileSize < headerSize ? kCutShort : kNotAnArchive;
    key.Apply(head + 4, headerSize - 4, 4);

    ArchiveRecord& a = archive;
    a.version = version;
    a.newLayout = version == 6;
    a.tablesSize = Load(head + 4, 4);
    if (a.newLayout) {
        a.dataStart = Load(head + 8, 8);
        a.tablesOffset = Load(head + 16, 8);
        a.fileTableOffset = Load(head + 24, 8);
        a.directoryTableOffset = Load(head + 32, 8);
        a.headerCodePage = Load(head + 40, 8);
    } else {
        a.dataStart = Load(head + 8, 4);
        a.tablesOffset = Load(head + 12, 4);
        a.fileTableOffset = Load(head + 16, 4);
        a.directoryTableOffset = Load(head + 20, 4);
        a.headerCodePage = version >= 4 ? Load(head + 24, 4) : 0;
    }
    a.codePage = SettleCodePage(version, a.headerCodePage);
    a.key = key;

    // The tables block must lie inside the file, and the two tables inside
    // the block, with room for the root folder's record.
    if (!FitsWithin(a.tablesOffset, a.tablesSize, fileSize)) {
        archive.tables.clear();
        return kCutShort;
    }
    // fileTableOffset may equal tablesSize. The directory table must hold at least one folder
    // record so the root at offset 0 can be read.
    if (a.fileTableOffset > a.tablesSize ||
        !FitsWithin(a.directoryTableOffset, FolderRecordSize(a), a.tablesSize)) {
        archive.tables.clear();
        return kNotAnArchive;
    }
    a.tables.resize(static_cast<std::size_t>(a.tablesSize));
    if (source->ReadAt(a.tablesOffset, a.tables.data(), a.tables.size()) != a.tables.size()) {
        // Swapping with an empty vector also frees the buffer, which clear would keep.
        std::vector<std::uint8_t>().swap(a.tables);
        return kCutShort;   // the file shrank since its size was taken
    }
    // From version 5 the tables' keystream starts at 0. Earlier versions start it at the tables'
    // file offset, so tables at 1000 in version 4 start at 1000.
    key.Apply(a.tables.data(), a.tables.size(), version >= 5 ? 0 : a.tablesOffset);
    // A successful open always starts at the root folder.
    a.currentFolder = 0;
    a.source = std::move(source);
    return 0;
}

int Close(ArchiveRecord& archive) {
    archive.source.reset();
    // The swap frees the tables' memory.
    std::vector<std::uint8_t>().swap(archive.tables);
    archive.path.clear();
    archive.currentFolder = 0;
    return 0;
}

int MakeNameKey(const char* text, const ArchiveRecord& archive, NameKey* out,
                std::size_t* byteLength) {
    std::size_t n = 0;
    std::uint32_t sum = 0;
    std::size_t i = 0;
    bool fits = true;
    auto put = [&](std::uint8_t b) {
        // One byte is kept free, so at most kCapacity - 1 bytes are stored. Bytes past that still
        // count toward n and the checksum.
        if (n < NameKey::kCapacity - 1) {
            out->name[n] = b;
        } else {
            fits = false;
        }
        ++n;
        sum += b;
    };
    while (text[i] != 0 && !IsSeparator(text[i])) {
        auto b = static_cast<std::uint8_t>(text[i]);
        // A lead byte and its trail byte are copied as a pair without case folding. A lead byte
        // with nothing after it is taken alone.
        if (IsLeadByte(archive.codePage, b) && text[i + 1] != 0) {
            put(b);
            put(static_cast<std::uint8_t>(text[i + 1]));
            i += 2;
            continue;
        }
        put(b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 'a' + 'A') : b);
        ++i;
    }
    out->fits = fits;
    if (fits) {
        // Padding always adds at least one zero byte. For example, "abc" gives n = 3, padded 4,
        // words 1 and checksum 'A' + 'B' + 'C' = 198. Four bytes pad to 8, giving 2 words.
        const std::size_t padded = (n / 4 + 1) * 4;
        std::memset(out->name + n, 0, padded - n);
        out->words = static_cast<std::uint16_t>(padded / 4);
    } else {
        out->words = 0;
    }
    out->checksum = static_cast<std::uint16_t>(sum);
    // byteLength is the number of input bytes used before the separator or the end, which Walk
    // uses to step to the next component.
    if (byteLength) *byteLength = i;
    return 0;
}

int EnterFolder(ArchiveRecord& archive, const NameKey& key) {
    return Enter(archive, archive.currentFolder, key) ? 0 : -1;
}

int WalkPath(ArchiveRecord& archive, const char* path, bool restore, NameKey* out) {
    NameKey local;
    NameKey& key = out ? *out : local;
    const std::uint64_t start = archive.currentFolder;
    // "." changes nothing, and a lone separator goes to the root.
    if (std::strcmp(path, ".") == 0) return 0;
    if (std::strcmp(path, "\\") == 0 || std::strcmp(path, "/") == 0) {
        archive.currentFolder = 0;
        return 0;
    }
    if (std::strcmp(path, "..") == 0) {
        ArchiveDirectoryEntry f;
        // The parent's record must also be readable before currentFolder moves, so a failed ".."
        // leaves it as it was.
        if (!ReadFolder(archive, archive.currentFolder, &f) || f.parent == ArchiveRecord::kNoParent)
            return -1;
        ArchiveDirectoryEntry parent;
        if (!ReadFolder(archive, f.parent, &parent)) return -1;
        archive.currentFolder = f.parent;
        return 0;
    }
    // A single component is entered directly. On failure currentFolder is unchanged, whatever
    // restore says.
    if (!HasSeparator(path)) {
        MakeNameKey(path, archive, &key, nullptr);
        return EnterFolder(archive, key);
    }
    std::uint64_t folder = archive.currentFolder;
    if (Walk(archive, path, folder, key) == Walked::AllEntered) {
        archive.currentFolder = folder;
        return 0;
    }
    // With restore false, a failed walk leaves currentFolder at the deepest folder it reached.
    archive.currentFolder = restore ? start : folder;
    return -1;
}

bool FindEntry(ArchiveRecord& archive, const char* path, ArchiveFileEntry* out) {
    if (path == nullptr) return false;
    // Nothing here moves the archive's current folder, so a search never
    // disturbs another.
    std::uint64_t folder = archive.currentFolder;
    NameKey key;
    if (HasSeparator(path)) {
        // Only StoppedAtLast leaves a file name to look up. A path ending in a separator or naming
        // a folder is not a file.
        if (Walk(archive, path, folder, key) != Walked::StoppedAtLast) return false;
    } else {
        MakeNameKey(path, archive, &key, nullptr);
    }
    return Lookup(archive, folder, key, false, out);
}

std::size_t ReadScrambled(ArchiveRecord& archive, void* buffer, std::size_t length,
                          std::uint64_t archivePosition, std::uint64_t keyPosition) {
    if (!archive.source) return 0;
    std::size_t got = archive.source->ReadAt(archivePosition, buffer, length);
    // Only the bytes actually read are unscrambled, starting at keyPosition.
    archive.key.Apply(buffer, got, keyPosition);
    return got;
}

std::uint64_t StoredKeyPosition(const ArchiveRecord& archive, const ArchiveFileEntry& entry,
                                std::uint64_t offset) {
    // Through version 4 the key position is the byte's file position. Version 5 uses the entry
    // size plus offset cut to 32 bits, and version 6 uses it in full: size 300 and offset 10 give
    // 310.
    if (archive.version <= 4) return archive.dataStart + entry.dataOffset + offset;
    if (archive.version == 5) return static_cast<std::uint32_t>(entry.size + offset);
    return entry.size + offset;
}

bool StoredRange(const ArchiveRecord& archive, const ArchiveFileEntry& entry, std::uint64_t* position,
                 std::uint64_t* length) {
    if (!archive.source) return false;
    const std::uint64_t fileSize = archive.source->Size();
    // Compressed entries occupy compressedSize bytes in the file, and others occupy size.
    const std::uint64_t stored = entry.compressed ? entry.compressedSize : entry.size;
    if (!FitsWithin(archive.dataStart, entry.dataOffset, fileSize)) return false;
    const std::uint64_t at = archive.dataStart + entry.dataOffset;
    if (!FitsWithin(at, stored, fileSize)) return false;
    *position = at;
    *length = stored;
    return true;
}

bool ListFolder(const ArchiveRecord& archive, std::uint64_t folder, std::vector<FolderItem>& out) {
    // out is cleared first, and it can hold a partial listing when false is returned.
    out.clear();
    ArchiveDirectoryEntry f;
    if (!ReadFolder(archive, folder, &f)) return false;
    for (std::uint64_t i = 0; i < f.count; ++i) {
        FolderItem item;
        NameView n;
        if (!FolderEntry(archive, f, i, &item.entry) || !ReadName(archive, item.entry.nameOffset, &n))
            return false;
        item.name = TextOf(n.written, std::size_t{n.words} * 4);
        out.push_back(std::move(item));
    }
    return true;
}

bool ToArchiveText(std::uint32_t codePage, std::u16string_view text, std::string& out) {
    // UTF-8 archives convert fully and UTF-16 code pages are refused. Any other code page accepts
    // only ASCII text and rejects anything above 0x7F.
    if (codePage == 65001) return GamePath::ToUtf8(text, out);
    if (codePage == 1200 || codePage == 1201) return false;
    out.clear();
    for (char16_t c : text) {
        if (c >= 0x80) return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

std::u16string FromArchiveText(std::uint32_t codePage, std::string_view text) {
    if (codePage == 65001) return GamePath::ToUtf16(text);
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        // A lead byte swallows its trail byte, so each double-byte character becomes one U+FFFD.
        // Any other byte from 0x80 up becomes one U+FFFD by itself.
        if (IsLeadByte(codePage, b) && i + 1 < text.size()) ++i;
        out.push_back(u'\uFFFD');
    }
    return out;
}

// ---- Folder search ----

struct Search {
    ArchiveRecord* archive = nullptr;
    // The search lists "." after the folder's entries, and ".." too for any folder but the root.
    std::vector<FolderItem> items;   // the folder's entries, then "." and ".."
    std::string pattern;             // upper-cased
    std::size_t next = 0;
};

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// "*" runs up to the first character equal to the pattern character after
// it, without trying later ones; "?" is any one byte.
bool PatternMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            if (p == pattern.size()) return true;
            if (pattern[p] != '?') {
                while (n < name.size() && name[n] != pattern[p]) ++n;
                if (n == name.size()) return false;
            }
            continue;
        }
        if (n >= name.size()) return false;
        if (pattern[p] != '?' && pattern[p] != name[n]) return false;
        ++p;
        ++n;
    }
    return n == name.size();
}

void FillRecord(const Search& s, const FolderItem& item, StreamFindRecord* out) {
    *out = StreamFindRecord{};
    std::u16string name = FromArchiveText(s.archive->codePage, item.name);
    // Names longer than 259 characters are cut, leaving room for the terminator.
    const std::size_t n = std::min<std::size_t>(name.size(), 259);
    std::copy_n(name.begin(), n, out->name);
    out->name[n] = 0;
    out->isDirectory = item.entry.IsFolder() ? 1 : 0;
    out->size = item.entry.IsFolder() ? 0 : static_cast<std::int64_t>(item.entry.size);
    // Both times are left zeroed when both are 0. Otherwise both are filled, even if one of them
    // is 0.
    if (item.entry.created || item.entry.written) {
        FillTime(item.entry.created, out->created);
        FillTime(item.entry.written, out->written);
    }
}

}  // namespace

Search* FindFirst(ArchiveRecord& archive, const char* pattern, StreamFindRecord* out) {
    if (pattern == nullptr || out == nullptr) return nullptr;
    std::string_view text(pattern);
    // Cuts at the last separator or colon. Everything before it is the folder to search and
    // everything after it is the pattern.
    const std::size_t cut = text.find_last_of("\\/:");
    std::string folderPart = cut == std::string_view::npos ? "" : Upper(text.substr(0, cut));
    auto s = std::make_unique<Search>();
    s->archive = &archive;
    s->pattern = Upper(cut == std::string_view::npos ? text : text.substr(cut + 1));
    const std::uint64_t start = archive.currentFolder;
    std::uint64_t folder = start;
    if (!folderPart.empty()) {
        // The walk restores on failure, and currentFolder is set back after success too, so a
        // search never moves it.
        if (WalkPath(archive, folderPart.c_str(), true, nullptr) != 0) return nullptr;
        folder = archive.currentFolder;
        archive.currentFolder = start;
    }
    // Each early return drops the unique_ptr, which frees the Search.
    if (!ListFolder(archive, folder, s->items)) return nullptr;
    FolderItem dot;
    dot.entry.attributes = ArchiveFileEntry::kFolder;
    dot.name = ".";
    s->items.push_back(dot);
    if (folder != 0) {
        dot.name = "..";
        s->items.push_back(dot);
    }
    // A search with no first match returns nullptr. Otherwise the caller owns the Search and must
    // pass it to FindClose.
    if (FindNext(s.get(), out) != 0) return nullptr;
    return s.release();
}

int FindNext(Search* search, StreamFindRecord* out) {
    if (search == nullptr || out == nullptr) return -1;
    while (search->next < search->items.size()) {
        // next advances before the test, so each item is tried once across all calls.
        const FolderItem& item = search->items[search->next++];
        // Both sides are upper-cased, so matching ignores ASCII case.
        if (!PatternMatches(search->pattern, Upper(item.name))) continue;
        FillRecord(*search, item, out);
        return 0;
    }
    return -1;
}

void FindClose(Search* search) { delete search; }

}  // namespace Archive

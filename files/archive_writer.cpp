/*
 * Builds a whole data archive in memory from a tree of nodes: a header, then the scrambled file
 * bytes, then one scrambled block holding the name, entry and folder tables. A first pass numbers
 * folders breadth-first, so each folder's entry run and parent offset are known before the second
 * pass writes entries, names and data in that same order. Layout gives each version's field
 * widths, with 64-bit fields from version 6. Any value too big for them makes the result empty.
 */
#include "files/archive_writer.h"

#include <cstring>

#include "files/archive_key.h"
#include "files/lz.h"

namespace {

// Least significant byte first: 0x5844 with 2 bytes appends 0x44, then 0x58.
void Put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Sizes match what Put writes. An entry is name, attribute, three 8-byte times, offset, size and,
// from version 2, a compressed size: 4+4+24+4+4 = 40 bytes in version 1, 44 in versions 2 to 5,
// and 64 when wide.
struct Layout {
    int version;
    bool wide;   // 64-bit fields
    int word() const { return wide ? 8 : 4; }
    std::size_t headerSize() const { return wide ? 48 : version >= 4 ? 28 : 24; }
    std::size_t entrySize() const { return wide ? 64 : version <= 1 ? 40 : 44; }
    std::size_t folderSize() const { return wide ? 32 : 16; }
};

// Returns the record's offset in the name table. The record is a word count, a 16-bit wrapping sum
// of the upper-cased bytes, then the upper-cased and original names, each zero-padded to words*4
// bytes. Since words = size/4 + 1, there is always one zero or more: a 4-byte name takes 8 bytes
// per copy. Only a to z are upper-cased.
std::uint64_t AddName(std::vector<std::uint8_t>& names, const std::string& name) {
    const std::uint64_t at = names.size();
    const std::size_t words = name.size() / 4 + 1;
    std::string upper = name;
    std::uint16_t sum = 0;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(c));
    }
    Put(names, words, 2);
    Put(names, sum, 2);
    for (const std::string* copy : {static_cast<const std::string*>(&upper), &name}) {
        names.insert(names.end(), copy->begin(), copy->end());
        names.insert(names.end(), words * 4 - copy->size(), 0);
    }
    return at;
}

}  // namespace

std::vector<std::uint8_t> BuildArchive(const ArchiveNode& root, const ArchiveWriteOptions& options) {
    const Layout L{options.version, options.version >= 6};
    const ArchiveKey key = ArchiveKey::Create(options.keyString);
    const std::uint64_t limit = L.wide ? ~std::uint64_t{0} : 0xFFFFFFFFu;
    const std::uint64_t storedMark = limit;   // compressed size of a stored file

    // Folders in breadth-first order; each folder's entries lie together.
    std::vector<const ArchiveNode*> folders{&root};
    // Parents hold the byte offset of the parent's folder record, all ones for the root. Growing
    // folders moves only pointers, never the nodes they point to.
    std::vector<std::uint64_t> parents{~std::uint64_t{0}};
    std::vector<std::uint64_t> firstEntry;
    std::vector<std::uint8_t> names, files, dirs, data;
    AddName(names, "");   // the root's own name, never looked up

    std::uint64_t entryIndex = 0;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        // The byte offset of this folder's first entry in the file table, counted in the order the
        // second pass writes entries.
        firstEntry.push_back(entryIndex * L.entrySize());
        entryIndex += folders[f]->children.size();
        for (const ArchiveNode& child : folders[f]->children) {
            if (child.folder) {
                folders.push_back(&child);
                parents.push_back(f * L.folderSize());
            }
        }
    }

    // Child folders are met in the order the first pass queued them, so the n-th is folders[n].
    // Its entry's data offset is that folder record's offset.
    std::size_t nextFolder = 1;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        for (const ArchiveNode& child : folders[f]->children) {
            const std::uint64_t nameAt = AddName(names, child.name);
            std::uint64_t dataOffset = 0, size = 0, compressedSize = storedMark;
            if (child.folder) {
                dataOffset = nextFolder++ * L.folderSize();
            } else {
                std::vector<std::uint8_t> stored = child.data;
                size = child.data.size();
                // Packed bytes are kept only when strictly smaller. Otherwise compressedSize keeps
                // the all-ones mark and the bytes go in as they are.
                if (options.compress && options.version >= 2 && !child.data.empty()) {
                    std::vector<std::uint8_t> packed = Lz::Encode(child.data.data(), child.data.size());
                    if (!packed.empty() && packed.size() < child.data.size()) {
                        compressedSize = packed.size();
                        stored = std::move(packed);
                    }
                }
                dataOffset = data.size();
                // Below version 6, a file of 2^32 bytes or more, or one starting past 32-bit
                // range, cannot be written.
                if (size > limit || dataOffset > limit) return {};
                // Stored bytes are keyed by position in the file, or from
                // version 5 on from the file's size.
                const std::uint64_t headerSize = L.headerSize();
                // The packed bytes are keyed. In version 4, a file at data offset 0 is keyed from
                // 28, phase 28 % 12 = 4. In version 6, a 100-byte file is keyed from 100.
                std::uint64_t keyAt = options.version <= 4 ? headerSize + dataOffset
                                      : options.version == 5 ? static_cast<std::uint32_t>(size)
                                                             : size;
                key.Apply(stored.data(), stored.size(), keyAt);
                data.insert(data.end(), stored.begin(), stored.end());
            }
            Put(files, nameAt, L.word());
            // Attribute 0x10 marks a folder and 0x20 a file. All three time fields take writeTime.
            Put(files, child.folder ? 0x10 : 0x20, L.word());
            Put(files, child.writeTime, 8);
            Put(files, child.writeTime, 8);
            Put(files, child.writeTime, 8);
            Put(files, dataOffset, L.word());
            Put(files, size, L.word());
            if (options.version >= 2) Put(files, compressedSize, L.word());
        }
    }
    for (std::size_t f = 0; f < folders.size(); ++f) {
        Put(dirs, f * L.folderSize(), L.word());
        Put(dirs, parents[f], L.word());
        Put(dirs, folders[f]->children.size(), L.word());
        Put(dirs, firstEntry[f], L.word());
    }

    const std::uint64_t dataStart = L.headerSize();
    const std::uint64_t tablesOffset = dataStart + data.size();
    const std::uint64_t fileTable = names.size();
    const std::uint64_t dirTable = names.size() + files.size();
    std::vector<std::uint8_t> tables = std::move(names);
    tables.insert(tables.end(), files.begin(), files.end());
    tables.insert(tables.end(), dirs.begin(), dirs.end());
    // The header holds the table size in 4 bytes even when wide.
    if (tables.size() > 0xFFFFFFFFu || tablesOffset > limit) return {};

    std::vector<std::uint8_t> out;
    Put(out, 0x5844, 2);
    Put(out, static_cast<std::uint64_t>(options.version), 2);
    Put(out, tables.size(), 4);
    Put(out, dataStart, L.word());
    Put(out, tablesOffset, L.word());
    Put(out, fileTable, L.word());
    Put(out, dirTable, L.word());
    if (L.wide || options.version >= 4) Put(out, options.codePage, L.word());
    key.Apply(out.data(), out.size(), 0);
    // Up to version 4 the tables are keyed from their own position in the file, later from 0. The
    // header is always keyed from 0.
    key.Apply(tables.data(), tables.size(), options.version <= 4 ? tablesOffset : 0);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), tables.begin(), tables.end());
    return out;
}

// Fuzz target: any bytes as a data archive (opened with the build's key) and
// as a packed LZ stream. Every file the archive lists is opened and read
// whole; lookups and folder searches run on fixed names.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/archive_file.h"
#include "files/lz.h"

namespace {

void ReadEverything(ArchiveRecord& archive, std::uint64_t folder, const std::string& inner,
                    std::set<std::uint64_t>& visited) {
    if (!visited.insert(folder).second || visited.size() > 64) return;
    std::vector<Archive::FolderItem> items;
    if (!Archive::ListFolder(archive, folder, items)) return;
    std::size_t n = 0;
    for (const Archive::FolderItem& item : items) {
        if (++n > 64) break;
        const std::string path = inner.empty() ? item.name : inner + "\\" + item.name;
        if (item.entry.IsFolder()) {
            ReadEverything(archive, item.entry.dataOffset, path, visited);
            continue;
        }
        ArchiveFile file;
        if (file.Open(archive, path.c_str()) != 0) continue;
        std::vector<std::uint8_t> buffer(4096);
        while (file.Read(buffer.data(), buffer.size()) != 0) {
        }
        file.Seek(-7, 2);
        file.Read(buffer.data(), 3);
        file.Close();
    }
}

void FuzzArchive(std::vector<std::uint8_t> bytes) {
    ArchiveRecord archive;
    if (Archive::OpenFromSource(archive, MakeMemorySource(std::move(bytes)), GALVORNE_ARCHIVE_KEY) != 0) return;
    std::set<std::uint64_t> visited;
    ReadEverything(archive, 0, "", visited);
    for (const char* name : {"gadget\\Talk.txt", "A/B/C", "\\x", "..", ".", "\\", "a\\\\b"}) {
        ArchiveFileEntry entry;
        Archive::FindEntry(archive, name, &entry);
        Archive::WalkPath(archive, name, true, nullptr);
    }
    archive.currentFolder = 0;
    StreamFindRecord record;
    if (Archive::Search* s = Archive::FindFirst(archive, "*", &record)) {
        for (int i = 0; i < 64 && Archive::FindNext(s, &record) == 0; ++i) {
        }
        Archive::FindClose(s);
    }
    Archive::Close(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);

    // As a packed stream: the head decides the destination, within the cap.
    const std::int64_t decoded = Archive::Decompress(data, size, nullptr, 0);
    if (decoded >= 0 && decoded <= (1 << 24)) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(decoded));
        Archive::Decompress(data, size, out.data(), out.size());
    }

    // As an archive, and as the plain bytes of one: keyed whole from 0, as
    // versions before 5 key every byte, so old headers are easy to reach.
    FuzzArchive(bytes);
    ArchiveKey::Create(GALVORNE_ARCHIVE_KEY).Apply(bytes.data(), bytes.size(), 0);
    FuzzArchive(std::move(bytes));
    return 0;
}

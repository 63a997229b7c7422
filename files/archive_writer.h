// Writes data archives: used by the packer and by tests. Any version the
// reader accepts can be written; the packer writes the newest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ArchiveNode {
    std::string name;   // as written, in the archive's code page
    bool folder = false;
    std::vector<std::uint8_t> data;
    std::vector<ArchiveNode> children;
    std::uint64_t writeTime = 0;   // Windows file time
};

struct ArchiveWriteOptions {
    int version = 6;
    std::uint32_t codePage = 65001;   // written from version 4
    const char* keyString = nullptr;  // null: the no-key-string key
    bool compress = true;             // LZ where smaller (from version 2)
};

// The whole archive of the root folder's children. Empty when a size does not
// fit the version's fields.
std::vector<std::uint8_t> BuildArchive(const ArchiveNode& root, const ArchiveWriteOptions& options);

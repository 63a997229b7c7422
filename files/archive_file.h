// One file inside an open archive, read as a stream. A packed file is
// unpacked whole at open, so the text reader's many small reads are copies;
// a stored file is read from the archive on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "files/archive.h"

class ArchiveFile {
public:
    // 0, or -1 when the archive has no such file or it is refused (data
    // outside the archive, a damaged packed stream).
    int Open(ArchiveRecord& archive, const char* innerName);
    // Returns the bytes delivered: never more than were really read.
    std::size_t Read(void* buffer, std::size_t length);
    int Seek(std::int64_t offset, int origin);   // 0, -1 for an unknown origin
    std::uint64_t Tell() const { return position_; }
    int AtEof() const { return atEnd_ ? -1 : 0; }
    int Poll() const { return 1; }
    int Close();
    // The bytes at the position: the decoded contents of a packed file, a
    // window read ahead of a stored one. Their count; 0 at the end.
    std::size_t Peek(const unsigned char** bytes);

    std::uint64_t Size() const { return entry_.size; }

private:
    ArchiveRecord* archive_ = nullptr;
    ArchiveFileEntry entry_{};
    std::uint64_t storedAt_ = 0;   // absolute position of the stored bytes
    std::unique_ptr<std::uint8_t[]> decoded_;   // a packed file's contents, entry_.size bytes
    // A stored file's bytes from windowStart_, unscrambled.
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    bool atEnd_ = false;
    std::uint64_t position_ = 0;
};

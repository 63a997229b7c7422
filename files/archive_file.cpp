/*
 * Reads one entry of an open archive as a stream. Open finds the entry and checks that its stored
 * bytes lie inside the archive. For an LZ-packed entry it reads the whole packed run, unscrambles
 * it from the key position of byte 0 and unpacks it into decoded_. Read, Peek and Seek then work
 * from position_ alone: they copy from decoded_, or read and unscramble the stored bytes at
 * storedAt_ + position_. Peek keeps a read-ahead window of up to 64 KiB for stored entries, and
 * Close resets every field.
 */
#include "files/archive_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/lz.h"

int ArchiveFile::Open(ArchiveRecord& archive, const char* innerName) {
    // Closing first means a failed open leaves the object closed, because the members below are
    // set only after every check has passed.
    Close();
    ArchiveFileEntry entry;
    if (!archive.IsOpen() || !Archive::FindEntry(archive, innerName, &entry)) return -1;
    std::uint64_t at = 0, stored = 0;
    if (!Archive::StoredRange(archive, entry, &at, &stored)) return -1;
    if (entry.compressed) {
        // The packed length must be the entry's stored size and unpack to
        // exactly the entry's size; the head check caps the size first.
        if (stored < Lz::kHeaderSize || stored > Lz::kMaxDecodedSize * 2) return -1;
        std::uint8_t head[Lz::kHeaderSize];
        // The header is read alone first so that its decoded size can be matched against
        // entry.size before either large buffer is allocated.
        if (Archive::ReadScrambled(archive, head, sizeof head, at,
                                   Archive::StoredKeyPosition(archive, entry, 0)) != sizeof head)
            return -1;
        Lz::Header h;
        if (!Lz::ReadHeader(head, static_cast<std::size_t>(stored), &h) || h.decodedSize != entry.size)
            return -1;
        // Both buffers are written whole before use (or the open fails), so
        // neither is cleared first.
        const auto packedSize = static_cast<std::size_t>(stored);
        const auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(packedSize);
        if (Archive::ReadScrambled(archive, packed.get(), packedSize, at,
                                   Archive::StoredKeyPosition(archive, entry, 0)) != packedSize)
            return -1;
        const auto decodedSize = static_cast<std::size_t>(entry.size);
        auto decoded = std::make_unique_for_overwrite<std::uint8_t[]>(decodedSize);
        if (Archive::Decompress(packed.get(), packedSize, decoded.get(), decodedSize) < 0) return -1;
        // decoded_ takes the buffer only after a successful unpack; on every earlier return it
        // stays empty, as Close left it.
        decoded_ = std::move(decoded);
    }
    archive_ = &archive;
    entry_ = entry;
    storedAt_ = at;
    atEnd_ = false;
    position_ = 0;
    return 0;
}

std::size_t ArchiveFile::Read(void* buffer, std::size_t length) {
    if (!archive_ || atEnd_) return 0;
    // atEnd_ is set only by a read that starts at or past the end, so a read that stops exactly at
    // the end still leaves AtEof at 0 until the next call.
    if (position_ >= entry_.size) {
        atEnd_ = true;
        return 0;
    }
    // Example: size 100, position 90 and length 32 give n = 10.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, entry_.size - position_));
    std::size_t got;
    if (entry_.compressed) {
        std::memcpy(buffer, decoded_.get() + position_, n);
        got = n;
    } else {
        // A stored read may return fewer bytes than asked, and position_ advances only by what
        // actually came back.
        got = Archive::ReadScrambled(*archive_, buffer, n, storedAt_ + position_,
                                     Archive::StoredKeyPosition(*archive_, entry_, position_));
    }
    position_ += got;
    atEnd_ = false;
    return got;
}

std::size_t ArchiveFile::Peek(const unsigned char** bytes) {
    if (!archive_ || atEnd_ || position_ >= entry_.size) return 0;
    if (entry_.compressed) {
        *bytes = decoded_.get() + position_;
        return static_cast<std::size_t>(entry_.size - position_);
    }
    // Example: with size 100000, a window covering [0, 65536) and position 70000, the window is
    // refilled with min(65536, 30000) = 30000 bytes starting at 70000.
    if (position_ < windowStart_ || position_ >= windowStart_ + window_.size()) {
        constexpr std::uint64_t kWindow = 64 * 1024;
        window_.resize(static_cast<std::size_t>(std::min(kWindow, entry_.size - position_)));
        // Shrinking to the count really read keeps a short read from exposing bytes that were
        // never filled.
        window_.resize(Archive::ReadScrambled(*archive_, window_.data(), window_.size(), storedAt_ + position_,
                                              Archive::StoredKeyPosition(*archive_, entry_, position_)));
        windowStart_ = position_;
        if (window_.empty()) return 0;
    }
    *bytes = window_.data() + (position_ - windowStart_);
    return static_cast<std::size_t>(windowStart_ + window_.size() - position_);
}

int ArchiveFile::Seek(std::int64_t offset, int origin) {
    if (!archive_) return -1;
    std::int64_t base;
    switch (origin) {
        case kSeekSet: base = 0; break;
        case kSeekCur: base = static_cast<std::int64_t>(position_); break;
        case kSeekEnd: base = static_cast<std::int64_t>(entry_.size); break;
        default: return -1;
    }
    const auto size = static_cast<std::int64_t>(entry_.size);
    std::int64_t target;
    // On overflow the target is pinned to the end that the offset points toward. In every case the
    // result is clamped instead of failing, so position 4 with offset -10 from kSeekCur lands on
    // 0.
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size;
    position_ = static_cast<std::uint64_t>(std::clamp<std::int64_t>(target, 0, size));
    atEnd_ = false;
    return 0;
}

int ArchiveFile::Close() {
    archive_ = nullptr;
    entry_ = ArchiveFileEntry{};
    decoded_.reset();
    // Swapping with an empty vector releases the window's memory, which clear() would keep.
    std::vector<std::uint8_t>().swap(window_);
    windowStart_ = 0;
    atEnd_ = false;
    position_ = 0;
    return 0;
}

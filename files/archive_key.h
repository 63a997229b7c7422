// The 12-byte key that scrambles every byte of a data archive by position.
#pragma once

#include <cstddef>
#include <cstdint>

struct ArchiveKey {
    static constexpr std::size_t kSize = 12;
    std::uint8_t bytes[kSize];

    // Made from the stored key string (null or empty: no key string). Only
    // the first 12 bytes of the string take part.
    static ArchiveKey Create(const char* keyString);
    // Tried when the made key does not give the archive's magic.
    static ArchiveKey Fallback();

    // XORs a run that starts at the given position in its keyed space;
    // the same call scrambles and unscrambles.
    void Apply(void* buffer, std::size_t length, std::uint64_t position) const;
};

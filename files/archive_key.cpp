#include "files/archive_key.h"

#include <cstring>

namespace {

// These constants are part of the archive format: the packer and the game
// must agree on them, so never change them without repacking every archive.
constexpr std::uint8_t kFillByte = 0xAA;       // every key byte without a key string
constexpr std::uint8_t kFallbackByte = 0x3C;   // every byte of the fallback key

enum Op : std::uint8_t { kNot, kRot, kXor, kRotNot, kRotXor };
struct Step {
    Op op;
    std::uint8_t rotate;
    std::uint8_t xorByte;
};
constexpr Step kSteps[ArchiveKey::kSize] = {
    {kNot, 0, 0},    {kRot, 4, 0},    {kXor, 0, 0x8A}, {kRotNot, 3, 0},
    {kRot, 1, 0},    {kXor, 0, 0x3D}, {kNot, 0, 0},    {kRotXor, 5, 0xC6},
    {kRot, 2, 0},    {kXor, 0, 0x71}, {kRotNot, 6, 0}, {kRotXor, 7, 0x1F},
};

std::uint8_t RotateLeft(std::uint8_t v, unsigned n) {
    n &= 7;
    return n == 0 ? v : static_cast<std::uint8_t>((v << n) | (v >> (8 - n)));
}

}  // namespace

ArchiveKey ArchiveKey::Create(const char* keyString) {
    ArchiveKey key;
    std::size_t length = keyString ? std::strlen(keyString) : 0;
    if (length > kSize) length = kSize;
    for (std::size_t i = 0; i < kSize; ++i)
        key.bytes[i] = length ? static_cast<std::uint8_t>(keyString[i % length]) : kFillByte;
    for (std::size_t i = 0; i < kSize; ++i) {
        const Step& s = kSteps[i];
        std::uint8_t& b = key.bytes[i];
        switch (s.op) {
            case kNot: b = static_cast<std::uint8_t>(~b); break;
            case kRot: b = RotateLeft(b, s.rotate); break;
            case kXor: b ^= s.xorByte; break;
            case kRotNot: b = static_cast<std::uint8_t>(~RotateLeft(b, s.rotate)); break;
            case kRotXor: b = RotateLeft(b, s.rotate) ^ s.xorByte; break;
        }
    }
    return key;
}

ArchiveKey ArchiveKey::Fallback() {
    ArchiveKey key;
    std::memset(key.bytes, kFallbackByte, kSize);
    return key;
}

void ArchiveKey::Apply(void* buffer, std::size_t length, std::uint64_t position) const {
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t phase = static_cast<std::size_t>(position % kSize);
    // Single bytes until the key phase is aligned, then 12 bytes at a time.
    while (length && phase) {
        *p++ ^= bytes[phase];
        phase = (phase + 1) % kSize;
        --length;
    }
    std::uint32_t words[3];
    std::memcpy(words, bytes, kSize);
    while (length >= kSize) {
        std::uint32_t v[3];
        std::memcpy(v, p, kSize);
        v[0] ^= words[0];
        v[1] ^= words[1];
        v[2] ^= words[2];
        std::memcpy(p, v, kSize);
        p += kSize;
        length -= kSize;
    }
    for (std::size_t i = 0; i < length; ++i) p[i] ^= bytes[i];
}

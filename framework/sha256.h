// SHA-256 (FIPS 180-4), used to stamp and check save files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class GflSHA256 {
public:
    GflSHA256() { Reset(); }
    virtual ~GflSHA256() = default;

    virtual void Reset();
    // Feeds bytes; any split of a message gives the same digest.
    virtual void Update(const void* data, std::uint32_t length);
    // Pads and processes the last block(s); the state then holds the digest.
    virtual void Final();
    // The state as 64 lower-case hex characters, H0 first. Call after Final.
    virtual std::u16string HexDigest() const;

    // The 32 digest bytes, big-endian per word. Call after Final.
    void Digest(std::uint8_t out[32]) const;

    // Whether the processor's SHA instructions run the rounds when it has
    // them (the default); tests turn them off to check the portable rounds.
    static void UseShaInstructions(bool on);

private:
    void Blocks(const std::uint8_t* blocks, std::uint32_t count);
    void Block(const std::uint8_t* block);

    std::uint32_t state_[8];
    std::uint32_t bitsLow_;
    std::uint32_t bitsHigh_;
    std::uint8_t buffer_[64];
    std::uint32_t buffered_;
};

// The hex digest of one buffer (lengths above 4 GiB are fed in pieces).
std::u16string Sha256Hex(const void* data, std::size_t length);

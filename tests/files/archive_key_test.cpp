/*
 * Checks ArchiveKey in three ways: how Create turns a key string into twelve bytes, how the
 * resulting keys differ from each other and from Fallback, and that Apply matches a plain XOR
 * indexed by position however a buffer is split into runs. Reference restates the XOR rule on its
 * own. ApplyMatchesTheRuleOverAnySplit compares Apply against it at start positions chosen near
 * the 12-byte period and the 32-bit and 64-bit limits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "files/archive_key.h"

namespace {

TEST(ArchiveKey, ShortKeyStringRepeatsToTwelveBytes) {
    // "ABCDE" fills the key as ABCDE ABCDE AB before the per-position step.
    const ArchiveKey a = ArchiveKey::Create("ABCDE");
    const ArchiveKey b = ArchiveKey::Create("ABCDEABCDEAB");
    // Equal bytes show that the five-character string was repeated to fill twelve places, not
    // padded.
    EXPECT_EQ(std::memcmp(a.bytes, b.bytes, 12), 0);
    // Only the first 12 bytes of a longer string take part.
    const ArchiveKey c = ArchiveKey::Create("ABCDEABCDEABXYZ");
    EXPECT_EQ(std::memcmp(a.bytes, c.bytes, 12), 0);
    // And they do take part.
    const ArchiveKey d = ArchiveKey::Create("ABCDEABCDEAC");
    EXPECT_NE(std::memcmp(a.bytes, d.bytes, 12), 0);
}

TEST(ArchiveKey, KeysDifferFromOneAnother) {
    const ArchiveKey none = ArchiveKey::Create(nullptr);
    const ArchiveKey empty = ArchiveKey::Create("");
    const ArchiveKey made = ArchiveKey::Create("K7Q2M9XD4PLW");
    const ArchiveKey fallback = ArchiveKey::Fallback();
    // A null pointer and an empty string yield the same twelve bytes, so callers may pass either
    // for no key.
    EXPECT_EQ(std::memcmp(none.bytes, empty.bytes, 12), 0);
    EXPECT_NE(std::memcmp(none.bytes, made.bytes, 12), 0);
    EXPECT_NE(std::memcmp(fallback.bytes, made.bytes, 12), 0);
    EXPECT_NE(std::memcmp(fallback.bytes, none.bytes, 12), 0);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(fallback.bytes[i], fallback.bytes[0]);
}

// Byte i of a run at P is XORed with key[(P + i) mod 12], P 64-bit.
std::vector<std::uint8_t> Reference(const ArchiveKey& key, std::vector<std::uint8_t> data, std::uint64_t p) {
    // The position sum is 64-bit; at the largest test position, 0xFFFFFFFFFFFFF000 plus 999 still
    // stays below 2^64, so no wrap happens here.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= key.bytes[(p + i) % 12];
    return data;
}

TEST(ArchiveKey, ApplyMatchesTheRuleOverAnySplit) {
    const ArchiveKey key = ArchiveKey::Create("K7Q2M9XD4PLW8RT3VB6NZ1HC5J");
    std::mt19937_64 rng(3);
    std::vector<std::uint8_t> data(1000);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    // These positions cover both sides of the 12-byte period (11, 12) and of the 32-bit limit
    // (4294967295 and 2^32 + 7). Apply must therefore reduce the full 64-bit position mod 12, not
    // a truncated one.
    const std::uint64_t positions[] = {0, 5, 11, 12, 4294967295ull, 4294967296ull + 7,
                                       0xFFFFFFFFFFFFF000ull};
    for (std::uint64_t p : positions) {
        const auto expected = Reference(key, data, p);
        auto whole = data;
        key.Apply(whole.data(), whole.size(), p);
        ASSERT_EQ(whole, expected) << p;
        for (int trial = 0; trial < 20; ++trial) {
            auto pieces = data;
            std::size_t at = 0;
            while (at < pieces.size()) {
                // Pieces run from 0 to 39 bytes, zero-length ones included. Each is applied at p +
                // at, and together they must give the same result as one call over the whole
                // buffer.
                std::size_t n = std::min<std::size_t>(rng() % 40, pieces.size() - at);
                key.Apply(pieces.data() + at, n, p + at);
                at += n;
            }
            ASSERT_EQ(pieces, expected) << p;
        }
        // XOR is its own inverse, so a second Apply at the same position must restore the original
        // data.
        key.Apply(whole.data(), whole.size(), p);
        EXPECT_EQ(whole, data) << "applying twice gives the input back";
    }
}

}  // namespace

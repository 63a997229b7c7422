/*
 * Computes SHA-256 digests a piece at a time. Update keeps a 64-bit bit count in two words,
 * buffers partial blocks and passes whole ones to Blocks. Blocks picks the processor's SHA
 * instructions when they are built, allowed by a flag shared by every object, and present;
 * otherwise it uses the portable Block. Final pads the message through Update, and HexDigest or
 * Digest then read the state. Sha256Hex runs all of this for one buffer.
 */
#include "framework/sha256.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// The instruction path is built only where this is defined; elsewhere Blocks always uses Block.
#define GFL_SHA_X86 1
#endif

namespace {

// One constant per round, added in Block and, four at a time, in ShaInstructionBlocks.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Every call here passes n from 2 to 25, so neither shift reaches 32.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#ifdef GFL_SHA_X86
// Asked of the processor itself: not every compiler knows "sha" as a feature.
bool HasShaInstructions() {
    // Runs once, on the first call. The result is false unless leaf 1 reports SSE4.1 and leaf 7
    // reports the SHA extensions, since the code below needs both.
    static const bool yes = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1)) return false;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return (b & bit_SHA) != 0;
    }();
    return yes;
}

// The same rounds with the SHA extensions: the state lives as ABEF and CDGH
// in two registers, and each instruction does two rounds.
__attribute__((target("sha,sse4.1"))) void ShaInstructionBlocks(std::uint32_t state[8], const std::uint8_t* data,
                                                                std::uint32_t count) {
    // Turns each four loaded message bytes into one big-endian word, as Block does with shifts.
    const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    // state_ holds a to h in order, so the loads read DCBA and HGFE from the high lane down; these
    // steps regroup them as ABEF and CDGH.
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i w[4];
        for (int q = 0; q < 4; ++q)
            w[q] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * q)), bigEndian);
        // Sixteen passes of four rounds make the 64; w is a ring of four quads, with quad q in w[q
        // & 3].
        for (int q = 0; q < 16; ++q) {
            const __m128i k = _mm_add_epi32(w[q & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * q)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            // Each sha256rnds2 runs two rounds on the low two words of k; the shuffle brings the
            // high two down for the next pair.
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(k, 0x0E));
            // Words 4q+16 .. 4q+19 from the four quads before them.
            if (q < 12) {
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[q & 3], w[(q + 1) & 3]),
                                                  _mm_alignr_epi8(w[(q + 3) & 3], w[(q + 2) & 3], 4));
                w[q & 3] = _mm_sha256msg2_epu32(sum, w[(q + 3) & 3]);
            }
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
#endif

// A single flag for every object; UseShaInstructions writes it, and Blocks reads it for each run
// of blocks.
bool& ShaInstructionsAllowed() {
    static bool allowed = true;
    return allowed;
}

}  // namespace

void GflSHA256::UseShaInstructions(bool on) { ShaInstructionsAllowed() = on; }

void GflSHA256::Blocks(const std::uint8_t* blocks, std::uint32_t count) {
#ifdef GFL_SHA_X86
    // Both the flag and the processor must allow it; otherwise the blocks go one at a time through
    // Block.
    if (ShaInstructionsAllowed() && HasShaInstructions()) {
        ShaInstructionBlocks(state_, blocks, count);
        return;
    }
#endif
    for (; count > 0; --count, blocks += 64) Block(blocks);
}

void GflSHA256::Reset() {
    static constexpr std::uint32_t kInitial[8] = {
        0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
    };
    std::memcpy(state_, kInitial, sizeof state_);
    bitsLow_ = 0;
    bitsHigh_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    buffered_ = 0;
}

void GflSHA256::Update(const void* data, std::uint32_t length) {
    if (length == 0) return;
    // Example: length 0x20000000 makes length << 3 wrap to 0, so bitsLow_ is unchanged with no
    // carry, while length >> 29 adds 1 to bitsHigh_.
    const std::uint32_t before = bitsLow_;
    bitsLow_ += length << 3;
    if (bitsLow_ < before) ++bitsHigh_;
    bitsHigh_ += length >> 29;
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        // With 200 bytes and an empty buffer, three blocks are hashed straight from the caller's
        // bytes and 8 bytes are buffered.
        if (buffered_ == 0 && length >= 64) {
            // Whole blocks straight from the caller's bytes.
            const std::uint32_t whole = length / 64;
            Blocks(p, whole);
            p += 64 * whole;
            length -= 64 * whole;
            continue;
        }
        const std::uint32_t room = 64 - buffered_;
        const std::uint32_t n = length < room ? length : room;
        std::memcpy(buffer_ + buffered_, p, n);
        buffered_ += n;
        p += n;
        length -= n;
        if (buffered_ == 64) {
            Blocks(buffer_, 1);
            buffered_ = 0;
        }
    }
}

void GflSHA256::Final() {
    std::uint8_t lengthBytes[8];
    // The length is taken before padding, because the padding goes through Update and raises the
    // counts too; the high word comes first, each word big-endian.
    const std::uint32_t words[2] = {bitsHigh_, bitsLow_};
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < 4; ++i) {
            lengthBytes[w * 4 + i] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * i));
        }
    }
    const std::uint8_t marker = 0x80, zero = 0;
    // Zeros stop at 56 buffered bytes, leaving room for the 8 length bytes. A 55-byte message ends
    // in one block; a 56-byte one passes 56, so zeros fill and hash that block, and 56 more
    // follow.
    Update(&marker, 1);
    while (buffered_ != 56) Update(&zero, 1);
    Update(lengthBytes, 8);
}

std::u16string GflSHA256::HexDigest() const {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    // Each state word gives eight digits, most significant first: 0x1a2b3c4d becomes "1a2b3c4d".
    std::u16string out(64, u'0');
    for (int w = 0; w < 8; ++w) {
        for (int d = 0; d < 8; ++d) {
            out[static_cast<std::size_t>(w * 8 + d)] = kHex[(state_[w] >> (28 - 4 * d)) & 0xF];
        }
    }
    return out;
}

void GflSHA256::Digest(std::uint8_t out[32]) const {
    for (int w = 0; w < 8; ++w) {
        for (int i = 0; i < 4; ++i) out[w * 4 + i] = static_cast<std::uint8_t>(state_[w] >> (24 - 8 * i));
    }
}

void GflSHA256::Block(const std::uint8_t* block) {
    // Sixteen words are read big-endian from the block, and 48 more are derived from earlier ones.
    std::uint32_t m[64];
    for (int i = 0; i < 16; ++i) {
        m[i] = static_cast<std::uint32_t>(block[i * 4]) << 24 |
               static_cast<std::uint32_t>(block[i * 4 + 1]) << 16 |
               static_cast<std::uint32_t>(block[i * 4 + 2]) << 8 | block[i * 4 + 3];
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotr(m[i - 15], 7) ^ Rotr(m[i - 15], 18) ^ (m[i - 15] >> 3);
        const std::uint32_t s1 = Rotr(m[i - 2], 17) ^ Rotr(m[i - 2], 19) ^ (m[i - 2] >> 10);
        m[i] = m[i - 16] + s0 + m[i - 7] + s1;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    // The rounds work on copies; the block's result is added into state_ only after all 64 of
    // them.
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                                 kRound[i] + m[i];
        const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

std::u16string Sha256Hex(const void* data, std::size_t length) {
    GflSHA256 sha;
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        // Update takes 32-bit lengths, so 5 GiB goes in five pieces. An empty buffer skips the
        // loop and gives the digest of no bytes.
        const std::uint32_t n = length > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(length);
        sha.Update(p, n);
        p += n;
        length -= n;
    }
    sha.Final();
    return sha.HexDigest();
}

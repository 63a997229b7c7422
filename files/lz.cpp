/*
 * Compresses and expands byte buffers in an escape-byte LZ format. A stored buffer is a header
 * (decoded size, stored size, escape byte), then literal bytes copied as they are, broken by
 * tokens that begin with the escape. Lz::Encode picks the escape, finds matches through hash
 * chains, writes tokens through Emitter and fills the header last. Archive::Decompress checks that
 * header through Lz::ReadHeader and replays the tokens into a buffer of exactly the decoded size.
 * Both sides keep a previous distance that starts at zero and changes after every match, so a
 * token can mean "one above the last distance" with no distance bytes; encoder and decoder must
 * update it identically.
 */
#include "files/lz.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Reads four bytes as a little-endian word whatever the machine's order, the layout Store32 writes
// for the header sizes.
std::uint32_t Load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void Store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A match token of three bytes yields at most kMaxMatch bytes; literals one.
std::uint64_t MaxDecodable(std::uint64_t tokenBytes) {
    return tokenBytes * Lz::kMaxMatch / 3 + Lz::kMaxMatch;
}

}  // namespace

// Accepts a header only when its stored size equals the bytes given and its decoded size fits both
// the cap and what the token bytes could produce at most, so a forged size is refused before any
// buffer is made.
bool Lz::ReadHeader(const std::uint8_t* stored, std::size_t storedLength, Header* out) {
    if (!stored || storedLength < kHeaderSize) return false;
    Header h{Load32(stored), Load32(stored + 4), stored[8]};
    if (h.encodedSize != storedLength) return false;
    if (h.decodedSize > kMaxDecodedSize) return false;
    if (h.decodedSize > MaxDecodable(storedLength - kHeaderSize)) return false;
    if (out) *out = h;
    return true;
}

std::int64_t Archive::Decompress(const std::uint8_t* stored, std::size_t storedLength,
                                 std::uint8_t* destination, std::size_t destinationLength) {
    Lz::Header h;
    if (!Lz::ReadHeader(stored, storedLength, &h)) return -1;
    // With no destination the call only reports the decoded size, so a caller can size its buffer
    // and call again.
    if (!destination) return h.decodedSize;
    if (h.decodedSize != destinationLength) return -1;

    const std::uint8_t* in = stored + Lz::kHeaderSize;
    const std::uint8_t* const inEnd = stored + storedLength;
    std::uint8_t* out = destination;
    std::uint8_t* const outEnd = destination + destinationLength;
    const std::uint8_t x = h.escape;
    // Zero before the first match, as in Emitter, so a first width-3 token means distance 1.
    std::size_t previousDistance = 0;

    while (in < inEnd) {
        // Literal run up to the next escape byte. Most runs are short: with
        // sixteen bytes to spare on both sides, the escape is looked for in
        // the next sixteen and they are copied whole, the bytes past the run
        // being written over by what follows.
        const std::uint8_t* esc = nullptr;
#if defined(__SSE2__)
        if (inEnd - in >= 16 && outEnd - out >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(x)))));
            // With no escape among the sixteen, the memchr path below finds it and copies the
            // longer run. Example: mask 0b1000 gives a run of 3; three literals are kept and in
            // points at the escape.
            if (mask != 0) {
                const auto run = static_cast<std::size_t>(std::countr_zero(mask));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
                out += run;
                in += run;
                esc = in;
            }
        }
#endif
        if (esc == nullptr) {
            esc = static_cast<const std::uint8_t*>(std::memchr(in, x, inEnd - in));
            const std::uint8_t* runEnd = esc ? esc : inEnd;
            std::size_t run = runEnd - in;
            if (run > static_cast<std::size_t>(outEnd - out)) return -1;
            std::memcpy(out, in, run);
            out += run;
            in = runEnd;
            if (!esc) break;
        }

        ++in;
        // An escape as the last input byte has no code byte after it.
        if (in == inEnd) return -1;
        std::uint8_t c = *in++;
        // A doubled escape stands for one literal copy of the escape byte.
        if (c == x) {
            if (out == outEnd) return -1;
            *out++ = x;
            continue;
        }
        // Stored code bytes skip the escape's value. Example: with x = 0x10, byte 0x2A gives code
        // 41: length field 5, no extension byte, width 1, so two distance bytes follow.
        unsigned code = c > x ? c - 1u : c;
        std::size_t length = code >> 3;
        if (code & 4) {
            if (in == inEnd) return -1;
            length |= std::size_t{*in++} << 5;
        }
        // Bit 2 of the code flags an extension byte holding the length's bits above the five in
        // the code.
        length += Lz::kMinMatch;
        std::size_t distance;
        unsigned width = code & 3;
        if (width == 3) {
            distance = previousDistance + 1;
        } else {
            // Needs width+1 distance bytes, little-endian, holding distance minus one.
            if (static_cast<std::size_t>(inEnd - in) <= width) return -1;
            std::size_t field = in[0];
            if (width >= 1) field |= std::size_t{in[1]} << 8;
            if (width >= 2) field |= std::size_t{in[2]} << 16;
            in += width + 1;
            distance = field + 1;
        }
        previousDistance = distance;
        // A match may reach back only into output already written, and may not run past the
        // destination.
        if (distance > static_cast<std::size_t>(out - destination)) return -1;
        if (length > static_cast<std::size_t>(outEnd - out)) return -1;

        const std::uint8_t* from = out - distance;
#if defined(__SSE2__)
        // A distance of at least sixteen keeps each sixteen-byte load behind what the same step
        // stores; the fifteen spare bytes cover the last step's overrun.
        if (distance >= 16 && static_cast<std::size_t>(outEnd - out) >= length + 15) {
            // Sixteen bytes a step, each read from output already written;
            // the last step may write past the match, into room that what
            // follows writes over.
            for (std::size_t i = 0; i < length; i += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
            }
            out += length;
            continue;
        }
#endif
        if (distance >= length) {
            std::memcpy(out, from, length);
            out += length;
        } else {
            // Overlapping copy: the source is periodic with the distance, so
            // copy runs that double in length, each one disjoint from its source.
            std::size_t chunk = distance;
            // Example: distance 3 and length 10 copy 3, then 6, then 1 byte, each from the same
            // source start.
            while (length) {
                std::size_t n = std::min(chunk, length);
                std::memcpy(out, from, n);
                out += n;
                length -= n;
                chunk *= 2;
            }
        }
    }
    // Input that ends before the output is full has not met the header's decoded size.
    return out == outEnd ? static_cast<std::int64_t>(h.decodedSize) : -1;
}

namespace {

constexpr int kHashBits = 16;
constexpr int kChainDepth = 24;
// A match this long is taken without looking further or one byte later.
constexpr std::size_t kNiceLength = 64;

// Length of the common run of a and b, at most limit.
static_assert(std::endian::native == std::endian::little, "the word compare below counts from the low byte");
// Compares eight bytes at a time; in the first differing word the lowest set bit of the XOR marks
// the first differing byte. Example: an XOR of 0xFF0000 has 16 trailing zeros, so two more bytes
// match.
std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// Multiplies the four bytes by a fixed odd constant and keeps the top kHashBits bits, a bucket
// from 0 to 65535 in head.
std::uint32_t Hash4(const std::uint8_t* p) {
    return (Load32(p) * 2654435761u) >> (32 - kHashBits);
}

struct Emitter {
    std::vector<std::uint8_t>& out;
    std::uint8_t x;
    std::size_t previousDistance = 0;

    // An escape byte taken literally is written twice, which the decoder reads back as one.
    void Literal(std::uint8_t b) {
        out.push_back(b);
        if (b == x) out.push_back(x);
    }

    // Distance bytes hold distance minus one: distance 256 fits one byte, 300 needs two; the width
    // field is that byte count minus one.
    static unsigned WidthOf(std::size_t distance) {
        std::size_t field = distance - 1;
        return field <= 0xFF ? 0 : field <= 0xFFFF ? 1 : 2;
    }

    // Bytes a match costs, with the width it would use.
    std::size_t Cost(std::size_t length, std::size_t distance, unsigned* widthOut) const {
        std::size_t l = length - Lz::kMinMatch;
        bool ext = l >= 32;
        unsigned width = WidthOf(distance);
        // Code 255 cannot be stored (it would need a code byte of 256).
        if (distance == previousDistance + 1 && !(ext && (l & 31) == 31)) width = 3;
        if (widthOut) *widthOut = width;
        return 2 + (ext ? 1 : 0) + (width == 3 ? 0 : width + 1);
    }

    void Match(std::size_t length, std::size_t distance) {
        unsigned width;
        Cost(length, distance, &width);
        std::size_t l = length - Lz::kMinMatch;
        bool ext = l >= 32;
        unsigned code = static_cast<unsigned>(((l & 31) << 3) | (ext ? 4 : 0) | width);
        out.push_back(x);
        out.push_back(static_cast<std::uint8_t>(code >= x ? code + 1 : code));
        if (ext) out.push_back(static_cast<std::uint8_t>(l >> 5));
        if (width != 3) {
            std::size_t field = distance - 1;
            for (unsigned i = 0; i <= width; ++i)
                out.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
        }
        previousDistance = distance;
    }
};

}  // namespace

std::vector<std::uint8_t> Lz::Encode(const std::uint8_t* data, std::size_t length) {
    std::vector<std::uint8_t> out;
    if (length > kMaxDecodedSize) return out;   // callers store such files plain

    // The rarest byte is the escape: each literal copy of it costs two bytes.
    std::size_t counts[256] = {};
    for (std::size_t i = 0; i < length; ++i) ++counts[data[i]];
    // On ties min_element takes the lowest byte value; a byte absent from the data never needs
    // doubling.
    std::uint8_t x = static_cast<std::uint8_t>(std::min_element(counts, counts + 256) - counts);

    out.reserve(length / 2 + kHeaderSize + 16);
    out.resize(kHeaderSize);
    Emitter emit{out, x};

    // head holds the newest position for each hash bucket and prev links each inserted position to
    // the previous one in its bucket, so chains run toward older positions; -1 ends a chain.
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> prev(length, -1);
    auto insert = [&](std::size_t pos) {
        // A hash needs four bytes, so the last three positions are never inserted.
        if (pos + 4 > length) return;
        std::uint32_t h = Hash4(data + pos);
        prev[pos] = head[h];
        head[h] = static_cast<std::int32_t>(pos);
    };

    auto longest = [&](std::size_t pos, std::size_t* bestDistance) {
        std::size_t best = 0;
        if (pos + kMinMatch > length) return best;
        std::size_t limit = std::min(kMaxMatch, length - pos);
        // The distance one above the previous one costs no distance bytes.
        std::size_t cheap = emit.previousDistance + 1;
        // The cheap distance is tried only when it stays within the data before pos.
        if (cheap <= pos) {
            const std::uint8_t* a = data + pos;
            const std::size_t n = CommonLength(a, a - cheap, limit);
            if (n >= kMinMatch) {
                best = n;
                *bestDistance = cheap;
            }
        }
        std::int32_t cand = head[Hash4(data + pos)];
        for (int depth = 0; cand >= 0 && depth < kChainDepth && best < limit && best < kNiceLength; ++depth) {
            std::size_t distance = pos - static_cast<std::size_t>(cand);
            // Chain positions only grow older, so once one is too far every later one is too.
            if (distance > kMaxDistance) break;
            const std::uint8_t* a = data + pos;
            const std::uint8_t* b = data + cand;
            // A candidate that cannot beat the best so far must differ at byte best; this one-byte
            // test skips the full compare.
            if (b[best] == a[best]) {
                const std::size_t n = CommonLength(a, b, limit);
                if (n > best) {
                    best = n;
                    *bestDistance = distance;
                }
            }
            cand = prev[static_cast<std::size_t>(cand)];
        }
        return best;
    };

    auto literalCost = [&](std::size_t pos, std::size_t n) {
        std::size_t cost = 0;
        for (std::size_t i = 0; i < n; ++i) cost += data[pos + i] == x ? 2 : 1;
        return cost;
    };

    std::size_t pos = 0;
    while (pos < length) {
        std::size_t distance = 0;
        std::size_t len = longest(pos, &distance);
        if (len >= kMinMatch && emit.Cost(len, distance, nullptr) < literalCost(pos, len)) {
            // One step of lazy matching: a longer match at the next byte wins.
            std::size_t nextDistance = 0;
            // Inserted before the look-ahead so a match found at pos+1 can start from pos.
            insert(pos);
            std::size_t nextLen = len < kNiceLength && pos + 1 < length ? longest(pos + 1, &nextDistance) : 0;
            // A match at pos+1 must be at least two longer to pay for the literal it forces; a
            // literal leaves previousDistance unchanged, so the look-ahead priced the cheap
            // distance correctly.
            if (nextLen > len + 1) {
                emit.Literal(data[pos]);
                ++pos;
                continue;
            }
            emit.Match(len, distance);
            // Position pos is already in its chain; the other matched positions are added so later
            // matches can start inside this one.
            for (std::size_t i = 1; i < len; ++i) insert(pos + i);
            pos += len;
        } else {
            insert(pos);
            emit.Literal(data[pos]);
            ++pos;
        }
    }

    // Sizes are written last, once the token bytes are known, at the offsets ReadHeader reads them
    // from.
    Store32(out.data(), static_cast<std::uint32_t>(length));
    Store32(out.data() + 4, static_cast<std::uint32_t>(out.size()));
    out[8] = x;
    return out;
}

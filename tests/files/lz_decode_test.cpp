/*
 * Checks Archive::Decompress against hand-built streams and Lz::Encode by round trip. Stream lays
 * out a nine-byte head: the decoded size and the encoded size as four little-endian bytes each,
 * then the escape byte, followed by tokens. Tokens are literal bytes until the escape, which is
 * followed either by the escape again, giving a literal, or by a match code. The code's upper five
 * bits give the length less 4, bit 2 asks for an extension byte, and the low two bits pick a one-,
 * two- or three-byte distance field, with 3 meaning the previous distance plus one. A refused
 * stream returns -1 and must not write past the destination.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "files/lz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A stream of the given decoded size, escape byte and tokens.
Bytes Stream(std::uint32_t decoded, std::uint8_t escape, const Bytes& tokens) {
    Bytes s;
    // Counts the head's nine bytes plus the tokens, so it equals the whole stream's length.
    const auto encoded = static_cast<std::uint32_t>(9 + tokens.size());
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(decoded >> (8 * i)));
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(encoded >> (8 * i)));
    s.push_back(escape);
    s.insert(s.end(), tokens.begin(), tokens.end());
    return s;
}

bool Decode(const Bytes& stream, std::size_t size, Bytes& out) {
    // Filled with 0xCD so bytes the decoder never wrote stand out.
    out.assign(size, 0xCD);
    return Archive::Decompress(stream.data(), stream.size(), out.data(), out.size()) ==
           static_cast<std::int64_t>(size);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct KnownAnswer {
    const char* what;
    std::uint8_t escape;
    Bytes tokens;
    Bytes expected;
};

TEST(LzDecode, KnownAnswers) {
    const std::uint8_t X = 0xF0;
    // Traced: 0x30 >> 3 is 6, so length 10 at distance 1 after one 'A' gives 11 bytes. For the
    // longest match, 31 + 255·32 + 4 = 8195, plus the literal, gives 8196. The previous-distance
    // case first copies "5678" at distance 5, then 0x03 copies four more at distance 6, giving
    // "8956". As the first match it uses distance 0 + 1, repeating 'Z'.
    const KnownAnswer cases[] = {
        {"escaped escape byte", X, {0x41, X, X, 0x42}, {0x41, X, 0x42}},
        // Code 0x09 above escape 0x05 stands for 0x08: length 5, one distance byte.
        {"code above the escape", 0x05, {'a', 'b', 0x05, 0x09, 0x01}, Text("abababa")},
        {"code below the escape", 0x80, {'a', 'b', 0x80, 0x08, 0x01}, Text("abababa")},
        {"run at distance 1", X, {0x41, X, 0x30, 0x00}, Bytes(11, 0x41)},
        // c' >> 3 = 3 with the extension bit and e = 2: length 3 + 64 + 4.
        {"extended length", X, {'q', X, 0x1C, 0x02, 0x00}, Bytes(72, 'q')},
        // c' = 0xFC (above the escape, stored as 0xFD) and e = 255: the longest match.
        {"longest match", X, {'z', X, 0xFD, 0xFF, 0x00}, Bytes(8196, 'z')},
        {"previous distance + 1",
         X,
         {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', X, 0x00, 0x04, X, 0x03},
         Text("012345678956788956")},
        {"previous distance + 1 as the first match", X, {'Z', X, 0x03}, Text("ZZZZZ")},
        {"two-byte distance field", X, {'a', 'b', 'c', X, 0x01, 0x01, 0x00}, Text("abcbcbc")},
        {"three-byte distance field", X, {'a', 'b', 'c', X, 0x02, 0x01, 0x00, 0x00}, Text("abcbcbc")},
        {"empty", X, {}, {}},
    };
    for (const KnownAnswer& c : cases) {
        Bytes out;
        ASSERT_TRUE(Decode(Stream(static_cast<std::uint32_t>(c.expected.size()), c.escape, c.tokens),
                           c.expected.size(), out))
            << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

// A prefix of n literal bytes (never the escape), then one match of length 4
// at the distance, written with the given width code and field.
void ExpectDistance(std::size_t prefix, std::uint32_t distance, unsigned width) {
    const std::uint8_t X = 0xFF;
    Bytes tokens;
    tokens.reserve(prefix + 8);
    Bytes expected;
    expected.reserve(prefix + 4);
    for (std::size_t i = 0; i < prefix; ++i) {
        // Values stay within 0..250, so no literal equals the escape 0xFF.
        auto b = static_cast<std::uint8_t>((i * 7 + i / 251) % 251);
        tokens.push_back(b);
        expected.push_back(b);
    }
    tokens.push_back(X);
    tokens.push_back(static_cast<std::uint8_t>(width));
    // Stored as distance − 1 in width + 1 little-endian bytes, with the match code equal to width,
    // so the length bits give 4.
    const std::uint32_t field = distance - 1;
    for (unsigned i = 0; i <= width; ++i) tokens.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
    for (int i = 0; i < 4; ++i) expected.push_back(expected[expected.size() - distance]);
    Bytes out;
    ASSERT_TRUE(Decode(Stream(static_cast<std::uint32_t>(expected.size()), X, tokens), expected.size(), out))
        << distance;
    EXPECT_EQ(out, expected) << distance;
}

TEST(LzDecode, DistanceFieldBoundaries) {
    // Each width is tried at its largest distance and one past the width below: 256 fits one byte,
    // 65536 two bytes, 1 << 24 three.
    ExpectDistance(300, 1, 0);
    ExpectDistance(300, 256, 0);
    ExpectDistance(300, 257, 1);
    ExpectDistance(70000, 65536, 1);
    ExpectDistance(70000, 65537, 2);
    ExpectDistance(std::size_t{1} << 24, 1u << 24, 2);
}

// Literal runs and matches of every length around sixteen bytes, at
// distances on both sides of sixteen, ending at or just before the end of
// the output, against a byte-at-a-time copy.
TEST(LzDecode, RunsAndMatchesNearTheOutputsEnd) {
    const std::uint8_t X = 0xFF;
    for (std::size_t distance : {1u, 2u, 15u, 16u, 17u, 40u}) {
        for (std::size_t length : {4u, 5u, 15u, 16u, 17u, 31u, 35u}) {
            for (std::size_t tail : {0u, 1u, 15u, 16u, 17u}) {
                Bytes tokens;
                Bytes expected;
                // The prefix is longer than the distance so the match source lies inside the
                // output.
                for (std::size_t i = 0; i < distance + 3; ++i) {
                    const auto b = static_cast<std::uint8_t>(i * 37 % 251);
                    tokens.push_back(b);
                    expected.push_back(b);
                }
                tokens.push_back(X);
                // (length − 4) << 3 leaves bit 2 clear and the low bits 0; the largest length
                // here, 35, gives 248, which still fits the byte.
                tokens.push_back(static_cast<std::uint8_t>((length - 4) << 3));   // one distance byte
                tokens.push_back(static_cast<std::uint8_t>(distance - 1));
                for (std::size_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
                for (std::size_t i = 0; i < tail; ++i) {
                    // Tail literals run from 200 to 216, never reaching the escape.
                    const auto b = static_cast<std::uint8_t>(200 + i);
                    tokens.push_back(b);
                    expected.push_back(b);
                }
                Bytes out;
                ASSERT_TRUE(Decode(Stream(static_cast<std::uint32_t>(expected.size()), X, tokens),
                                   expected.size(), out))
                    << distance << " " << length << " " << tail;
                EXPECT_EQ(out, expected) << distance << " " << length << " " << tail;
            }
        }
    }
}

TEST(LzDecode, HeadOnlyGivesTheDecodedSize) {
    Bytes s = Stream(11, 0xF0, {0x41, 0xF0, 0x30, 0x00});
    // A null destination of size 0 asks only for the decoded size in the head, here 11.
    EXPECT_EQ(Archive::Decompress(s.data(), s.size(), nullptr, 0), 11);
}

struct Malformed {
    const char* what;
    Bytes stream;
    std::size_t destination;
};

TEST(LzDecode, MalformedStreamsAreRefused) {
    const std::uint8_t X = 0xF0;
    Bytes longerThanStored = Stream(1, X, {'a'});
    // The head now claims 11 encoded bytes for a 10-byte stream; the next one claims 10 for an
    // 11-byte stream.
    longerThanStored[4] = 11;
    Bytes shorterThanStored = Stream(1, X, {'a', 'b'});
    shorterThanStored[4] = 10;
    // The bomb claims 0xFFFFFFFF decoded bytes with no destination and must fail rather than
    // answer the size. "Match past the end" asks for length 5 after one literal when the output
    // holds 5.
    const Malformed cases[] = {
        {"shorter than the head", {1, 0, 0, 0, 9, 0, 0, 0}, 1},
        {"encoded size past the stored bytes", longerThanStored, 1},
        {"encoded size short of the stored bytes", shorterThanStored, 1},
        {"decoded size other than the entry's", Stream(2, X, {'a', 'b'}), 3},
        {"decompression bomb", Stream(0xFFFFFFFFu, X, {'a', X, 0xFD, 0xFF, 0x00}), 0},
        {"size beyond what the tokens can give", Stream(100000, X, {'a', X, 0xFD, 0xFF, 0x00}), 100000},
        {"escape as the last byte", Stream(2, X, {'a', X}), 2},
        {"length byte missing", Stream(72, X, {'q', X, 0x1C}), 72},
        {"distance bytes missing", Stream(7, X, {'a', 'b', 'c', X, 0x02, 0x02, 0x00}), 7},
        {"match before the start", Stream(4, X, {X, 0x00, 0x00}), 4},
        {"distance past the output", Stream(6, X, {'a', X, 0x00, 0x01}), 6},
        {"previous-distance form before the start", Stream(4, X, {X, 0x03}), 4},
        {"match past the end", Stream(5, X, {'a', X, 0x08, 0x00}), 5},
        {"literal past the end", Stream(2, X, {'a', 'b', 'c'}), 2},
        {"escaped escape past the end", Stream(1, X, {'a', X, X}), 1},
        {"output short of the decoded size", Stream(5, X, {'a', 'b'}), 5},
    };
    for (const Malformed& c : cases) {
        // Sixteen guard bytes past the destination must still read 0xCD afterwards.
        Bytes out(c.destination + 16, 0xCD);
        EXPECT_EQ(Archive::Decompress(c.stream.data(), c.stream.size(), c.destination ? out.data() : nullptr,
                                      c.destination),
                  -1)
            << c.what;
        for (std::size_t i = c.destination; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD) << c.what;
    }
}

Bytes RoundTrip(const Bytes& data) {
    // Each encoded buffer must decode to exactly the input's size.
    Bytes packed = Lz::Encode(data.data(), data.size());
    Bytes out(data.size());
    EXPECT_EQ(Archive::Decompress(packed.data(), packed.size(), out.data(), out.size()),
              static_cast<std::int64_t>(data.size()));
    return out;
}

TEST(LzEncode, RoundTripsAndShrinksRepetitiveData) {
    std::mt19937 rng(7);
    Bytes random(50000);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());
    Bytes zeros(100000, 0);
    Bytes every(256 * 40);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(i);
    Bytes text;
    for (int i = 0; i < 3000; ++i) {
        std::string line = "row\t" + std::to_string(i % 97) + "\tname " + std::to_string(i * 31 % 1000) + "\r\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    // Matches far apart: a random block repeated after more than 64 KiB.
    Bytes far = random;
    // Pads the 50000 random bytes to 70000 with 1s, so the appended first 1000 random bytes repeat
    // 70000 bytes after their first copy.
    far.resize(70000, 1);
    far.insert(far.end(), random.begin(), random.begin() + 1000);
    for (const Bytes* data : {&random, &zeros, &every, &text, &far}) EXPECT_EQ(RoundTrip(*data), *data);
    // 100000 zeros must pack into fewer than 100 bytes, and the tab-separated rows into under half
    // their size.
    EXPECT_LT(Lz::Encode(zeros.data(), zeros.size()).size(), 100u);
    EXPECT_LT(Lz::Encode(text.data(), text.size()).size(), text.size() / 2);
}

}  // namespace

// The LZ coding of packed archive files: a 9-byte head (decoded size,
// encoded size, escape byte) followed by literal bytes and escaped matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lz {

inline constexpr std::size_t kHeaderSize = 9;
inline constexpr std::size_t kMinMatch = 4;
inline constexpr std::size_t kMaxMatch = 8195;
inline constexpr std::uint32_t kMaxDistance = 1u << 24;
// Anything claiming to unpack to more than this is refused: a few stored
// bytes must never be able to ask for gigabytes.
inline constexpr std::uint64_t kMaxDecodedSize = std::uint64_t{1} << 30;

struct Header {
    std::uint32_t decodedSize;
    std::uint32_t encodedSize;
    std::uint8_t escape;
};

// Reads and checks the head against the stored length: the encoded size must
// equal it and be at least 9, and the decoded size must be reachable from that
// many token bytes and within the cap. False when refused.
bool ReadHeader(const std::uint8_t* stored, std::size_t storedLength, Header* out);

// Packs a run. The result always decodes back to the input; callers keep the
// plain bytes when it is not smaller.
std::vector<std::uint8_t> Encode(const std::uint8_t* data, std::size_t length);

}  // namespace Lz

namespace Archive {

// Unpacks a stored LZ stream into a destination of exactly destinationLength
// bytes (null: only the head is checked). Returns the decoded size, or -1 when
// the stream is refused: bad head, a size other than destinationLength, a
// truncated token, a match before the start or past the end of the output, or
// output that does not fill the destination exactly.
std::int64_t Decompress(const std::uint8_t* stored, std::size_t storedLength,
                        std::uint8_t* destination, std::size_t destinationLength);

}  // namespace Archive

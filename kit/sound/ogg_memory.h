// Bytes in memory as a source for vorbisfile, shared by the whole decode
// and the streams.
#pragma once

#include <cstddef>
#include <cstdint>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace kit::audio {

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

ov_callbacks MemoryCallbacks();

// The most frames the opened Ogg Vorbis file in these bytes can decode to,
// whatever its last page declares.
std::int64_t VorbisFramesBound(OggVorbis_File& vf, const std::uint8_t* data, std::size_t size);

} // namespace kit::audio

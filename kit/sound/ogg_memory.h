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

} // namespace kit::audio

// Bytes in memory as a source for vorbisfile and opusfile, shared by the
// whole decode and the streams.
#pragma once

#include <cstddef>
#include <cstdint>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <opusfile.h>
#include <vorbis/vorbisfile.h>

namespace kit::audio {

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    // A read was refused for want of memory: the decoder's buffer was not
    // had (the libraries pass it on unchecked).
    bool outOfMemory = false;
};

ov_callbacks MemoryCallbacks();
OpusFileCallbacks OpusMemoryCallbacks();
// After a failed open or read: ends the decode as out of memory (throws
// std::bad_alloc) when a read was refused for it; else does nothing.
void ThrowIfReadOutOfMemory(const MemoryReader& reader);

// The most frames the opened Ogg Vorbis file in these bytes can decode to,
// whatever its last page declares.
std::int64_t VorbisFramesBound(OggVorbis_File& vf, const std::uint8_t* data, std::size_t size);

} // namespace kit::audio

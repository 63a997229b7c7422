// Sound calls shared inside kit/ and with its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kit::sound {

// Decodes a sound from bytes and gives it a handle; -1 with a reason.
int LoadSoundFromMemory(const std::uint8_t* data, std::size_t size, int buffers,
                        std::string& error);
// The sound's loop range in source frames ([start, end)).
bool SoundLoopRange(int handle, std::int64_t* start, std::int64_t* end);
// How many of the sound's buffers play now; -1 for a bad handle.
int PlayingVoiceCount(int handle);
// True when a real device plays (not the clock-driven path).
bool UsingAudioDevice();
// Frames at the mix rate decoded so far: all of them for a sound decoded
// at load, what its voices reached for a streamed one; -1 for a bad handle.
std::int64_t DecodedFrames(int handle);
// Bytes the loaded sounds hold: their samples; for a streamed one its file
// and, with wholeBuffers, its whole sample buffer (taken when it opens),
// else what it decoded so far (what has been written).
std::int64_t HeldBytes(bool wholeBuffers);
// Each frame: without a device, moves the voices on with the clock and
// decodes what they reached, a frame's worth at a time, as the device's
// callback does.
void KeepStreamsAhead();

} // namespace kit::sound

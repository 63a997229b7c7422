// The sound mixer as plain functions over buffers: the audio callback and
// the clock-driven path (no device) both run it, and tests run it directly.
#pragma once

#include <cstdint>

namespace kit::mixer {

// A sound's samples at the mix rate: interleaved stereo floats, with the
// range that repeats when the sound plays looped ([loopStart, loopEnd)).
struct Clip {
    const float* samples = nullptr;
    std::int64_t frames = 0;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
};

// One playback buffer of a sound.
struct Voice {
    std::int64_t position = 0;   // next frame to play
    bool playing = false;
    bool looped = false;
    float gain = 1.0f;
};

// Volume 0..255 on a perceptual curve: (v / 255)^2, 0 for v <= 0, values
// above 255 play at full level.
float VolumeToGain(int volume);

// Adds `frames` frames of the voice into out (interleaved stereo) and moves
// it on. A looped voice jumps from loopEnd back to loopStart; a voice
// started past loopEnd plays to the end of the sound first. A one-shot
// voice stops at the end and rewinds to 0. out may be null: the voice only
// moves on (used when no device plays), in constant time for long loops.
void MixVoice(const Clip& clip, Voice& voice, float* out, std::int64_t frames);

// Clamps a mixed buffer into -1..1.
void ClampBuffer(float* samples, std::int64_t count);

} // namespace kit::mixer

#include "kit/sound/mixer.h"

#include <algorithm>

namespace kit::mixer {

float VolumeToGain(int volume) {
    if (volume <= 0) return 0.0f;
    float v = float(std::min(volume, 255)) / 255.0f;
    return v * v;
}

void MixVoice(const Clip& clip, Voice& voice, float* out, std::int64_t frames) {
    if (!voice.playing) return;
    if (clip.frames <= 0 || !clip.samples) {
        voice.playing = false;
        voice.position = 0;
        return;
    }
    // A bad range repeats the whole sound.
    std::int64_t loopStart = clip.loopStart, loopEnd = clip.loopEnd;
    if (loopStart < 0 || loopEnd > clip.frames || loopStart >= loopEnd) {
        loopStart = 0;
        loopEnd = clip.frames;
    }
    if (voice.position < 0) voice.position = 0;
    std::int64_t remaining = frames;
    const float gain = voice.gain;
    // A looped voice never rests on its loop's end: it goes back at once.
    auto wrap = [&] {
        if (voice.looped && (voice.position == loopEnd || voice.position >= clip.frames)) {
            voice.position = loopStart;
            // Without output, whole turns of the loop change nothing.
            if (!out) remaining %= (loopEnd - loopStart);
        }
    };
    wrap();
    while (remaining > 0 && voice.position < clip.frames) {
        // Inside the loop play to its end; started past it, to the sound's end.
        std::int64_t end = (voice.looped && voice.position < loopEnd) ? loopEnd : clip.frames;
        std::int64_t n = std::min(remaining, end - voice.position);
        if (out) {
            if (gain != 0.0f) {
                const float* src = clip.samples + voice.position * 2;
                for (std::int64_t i = 0; i < n * 2; ++i) out[i] += src[i] * gain;
            }
            out += n * 2;
        }
        voice.position += n;
        remaining -= n;
        wrap();
    }
    // A one-shot voice that reached the end with this block is over.
    if (!voice.looped && voice.position >= clip.frames) {
        voice.playing = false;
        voice.position = 0;
    }
}

void ClampBuffer(float* samples, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
}

} // namespace kit::mixer

// Sound file decoding from memory, and conversion to the mixer's rate.
// Kept apart from the device so tests can decode without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit::audio {

// The mixer's rate: every sound is converted to it at load.
inline constexpr int kMixRate = 48000;

// Longest sound accepted, in frames at the mix rate (a quarter of an hour):
// what a sound holds is its length at this rate, whatever rate its file
// declares, so a long file at a low rate is refused rather than allocated.
inline constexpr std::int64_t kMaxMixFrames = std::int64_t{kMixRate} * 60 * 15;
// The same quarter of an hour at the highest rate a file may declare: no
// count of source frames (a loop comment's) is larger.
inline constexpr int kMaxSourceRate = 384000;
inline constexpr std::int64_t kMaxSourceFrames = kMaxMixFrames * (kMaxSourceRate / kMixRate);
// The most frames one Opus packet decodes to (120 ms at 48 kHz).
inline constexpr std::int64_t kMaxOpusPacketFrames = 5760;

struct DecodedAudio {
    std::vector<float> samples;   // interleaved stereo (mono is doubled)
    std::int64_t frames = 0;
    int rate = 0;                 // source sample rate
    // From the "LOOPSTART=" / "LOOPLENGTH=" comments of Ogg Vorbis files,
    // in source frames; -1 when absent.
    std::int64_t loopStart = -1;
    std::int64_t loopLength = -1;
    const char* format = "";      // "wav", "vorbis" or "opus"
};

// Tries RIFF WAVE, then Ogg Vorbis, then Ogg Opus, by content. On failure
// returns false and says why in error; throws std::bad_alloc when memory
// cannot be had (a decoder's own allocation included).
bool DecodeAudio(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
                 std::string& error);

bool DecodeWav(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
               std::string& error);
bool DecodeVorbis(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
                  std::string& error);
bool DecodeOpus(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
                std::string& error);

// True when the bytes are a run of whole Ogg pages ending with an
// end-of-stream page: a cut file fails this.
bool OggPagesComplete(const std::uint8_t* data, std::size_t size);

// Packets that end in a run of whole Ogg pages (as OggPagesComplete
// accepts): a decoder gives at most a packet's worth of frames for each.
std::int64_t OggPacketCount(const std::uint8_t* data, std::size_t size);

// Reads "LOOPSTART=" / "LOOPLENGTH=" out of one comment; false when the
// comment is neither or its value is not a plain decimal number.
bool ParseLoopComment(const char* comment, std::int64_t& loopStart, std::int64_t& loopLength);

// Loop comments of an Ogg Vorbis file, as ParseLoopComment reads them.
void ReadLoopComments(char** comments, const int* lengths, int count, std::int64_t& loopStart,
                      std::int64_t& loopLength);

// Linear-interpolated stereo rate conversion.
std::vector<float> ResampleStereo(const std::vector<float>& in, std::int64_t frames,
                                  int fromRate, int toRate);

// Frames at toRate that correspond to n frames at fromRate, and back.
std::int64_t ConvertFrames(std::int64_t n, int fromRate, int toRate);

// True when n frames at rate last no longer than kMaxMixFrames at the mix
// rate (any n, without overflow).
bool FitsMixLength(std::int64_t n, int rate);

} // namespace kit::audio

// A long sound decoded as it plays. Its samples at the mix rate fill a
// buffer of the sound's whole length a block at a time, ahead of the
// voices that read them: starting a piece of music costs a block's decode,
// not the whole piece's, and its pages are touched as they fill. What it
// holds is, sample for sample, what DecodeAudio and ResampleStereo give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kit::audio {

class AudioStream {
public:
    // Opens an Ogg Vorbis or Opus file of a known length of at least
    // minSeconds, converted to toRate, and takes its bytes. nullptr, the
    // bytes left as they were, for any other file: DecodeAudio takes it
    // whole and names its fault. std::bad_alloc when the decoder's memory
    // cannot be had.
    static std::unique_ptr<AudioStream> Open(std::vector<std::uint8_t>& bytes, int toRate, std::int64_t minSeconds);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Interleaved stereo at the mix rate; the first Ready() frames are set.
    const float* Samples() const { return out_.get(); }
    std::int64_t Frames() const { return outFrames_; }
    std::int64_t Ready() const { return ready_; }
    // The file's bytes kept for decoding.
    std::size_t FileBytes() const { return bytes_.capacity(); }
    int SourceRate() const { return rate_; }
    std::int64_t SourceFrames() const { return srcFrames_; }
    // From the file's "LOOPSTART=" / "LOOPLENGTH=" comments; -1 if absent.
    std::int64_t LoopStart() const { return loopStart_; }
    std::int64_t LoopLength() const { return loopLength_; }
    // True once a block could not be decoded: the rest plays silent.
    bool Damaged() const { return damaged_; }

    // Decodes until at least n frames are ready (or all of them are).
    void DecodeTo(std::int64_t n);

private:
    struct Decoder;
    AudioStream() = default;
    // Reads the next block of source frames into window_; false at the end.
    bool ReadBlock();

    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<float[]> out_;
    std::int64_t outFrames_ = 0, ready_ = 0;
    int rate_ = 0, toRate_ = 0;
    std::int64_t srcFrames_ = 0;
    std::int64_t loopStart_ = -1, loopLength_ = -1;
    // Source frames [windowStart_, windowStart_ + window_.size() / 2) kept
    // for the conversion; srcRead_ is how many the decoder gave so far.
    std::vector<float> window_;
    std::int64_t windowStart_ = 0, srcRead_ = 0;
    bool ended_ = false, damaged_ = false;
};

} // namespace kit::audio

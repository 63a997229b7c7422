/*
 * Decodes a long Ogg Vorbis or Opus sound block by block and converts it to the output rate as it
 * plays. Open checks the pages, opens the bytes in place with one of the two decoders, bounds the
 * length and allocates the whole output buffer. DecodeTo fills that buffer forward from ready_,
 * calling ReadBlock when the next output frame needs source frames not yet decoded. ReadBlock
 * drops window_ frames no later output reads, then appends the new block.
 */
#include "kit/sound/audio_stream.h"
#include "kit/sound/audio_decode.h"
#include "kit/sound/ogg_memory.h"

#include <algorithm>
#include <cstring>

#include <opusfile.h>

namespace kit::audio {

struct AudioStream::Decoder {
    MemoryReader reader{};
    OggVorbis_File vorbis{};
    bool isVorbis = false;
    OggOpusFile* opus = nullptr;
    std::vector<float> opusBlock;

    ~Decoder() {
        if (isVorbis) ov_clear(&vorbis);
        if (opus) op_free(opus);
    }
};

std::unique_ptr<AudioStream> AudioStream::Open(std::vector<std::uint8_t>& bytes, int toRate, std::int64_t minSeconds) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "OggS", 4) != 0 ||
        !OggPagesComplete(bytes.data(), bytes.size()))
        return nullptr;
    std::unique_ptr<AudioStream> s(new AudioStream);
    s->decoder_ = std::make_unique<Decoder>();
    Decoder& d = *s->decoder_;
    std::int64_t total = 0;
    d.reader = {bytes.data(), bytes.size(), 0};
    if (ov_open_callbacks(&d.reader, &d.vorbis, nullptr, 0, MemoryCallbacks()) == 0) {
        d.isVorbis = true;
        const vorbis_info* info = ov_info(&d.vorbis, -1);
        // A file with no channels, or a rate outside 1000..kMaxSourceRate, is refused; the Decoder
        // destructor then clears the opened Vorbis file.
        if (!info || info->channels < 1 || info->rate < 1000 || info->rate > kMaxSourceRate) return nullptr;
        s->rate_ = static_cast<int>(info->rate);
        if (vorbis_comment* vc = ov_comment(&d.vorbis, -1))
            ReadLoopComments(vc->user_comments, vc->comment_lengths, vc->comments, s->loopStart_, s->loopLength_);
        // The last page's granule may claim any length: no more than the
        // packets in the file can give.
        total = std::min<std::int64_t>(ov_pcm_total(&d.vorbis, -1), VorbisFramesBound(d.vorbis, bytes.data(), bytes.size()));
    } else {
        // A Vorbis open that failed for want of memory ends the load; otherwise the reader is
        // rewound so Opus reads from the first byte.
        ThrowIfReadOutOfMemory(d.reader);
        d.reader = {bytes.data(), bytes.size(), 0};
        const OpusFileCallbacks callbacks = OpusMemoryCallbacks();
        int err = 0;
        d.opus = op_open_callbacks(&d.reader, &callbacks, nullptr, 0, &err);
        if (!d.opus) {
            ThrowIfReadOutOfMemory(d.reader);
            return nullptr;
        }
        s->rate_ = 48000; // opusfile always decodes at 48 kHz
        d.opusBlock.resize(5760 * 2);
        // As with Vorbis, the declared length is capped at packets times the most frames one
        // packet gives.
        total = std::min<std::int64_t>(op_pcm_total(d.opus, -1),
                                       OggPacketCount(bytes.data(), bytes.size()) * kMaxOpusPacketFrames);
    }
    // Example: minSeconds 5 at 44100 Hz needs at least 220500 frames; a shorter sound is left to
    // the whole decode.
    if (total < minSeconds * s->rate_ || total <= 0 || !FitsMixLength(total, s->rate_)) return nullptr;
    s->srcFrames_ = total;
    s->toRate_ = toRate;
    s->outFrames_ = ConvertFrames(total, s->rate_, toRate);
    // Left unset: its pages are touched as the sound plays.
    s->out_.reset(new float[static_cast<std::size_t>(s->outFrames_) * 2]);
    // The decoder reads the bytes where they lie, so they move in last.
    s->bytes_ = std::move(bytes);
    return s;
}

AudioStream::~AudioStream() = default;

bool AudioStream::ReadBlock() {
    if (ended_) return false;
    Decoder& d = *decoder_;
    long n = 0;
    const float* left = nullptr;
    const float* right = nullptr;
    int stride = 1;
    if (d.isVorbis) {
        float** pcm = nullptr;
        int link = 0;
        n = ov_read_float(&d.vorbis, &pcm, 4096, &link);
        // A chained link of another rate or with no channels counts as damage; a mono link reads
        // its one channel for both sides.
        const vorbis_info* li = n > 0 ? ov_info(&d.vorbis, link) : nullptr;
        if (n > 0 && (!li || li->rate != rate_ || li->channels < 1)) n = -1;
        if (n > 0) left = pcm[0], right = pcm[li->channels > 1 ? 1 : 0];
    } else {
        // Opus gives interleaved stereo, so both sides step by two floats.
        n = op_read_float_stereo(d.opus, d.opusBlock.data(), static_cast<int>(d.opusBlock.size()));
        left = d.opusBlock.data(), right = d.opusBlock.data() + 1, stride = 2;
    }
    if (n <= 0) {
        // Missing frames play silent; a damaged block says so once.
        ended_ = true;
        damaged_ = n < 0;
        return false;
    }
    // Frames no output still needs go before new ones come in.
    const double step = double(rate_) / double(toRate_);
    // Output frame ready_ first reads source frame floor(ready_ * step), so earlier frames are
    // never read again. Example: 44100 to 48000 gives step 0.91875; with 1000 frames ready, frames
    // below 918 are dropped.
    const std::int64_t keep =
        std::min({static_cast<std::int64_t>(double(ready_) * step), srcFrames_ - 1, srcRead_});
    if (keep > windowStart_) {
        window_.erase(window_.begin(), window_.begin() + (keep - windowStart_) * 2);
        windowStart_ = keep;
    }
    // Frames past the bounded length are dropped, so the window never runs past srcFrames_.
    const std::int64_t take = std::min<std::int64_t>(n, srcFrames_ - srcRead_);
    for (std::int64_t i = 0; i < take; ++i) {
        window_.push_back(left[i * stride]);
        window_.push_back(right[i * stride]);
    }
    srcRead_ += take;
    if (srcRead_ >= srcFrames_) ended_ = true;
    return true;
}

void AudioStream::DecodeTo(std::int64_t n) {
    n = std::min(n, outFrames_);
    const double step = double(rate_) / double(toRate_);
    // Frames not yet decoded, or past the end once it is reached, read as silence.
    const auto sample = [&](std::int64_t frame, int c) {
        return frame < srcRead_ ? window_[static_cast<std::size_t>((frame - windowStart_) * 2 + c)] : 0.0f;
    };
    while (ready_ < n) {
        std::int64_t i = ready_;
        float* out = out_.get();
        if (rate_ == toRate_) {
            // At the same rate this is a straight copy, stopping at the first undecoded frame
            // unless the source has ended.
            for (; i < n && (i < srcRead_ || ended_); ++i) {
                out[i * 2] = sample(i, 0);
                out[i * 2 + 1] = sample(i, 1);
            }
        } else {
            for (; i < n; ++i) {
                const double src = double(i) * step;
                std::int64_t i0 = static_cast<std::int64_t>(src);
                // Output near the end maps past the last source frame, so it repeats that frame.
                if (i0 >= srcFrames_) i0 = srcFrames_ - 1;
                const std::int64_t i1 = std::min(i0 + 1, srcFrames_ - 1);
                // Stops to read the next block while the right-hand frame is not decoded yet.
                if (i1 >= srcRead_ && !ended_) break;
                const float t = float(src - double(i0));
                for (int c = 0; c < 2; ++c) {
                    const float a = sample(i0, c), b = sample(i1, c);
                    out[i * 2 + c] = a + (b - a) * t;
                }
            }
        }
        ready_ = i;
        // Once the source has ended, the loop above reaches n.
        if (ready_ < n) ReadBlock();
    }
}

} // namespace kit::audio

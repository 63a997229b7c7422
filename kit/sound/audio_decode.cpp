/*
 * Decodes a WAVE, Ogg Vorbis or Ogg Opus file held in memory into interleaved stereo floats, with
 * frame count, rate, format name and any loop points. DecodeAudio sends RIFF data to the WAVE
 * chunk parser. Ogg data must first pass a page-by-page completeness check, and is then tried as
 * Vorbis and then as Opus. The Ogg decoders read through MemoryReader callbacks, which flag a
 * refused read into a null buffer so the decoder can rethrow it as bad_alloc instead of reporting
 * a damaged stream. Lengths are capped through FitsMixLength, and ResampleStereo changes a decoded
 * buffer's rate by linear interpolation.
 */
#include "kit/sound/audio_decode.h"
#include "kit/sound/ogg_memory.h"
#include "kit/core/fresh_memory.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

namespace kit::audio {
namespace {

// Little-endian reads: the caller must ensure that 2 or 4 bytes are readable at p.
std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Stores the message and returns false, so each failed check can return in one statement.
bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
}

// One sample of a PCM or float WAV frame as -1..1.
float WavSample(const std::uint8_t* p, int bits, bool isFloat) {
    // Float samples are copied out with memcpy, which works at any alignment inside the chunk, and
    // NaN or infinity becomes silence.
    if (isFloat) {
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            return std::isfinite(f) ? f : 0.0f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return std::isfinite(d) ? float(d) : 0.0f;
    }
    switch (bits) {
    // 8-bit WAVE samples are unsigned with 128 as zero, so byte 0 gives -1.0 and byte 255 gives
    // 127/128.
    case 8: return (int(p[0]) - 128) / 128.0f;
    case 16: return std::int16_t(Le16(p)) / 32768.0f;
    case 24: {
        // The three bytes go into the top of a 32-bit word so the sample's sign bit lands in bit
        // 31, and one scale by 2^31 serves 24 and 32 bits; bytes 00 00 80 give 0x80000000, which
        // is -1.0.
        std::int32_t v = std::int32_t((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) |
                                      (std::uint32_t(p[2]) << 24));
        return float(v / 2147483648.0);
    }
    // DecodeWav admits only 8, 16, 24 and 32 integer bits, so this branch reads 32-bit samples.
    default: return float(std::int32_t(Le32(p)) / 2147483648.0);
    }
}

} // namespace

namespace {

// Refuses the read into a buffer the decoder failed to allocate.
bool RefuseNoBuffer(MemoryReader& r, const void* dst) {
    // Returns true only for a null destination, after marking the reader so the decoder can throw
    // later.
    if (dst != nullptr) return false;
    r.outOfMemory = true;
    return true;
}

// fread-style reader for vorbisfile that copies whole items only; with size 4, count 5 and 10
// bytes left, n = min(5, 2) = 2 and 8 bytes are copied.
size_t MemRead(void* dst, size_t size, size_t count, void* src) {
    auto* r = static_cast<MemoryReader*>(src);
    // Returning early on size 0 also keeps the division below from dividing by zero.
    if (size == 0) return 0;
    if (RefuseNoBuffer(*r, dst)) {
        errno = ENOMEM;   // vorbisfile takes 0 with errno set as a read error
        return 0;
    }
    // pos never exceeds size, because MemSeek rejects such positions and reads advance by at most
    // the bytes left, so this subtraction cannot wrap.
    size_t n = std::min(count, (r->size - r->pos) / size);
    std::memcpy(dst, r->data + r->pos, n * size);
    r->pos += n * size;
    return n;
}

int MemSeek(void* src, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(src);
    // Any whence other than SEEK_SET or SEEK_CUR is measured from the end.
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(r->pos)
                                                                  : ogg_int64_t(r->size);
    ogg_int64_t p = base + offset;
    // A target before the start or past the end returns -1 and leaves pos unchanged; the exact end
    // is allowed.
    if (p < 0 || p > ogg_int64_t(r->size)) return -1;
    r->pos = size_t(p);
    return 0;
}

long MemTell(void* src) { return long(static_cast<MemoryReader*>(src)->pos); }

// opusfile reader: returns the bytes copied, 0 at the end, or -1 for a null buffer.
int OpusMemRead(void* src, unsigned char* dst, int bytes) {
    auto* r = static_cast<MemoryReader*>(src);
    if (bytes <= 0) return 0;
    if (RefuseNoBuffer(*r, dst)) return -1;
    // Item size 1 makes MemRead's item count a byte count.
    return int(MemRead(dst, 1, size_t(bytes), src));
}

int OpusMemSeek(void* src, opus_int64 offset, int whence) { return MemSeek(src, ogg_int64_t(offset), whence); }

opus_int64 OpusMemTell(void* src) { return opus_int64(static_cast<MemoryReader*>(src)->pos); }

} // namespace

// The close slot is null because the MemoryReader lives on the decoding function's stack and needs
// no release.
ov_callbacks MemoryCallbacks() { return {MemRead, MemSeek, nullptr, MemTell}; }

// opusfile orders its slots read, seek, tell, close, unlike ov_callbacks.
OpusFileCallbacks OpusMemoryCallbacks() { return {OpusMemRead, OpusMemSeek, OpusMemTell, nullptr}; }

// Used on failure paths so that a failed allocation inside the decoder surfaces as bad_alloc
// rather than as a format error.
void ThrowIfReadOutOfMemory(const MemoryReader& reader) {
    if (reader.outOfMemory) throw std::bad_alloc();
}

// Comments are length-counted, so each is copied into a NUL-terminated string first. Null, empty
// and over-256-byte entries are skipped, and a later matching comment overwrites an earlier one.
void ReadLoopComments(char** comments, const int* lengths, int count, std::int64_t& loopStart,
                      std::int64_t& loopLength) {
    for (int i = 0; i < count; ++i) {
        if (!comments[i] || lengths[i] <= 0 || lengths[i] > 256) continue;
        std::string c(comments[i], size_t(lengths[i]));
        ParseLoopComment(c.c_str(), loopStart, loopLength);
    }
}

// Accepts LOOPSTART= or LOOPLENGTH=, with the key in any case, followed by digits only;
// "loopstart=44100" sets loopStart to 44100. An empty value, a non-digit or an over-large value
// returns false and leaves both outputs untouched.
bool ParseLoopComment(const char* comment, std::int64_t& loopStart, std::int64_t& loopLength) {
    static const struct {
        const char* key;
        bool start;
    } keys[] = {{"LOOPSTART=", true}, {"LOOPLENGTH=", false}};
    for (const auto& k : keys) {
        size_t n = std::strlen(k.key);
        if (strncasecmp(comment, k.key, n) != 0) continue;
        const char* v = comment + n;
        if (!*v) return false;
        std::int64_t value = 0;
        for (; *v; ++v) {
            // The limit is tested before each digit is added, which stops the value growing once
            // it passes kMaxSourceFrames.
            if (*v < '0' || *v > '9' || value > kMaxSourceFrames) return false;
            value = value * 10 + (*v - '0');
        }
        (k.start ? loopStart : loopLength) = value;
        return true;
    }
    return false;
}

// Walks pages by their headers: each must start with "OggS" and version 0, and its 27-byte header,
// segment table and body must all fit. Returns true only if the data ends exactly on a page
// boundary and the last page carries the end-of-stream flag 0x04.
bool OggPagesComplete(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    int lastFlags = 0;
    while (pos < size) {
        if (size - pos < 27 || std::memcmp(data + pos, "OggS", 4) != 0 || data[pos + 4] != 0)
            return false;
        lastFlags = data[pos + 5];
        std::size_t segments = data[pos + 26];
        // The body size is the sum of the lacing values; lacing 255, 255, 10 makes a page 27 + 3 +
        // 520 = 550 bytes.
        if (size - pos < 27 + segments) return false;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += data[pos + 27 + i];
        std::size_t pageSize = 27 + segments + body;
        if (size - pos < pageSize) return false;
        pos += pageSize;
    }
    // Empty input fails through pos > 0.
    return pos > 0 && (lastFlags & 0x04) != 0;
}

// The capture pattern is not checked here. Counting stops at a segment table that does not fit,
// but a page whose body runs past the end still has its packets counted.
std::int64_t OggPacketCount(const std::uint8_t* data, std::size_t size) {
    // A packet ends at each lacing value below 255.
    std::int64_t packets = 0;
    for (std::size_t pos = 0; pos + 27 <= size;) {
        const std::size_t segments = data[pos + 26];
        if (size - pos < 27 + segments) break;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += data[pos + 27 + i];
            // Lacing 255, 255, 10 ends one packet; a trailing 255 continues onto the next page and
            // is not counted here.
            packets += data[pos + 27 + i] < 255;
        }
        pos += 27 + segments + body;
    }
    return packets;
}

// Caps the frame count so a false declared length cannot reserve more than the bytes can hold. For
// example, 100 packets with a long block of 2048 give 100 × 1024 = 102400 frames, with at least 1
// frame per packet.
std::int64_t VorbisFramesBound(OggVorbis_File& vf, const std::uint8_t* data, std::size_t size) {
    // A packet gives the overlap of two blocks: at most half a long block.
    long longest = 0;
    for (long link = 0; link < ov_streams(&vf); ++link)
        if (vorbis_info* vi = ov_info(&vf, static_cast<int>(link)))
            longest = std::max(longest, static_cast<long>(vorbis_info_blocksize(vi, 1)));
    return OggPacketCount(data, size) * std::max(1L, longest / 2);
}

// Walks RIFF chunks from offset 12. A fmt chunk records the format, and the first data chunk is
// decoded at once and returns, so anything after it is ignored.
bool DecodeWav(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
               std::string& error) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    bool haveFmt = false;
    int format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* id = data + pos;
        std::size_t chunk = Le32(data + pos + 4);
        pos += 8;
        // Comparing against the bytes left, rather than adding, keeps pos + chunk from
        // overflowing.
        if (chunk > size - pos) return Fail(error, "WAVE chunk runs past the end of the file");
        const std::uint8_t* body = data + pos;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (chunk < 16) return Fail(error, "WAVE format chunk too short");
            format = int(Le16(body));
            channels = int(Le16(body + 2));
            rate = Le32(body + 4);
            blockAlign = int(Le16(body + 12));
            bits = int(Le16(body + 14));
            // For WAVE_FORMAT_EXTENSIBLE, the real format code is the first two bytes of the
            // subformat GUID at offset 24.
            if (format == 0xFFFE) {
                if (chunk < 40) return Fail(error, "WAVE extensible format chunk too short");
                format = int(Le16(body + 24));
            }
            haveFmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFmt) return Fail(error, "WAVE data before its format");
            bool isFloat = format == 3;
            if (format != 1 && format != 3) return Fail(error, "WAVE sample format not supported");
            bool bitsOk = isFloat ? (bits == 32 || bits == 64)
                                  : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            if (!bitsOk) return Fail(error, "WAVE sample size not supported");
            if (channels < 1 || channels > 8) return Fail(error, "WAVE channel count not supported");
            if (rate < 1000 || rate > kMaxSourceRate) return Fail(error, "WAVE sample rate not supported");
            int bytesPerSample = bits / 8;
            // The block size must be exact: stereo 24-bit needs 6.
            if (blockAlign != channels * bytesPerSample) return Fail(error, "WAVE block size wrong");
            // A trailing partial frame is dropped: a chunk of 10 bytes with a block of 4 gives 2
            // frames.
            std::int64_t frames = std::int64_t(chunk / std::size_t(blockAlign));
            if (!FitsMixLength(frames, int(rate))) return Fail(error, "WAVE sound too long");
            ReserveMapped(out.samples, size_t(frames) * 2);
            out.samples.resize(size_t(frames) * 2);
            for (std::int64_t f = 0; f < frames; ++f) {
                const std::uint8_t* p = body + f * blockAlign;
                float l = WavSample(p, bits, isFloat);
                // Only the first two channels are kept, and mono is copied to both sides.
                float r = channels > 1 ? WavSample(p + bytesPerSample, bits, isFloat) : l;
                out.samples[size_t(f) * 2] = l;
                out.samples[size_t(f) * 2 + 1] = r;
            }
            out.frames = frames;
            out.rate = int(rate);
            out.format = "wav";
            return true;
        }
        // RIFF chunks are padded to even length; if pos passes the end, the loop simply stops.
        pos += chunk + (chunk & 1);
    }
    return Fail(error, "WAVE file has no data chunk");
}

// Every decoded link must match the rate read at open, and loop points come from that same link's
// comments.
bool DecodeVorbis(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
                  std::string& error) {
    MemoryReader reader{data, size, 0};
    ov_callbacks callbacks = MemoryCallbacks();
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) {
        // A refused null-buffer read throws here instead of being reported as "not Ogg Vorbis".
        ThrowIfReadOutOfMemory(reader);
        return Fail(error, "not an Ogg Vorbis stream");
    }
    bool ok = true;
    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->rate < 1000 || info->rate > kMaxSourceRate) {
        // Every exit after a successful open must call ov_clear.
        ov_clear(&vf);
        return Fail(error, "Ogg Vorbis stream has a bad header");
    }
    int rate = int(info->rate);
    if (vorbis_comment* vc = ov_comment(&vf, -1))
        ReadLoopComments(vc->user_comments, vc->comment_lengths, vc->comments, out.loopStart, out.loopLength);
    out.samples.clear();
    // Room for the declared length as far as the bytes can hold it.
    const std::int64_t total = std::min<std::int64_t>(ov_pcm_total(&vf, -1), VorbisFramesBound(vf, data, size));
    // The reservation is only a hint; push_back still grows the vector past it if needed.
    if (total > 0 && FitsMixLength(total, rate)) ReserveMapped(out.samples, size_t(total) * 2);
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        // n is frames per channel, at most 4096, and pcm points at one array per channel.
        long n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n == 0) break;
        if (n < 0) {
            ok = Fail(error, "Ogg Vorbis stream is damaged");
            break;
        }
        vorbis_info* li = ov_info(&vf, link);
        if (!li || li->rate != rate || li->channels < 1) {
            ok = Fail(error, "Ogg Vorbis links differ in format");
            break;
        }
        // The check runs before appending, so the buffer never grows past the mix limit.
        if (!FitsMixLength(std::int64_t(out.samples.size() / 2) + n, rate)) {
            ok = Fail(error, "Ogg Vorbis sound too long");
            break;
        }
        // A mono link feeds channel 0 to both sides, and channels beyond two are dropped.
        float* right = pcm[li->channels > 1 ? 1 : 0];
        for (long i = 0; i < n; ++i) {
            out.samples.push_back(pcm[0][i]);
            out.samples.push_back(right[i]);
        }
    }
    ov_clear(&vf);
    if (!ok) {
        ThrowIfReadOutOfMemory(reader);
        return false;
    }
    out.frames = std::int64_t(out.samples.size() / 2);
    out.rate = rate;
    out.format = "vorbis";
    return true;
}

// op_read_float_stereo downmixes to stereo at 48 kHz, so the rate is fixed. No loop comments are
// read for Opus.
bool DecodeOpus(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
                std::string& error) {
    MemoryReader reader{data, size, 0};
    const OpusFileCallbacks callbacks = OpusMemoryCallbacks();
    int err = 0;
    OggOpusFile* of = op_open_callbacks(&reader, &callbacks, nullptr, 0, &err);
    if (!of) {
        ThrowIfReadOutOfMemory(reader);
        return Fail(error, "not an Ogg Opus stream");
    }
    out.samples.clear();
    const std::int64_t total =
        std::min<std::int64_t>(op_pcm_total(of, -1), OggPacketCount(data, size) * kMaxOpusPacketFrames);
    if (total > 0 && FitsMixLength(total, kMixRate)) ReserveMapped(out.samples, size_t(total) * 2);
    // 5760 frames is 120 ms at 48 kHz, the longest Opus packet, and the size is passed in floats.
    std::vector<float> buffer(5760 * 2);
    bool ok = true;
    for (;;) {
        // n counts stereo frames, so n × 2 floats are appended.
        int n = op_read_float_stereo(of, buffer.data(), int(buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            ok = Fail(error, "Ogg Opus stream is damaged");
            break;
        }
        if (!FitsMixLength(std::int64_t(out.samples.size() / 2) + n, kMixRate)) {
            ok = Fail(error, "Ogg Opus sound too long");
            break;
        }
        out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + n * 2);
    }
    op_free(of);
    if (!ok) {
        ThrowIfReadOutOfMemory(reader);
        return false;
    }
    out.frames = std::int64_t(out.samples.size() / 2);
    out.rate = 48000;   // opusfile always decodes at 48 kHz
    out.format = "opus";
    return true;
}

// out is reset first so a failure leaves no stale data; 12 bytes covers the longest magic checked,
// RIFF plus WAVE.
bool DecodeAudio(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
                 std::string& error) {
    out = DecodedAudio{};
    if (!data || size < 12) return Fail(error, "file too short to be a sound");
    if (std::memcmp(data, "RIFF", 4) == 0) return DecodeWav(data, size, out, error);
    if (std::memcmp(data, "OggS", 4) != 0) return Fail(error, "not a WAVE or Ogg file");
    // Decoders cope with a cut stream by playing what is there; a cut file
    // is a damaged install, so say so instead.
    if (!OggPagesComplete(data, size)) return Fail(error, "Ogg file is truncated or damaged");
    // The Vorbis error is kept so that, if Opus also fails, the message reads "vorbis error; opus
    // error".
    std::string vorbisError;
    if (DecodeVorbis(data, size, out, vorbisError)) return true;
    // A failed Vorbis attempt may already have filled samples or loop points.
    out = DecodedAudio{};
    if (DecodeOpus(data, size, out, error)) return true;
    error = vorbisError + "; " + error;
    return false;
}

// Rounds to the nearest frame: 1 frame from 44100 to 48000 gives (48000 + 22050) / 44100 = 1. A
// rate of zero or below returns n unchanged.
std::int64_t ConvertFrames(std::int64_t n, int fromRate, int toRate) {
    if (fromRate <= 0 || fromRate == toRate) return n;
    return (n * toRate + fromRate / 2) / fromRate;
}

// Negative n or a rate of zero or below is rejected outright.
bool FitsMixLength(std::int64_t n, int rate) {
    // Bounded first, so that the conversion cannot overflow.
    return n >= 0 && rate > 0 && n <= kMaxSourceFrames && ConvertFrames(n, rate, kMixRate) <= kMaxMixFrames;
}

// Output frame i reads source position i × fromRate / toRate and blends the two neighbouring
// frames; from 24000 to 48000, output 3 sits at 1.5, halfway between frames 1 and 2. in must hold
// at least frames × 2 floats.
std::vector<float> ResampleStereo(const std::vector<float>& in, std::int64_t frames,
                                  int fromRate, int toRate) {
    if (fromRate == toRate || frames <= 0) return std::vector<float>(in.begin(), in.begin() + frames * 2);
    std::int64_t outFrames = ConvertFrames(frames, fromRate, toRate);
    std::vector<float> out;
    ReserveMapped(out, size_t(outFrames) * 2);
    out.resize(size_t(outFrames) * 2);
    double step = double(fromRate) / double(toRate);
    for (std::int64_t i = 0; i < outFrames; ++i) {
        double src = double(i) * step;
        std::int64_t i0 = std::int64_t(src);
        // Because the frame count is rounded, the final outputs can map at or past the last input
        // frame, so both indices are clamped to it.
        if (i0 >= frames) i0 = frames - 1;
        std::int64_t i1 = std::min(i0 + 1, frames - 1);
        float t = float(src - double(i0));
        for (int c = 0; c < 2; ++c) {
            float a = in[size_t(i0 * 2 + c)], b = in[size_t(i1 * 2 + c)];
            out[size_t(i * 2 + c)] = a + (b - a) * t;
        }
    }
    return out;
}

} // namespace kit::audio

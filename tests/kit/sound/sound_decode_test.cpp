/*
 * Tests the kit's audio decoding: DecodeAudio turns a whole WAVE, Vorbis or Opus file held in
 * memory into interleaved stereo floats with a format name, rate, frame count and loop tags, and
 * refuses cut, damaged or out-of-range input with a non-empty error. WAVE inputs are built byte by
 * byte with little-endian helpers, so each sample format and header field can be set exactly; the
 * Ogg files come from the test data directory. Other tests reach the loop-comment parser, the
 * memory read callbacks and their out-of-memory flag, the length cap, the resampler and frame
 * conversion.
 */
#include "kit/sound/audio_decode.h"
#include "kit/sound/ogg_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

using kit::audio::DecodeAudio;
using kit::audio::DecodedAudio;

namespace {

// Reads the whole fixture; a file that cannot be opened gives an empty vector, which the tests
// that depend on it catch with ASSERT_FALSE(empty).
std::vector<std::uint8_t> ReadFixture(const char* name) {
    std::ifstream f(std::string(GALVORNE_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Low byte first, as RIFF fields are little-endian: 0x1234 goes out as 34 12, and bits above 16
// are dropped by the casts.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
// Two halves, low half first: 0x12345678 goes out as 78 56 34 12.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(tag[i]));
}

// A WAVE file with an odd-sized chunk before the samples, to check padding.
std::vector<std::uint8_t> MakeWav(int format, int channels, int rate, int bits,
                                  const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> b;
    // The RIFF size is written as 0 here and patched at the end, once the total length is known.
    PutTag(b, "RIFF");
    Put32(b, 0);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, unsigned(format));
    Put16(b, unsigned(channels));
    Put32(b, std::uint32_t(rate));
    // Byte rate and block align follow the other fields: 22050 Hz, 2 channels, 16 bits gives 88200
    // and 4.
    Put32(b, std::uint32_t(rate * channels * bits / 8));
    Put16(b, unsigned(channels * bits / 8));
    Put16(b, unsigned(bits));
    PutTag(b, "LIST");
    // The LIST chunk claims 3 bytes but 4 follow: the zero is the pad byte after an odd-sized
    // chunk, so a decoder that skips only 3 lands one byte short of "data".
    Put32(b, 3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    PutTag(b, "data");
    Put32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // The RIFF size counts everything after its own 8 bytes of tag and size field.
    std::uint32_t riff = std::uint32_t(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

// Each float's bytes are copied as stored in memory, for the float format (3) cases.
std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<std::uint8_t> b;
    for (float v : values) {
        std::uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        b.insert(b.end(), raw, raw + 4);
    }
    return b;
}

struct WavCase {
    const char* name;
    int format, channels, bits;
    std::vector<std::uint8_t> data;
    std::vector<float> expected;   // interleaved stereo
};

class WavFormats : public ::testing::TestWithParam<WavCase> {};

// Every case is decoded at 22050 Hz; the output is stereo, so the frame count is half the expected
// floats.
TEST_P(WavFormats, DecodeToStereoFloats) {
    const WavCase& c = GetParam();
    std::vector<std::uint8_t> file = MakeWav(c.format, c.channels, 22050, c.bits, c.data);
    DecodedAudio out;
    std::string error;
    ASSERT_TRUE(DecodeAudio(file.data(), file.size(), out, error)) << error;
    EXPECT_STREQ(out.format, "wav");
    EXPECT_EQ(out.rate, 22050);
    ASSERT_EQ(out.frames, std::int64_t(c.expected.size() / 2));
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_NEAR(out.samples[i], c.expected[i], 1e-6) << i;
}

// Worked numbers: 8-bit is unsigned around 128, so 128, 255, 0 give 0, 127/128, -1, each mono
// sample doubled; 16-bit 0x4000 is 16384/32768 = 0.5 and 0x8000 is -1; 24-bit C0 00 00 is
// -0x400000/0x800000 = -0.5; 32-bit 0x40000000/2^31 = 0.5; the part-frame case has 5 bytes against
// a 4-byte frame. The last argument names each case.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavFormats,
    ::testing::Values(
        WavCase{"Pcm8Mono", 1, 1, 8, {128, 255, 0}, {0, 0, 127 / 128.0f, 127 / 128.0f, -1, -1}},
        WavCase{"Pcm16Stereo", 1, 2, 16, {0x00, 0x40, 0x00, 0x80}, {0.5f, -1.0f}},
        WavCase{"Pcm24Mono", 1, 1, 24, {0x00, 0x00, 0xC0, 0xFF, 0xFF, 0x3F},
                {-0.5f, -0.5f, float(0x3FFFFF) / 0x800000, float(0x3FFFFF) / 0x800000}},
        WavCase{"Pcm32Stereo", 1, 2, 32, {0, 0, 0, 0x40, 0, 0, 0, 0xC0}, {0.5f, -0.5f}},
        WavCase{"Float32Stereo", 3, 2, 32, FloatBytes({0.25f, -0.75f, 1.0f, 0.0f}),
                {0.25f, -0.75f, 1.0f, 0.0f}},
        // A trailing part frame is dropped.
        WavCase{"Pcm16PartFrame", 1, 2, 16, {0x00, 0x40, 0x00, 0x80, 0x01}, {0.5f, -1.0f}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SoundDecode, EspeakWav) {
    std::vector<std::uint8_t> bytes = ReadFixture("sound_espeak.wav");
    ASSERT_FALSE(bytes.empty());
    DecodedAudio out;
    std::string error;
    ASSERT_TRUE(DecodeAudio(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_STREQ(out.format, "wav");
    EXPECT_EQ(out.rate, 22050);
    EXPECT_EQ(out.frames, 3664);
    // A loop start of -1 means the file carries no loop tag.
    EXPECT_EQ(out.loopStart, -1);
    float peak = 0;
    for (std::int64_t i = 0; i < out.frames; ++i) {
        ASSERT_EQ(out.samples[size_t(i) * 2], out.samples[size_t(i) * 2 + 1]);   // mono doubled
        peak = std::max(peak, std::fabs(out.samples[size_t(i) * 2]));
    }
    // A peak above 0.05 shows real samples were decoded, not silence.
    EXPECT_GT(peak, 0.05f);
}

TEST(SoundDecode, VorbisWithLoopComments) {
    std::vector<std::uint8_t> bytes = ReadFixture("sound_loop_vorbis.ogg");
    DecodedAudio out;
    std::string error;
    ASSERT_TRUE(DecodeAudio(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_STREQ(out.format, "vorbis");
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.frames, 13230);   // 0.3 s
    EXPECT_EQ(out.loopStart, 4410);
    EXPECT_EQ(out.loopLength, 8820);
    float peak = 0;
    for (float s : out.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f);
}

TEST(SoundDecode, OpusChosenByContentNotName) {
    std::vector<std::uint8_t> bytes = ReadFixture("sound_tone_opus.ogg");
    DecodedAudio out;
    std::string error;
    ASSERT_TRUE(DecodeAudio(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_STREQ(out.format, "opus");
    EXPECT_EQ(out.rate, 48000);
    EXPECT_EQ(out.frames, 9600);   // 0.2 s
    float peak = 0;
    for (float s : out.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f);
}

// Only loop keys with a non-empty, all-digit value that fits are taken, the key matched regardless
// of case as loopLength shows; a taken line sets just its own field, and a refused one leaves both
// at -1.
TEST(SoundDecode, LoopComments) {
    struct {
        const char* text;
        bool taken;
        std::int64_t start, length;
    } cases[] = {
        {"LOOPSTART=4410", true, 4410, -1},
        {"loopLength=12", true, -1, 12},
        {"LOOPSTART=", false, -1, -1},
        {"LOOPSTART=12a", false, -1, -1},
        {"LOOPSTART=-5", false, -1, -1},
        {"LOOPSTART=99999999999999999999999", false, -1, -1},
        {"TITLE=x", false, -1, -1},
    };
    for (const auto& c : cases) {
        std::int64_t start = -1, length = -1;
        EXPECT_EQ(kit::audio::ParseLoopComment(c.text, start, length), c.taken) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

// Cut, damaged and foreign files are refused, never read out of bounds.
TEST(SoundDecode, RefusesDamagedFiles) {
    std::vector<std::vector<std::uint8_t>> bad;
    // Each fixture is cut at 4, 20, 44 and 60 bytes, at half, and one byte short of whole.
    for (const char* name : {"sound_espeak.wav", "sound_loop_vorbis.ogg", "sound_tone_opus.ogg"}) {
        std::vector<std::uint8_t> whole = ReadFixture(name);
        ASSERT_FALSE(whole.empty());
        for (size_t cut : {size_t(4), size_t(20), size_t(44), size_t(60), whole.size() / 2,
                           whole.size() - 1})
            bad.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        // A flipped byte inside an Ogg page body or header.
        if (whole[0] == 'O') {
            // Only Ogg files (first byte 'O') get the flipped bytes.
            std::vector<std::uint8_t> flipped = whole;
            flipped[whole.size() / 2] ^= 0xFF;
            flipped[30] ^= 0x55;
            bad.push_back(flipped);
        }
    }
    // A fixed seed gives the same noise on every run.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> noise(4000);
    for (auto& b : noise) b = std::uint8_t(rng());
    bad.push_back(noise);
    // Noise behind a real RIFF or OggS head gets past the format check into the parsers
    // themselves.
    for (const char* head : {"RIFF", "OggS"}) {
        std::vector<std::uint8_t> v = noise;
        std::memcpy(v.data(), head, 4);
        bad.push_back(v);
    }
    // Empty input must be refused as well.
    bad.push_back({});
    // Header values out of range.
    bad.push_back(MakeWav(1, 0, 22050, 16, {0, 0}));       // no channels
    bad.push_back(MakeWav(1, 1, 0, 16, {0, 0}));           // no rate
    bad.push_back(MakeWav(1, 1, 22050, 12, {0, 0, 0}));    // odd sample size
    bad.push_back(MakeWav(2, 1, 22050, 16, {0, 0}));       // ADPCM
    // The data size field sits 6 bytes from the end (4 size bytes, then 2 sample bytes); it is
    // overwritten with a size far past the buffer.
    std::vector<std::uint8_t> huge = MakeWav(1, 1, 22050, 16, {0, 0});
    std::uint32_t claim = 0xFFFFFFF0u;
    std::memcpy(huge.data() + huge.size() - 6, &claim, 4);   // data size past the end
    bad.push_back(huge);

    // Each bad input must fail and leave a message.
    for (size_t i = 0; i < bad.size(); ++i) {
        DecodedAudio out;
        std::string error;
        EXPECT_FALSE(DecodeAudio(bad[i].data(), bad[i].size(), out, error)) << "case " << i;
        EXPECT_FALSE(error.empty()) << "case " << i;
    }
}

// The decoders hand their read callback the buffer they allocated without
// checking it: a null one is refused as a read error, nothing copied, and
// marked as a want of memory.
TEST(SoundDecode, TheReadCallbacksRefuseANullBuffer) {
    const std::vector<std::uint8_t> bytes = ReadFixture("sound_loop_vorbis.ogg");
    ASSERT_FALSE(bytes.empty());
    // The reader is data, size and read position; the position staying 0 below shows nothing was
    // consumed.
    kit::audio::MemoryReader vorbis{bytes.data(), bytes.size(), 0};
    errno = 0;
    // Called in vorbisfile's shape (buffer, size, count, source) with a null buffer.
    EXPECT_EQ(kit::audio::MemoryCallbacks().read_func(nullptr, 1, 4096, &vorbis), 0u);
    EXPECT_NE(errno, 0) << "vorbisfile takes 0 without errno as the end of the file";
    EXPECT_EQ(vorbis.pos, 0u);
    EXPECT_TRUE(vorbis.outOfMemory);
    // The flag set by the failed read is what turns into std::bad_alloc.
    EXPECT_THROW(kit::audio::ThrowIfReadOutOfMemory(vorbis), std::bad_alloc);

    kit::audio::MemoryReader opus{bytes.data(), bytes.size(), 0};
    // The Opus callback takes (source, buffer, count) and reports an error with a negative result.
    EXPECT_LT(kit::audio::OpusMemoryCallbacks().read(&opus, nullptr, 4096), 0);
    EXPECT_EQ(opus.pos, 0u);
    EXPECT_TRUE(opus.outOfMemory);

    // A buffer had reads as before.
    kit::audio::MemoryReader good{bytes.data(), bytes.size(), 0};
    unsigned char head[4] = {};
    EXPECT_EQ(kit::audio::OpusMemoryCallbacks().read(&good, head, 4), 4);
    EXPECT_EQ(std::memcmp(head, "OggS", 4), 0);
    EXPECT_FALSE(good.outOfMemory);
    EXPECT_NO_THROW(kit::audio::ThrowIfReadOutOfMemory(good));
}

// A sound is held at the mix rate: its length there is what is capped
// (a quarter of an hour), so a long file at a low rate is refused before
// it would be stretched into gigabytes.
TEST(SoundDecode, LengthIsCappedAtTheMixRate) {
    const struct {
        int rate;
        std::size_t frames;
        bool taken;
    } cases[] = {{1000, 900000, true}, {1000, 900001, false}, {8000, 7200001, false}, {48000, 900001, true}};
    for (const auto& c : cases) {
        // 8-bit mono of 0x80 is silence, one byte a frame, so the frame count is the data size.
        const std::vector<std::uint8_t> wav = MakeWav(1, 1, c.rate, 8, std::vector<std::uint8_t>(c.frames, 0x80));
        DecodedAudio out;
        std::string error;
        EXPECT_EQ(DecodeAudio(wav.data(), wav.size(), out, error), c.taken) << c.rate << " " << c.frames;
        if (!c.taken) {
            EXPECT_EQ(error, "WAVE sound too long");
        }
    }
}

TEST(SoundDecode, ResampleKeepsLengthAndShape) {
    // A 44.1 kHz ramp becomes a 48 kHz ramp of the same duration.
    std::vector<float> in(441 * 2);
    for (int i = 0; i < 441; ++i) in[size_t(i) * 2] = in[size_t(i) * 2 + 1] = float(i);
    // 441 frames at 44.1 kHz last 10 ms, which is 480 frames at 48 kHz; output frame i lies at
    // input position i × 441/480.
    std::vector<float> out = kit::audio::ResampleStereo(in, 441, 44100, 48000);
    ASSERT_EQ(out.size(), 480u * 2);
    for (int i = 0; i < 479; ++i) EXPECT_NEAR(out[size_t(i) * 2], i * 441.0 / 480.0, 1e-3) << i;
    // Positions survive the trip to the mix rate and back.
    for (std::int64_t n : {0LL, 1LL, 4410LL, 12345LL, 13229LL})
        EXPECT_EQ(kit::audio::ConvertFrames(kit::audio::ConvertFrames(n, 44100, 48000), 48000,
                                            44100), n);
}

} // namespace

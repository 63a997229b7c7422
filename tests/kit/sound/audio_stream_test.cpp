// Sounds decoded as they play: the same samples as the whole decode, in any
// steps, and a damaged stream that goes silent instead of failing.
#include "kit/sound/audio_decode.h"
#include "kit/sound/audio_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using kit::audio::AudioStream;

namespace {

std::vector<std::uint8_t> StreamFixture(const char* name) {
    std::ifstream f(std::string(GALVORNE_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(KitAudioStream, GivesTheWholeDecodesSamplesInAnySteps) {
    struct {
        const char* file;
        int toRate;
    } cases[] = {{"sound_loop_vorbis.ogg", 48000}, // 44.1 kHz stereo, stretched
                 {"sound_loop_vorbis.ogg", 22050}, // and shrunk
                 {"sound_long_vorbis.ogg", 48000}, {"sound_tone_opus.ogg", 48000}, // same rate: copied
                 {"sound_tone_opus.ogg", 44100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " to " + std::to_string(c.toRate));
        std::vector<std::uint8_t> bytes = StreamFixture(c.file);
        ASSERT_FALSE(bytes.empty());
        kit::audio::DecodedAudio whole;
        std::string error;
        ASSERT_TRUE(kit::audio::DecodeAudio(bytes.data(), bytes.size(), whole, error)) << error;
        const std::vector<float> expected = kit::audio::ResampleStereo(whole.samples, whole.frames, whole.rate, c.toRate);

        std::unique_ptr<AudioStream> stream = AudioStream::Open(bytes, c.toRate, 0);
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(bytes.empty()); // taken by the stream
        EXPECT_EQ(stream->SourceRate(), whole.rate);
        EXPECT_EQ(stream->SourceFrames(), whole.frames);
        EXPECT_EQ(stream->LoopStart(), whole.loopStart);
        EXPECT_EQ(stream->LoopLength(), whole.loopLength);
        ASSERT_EQ(stream->Frames() * 2, static_cast<std::int64_t>(expected.size()));
        EXPECT_EQ(stream->Ready(), 0);
        // Uneven steps, one frame at a time included, and past the end.
        const std::int64_t steps[] = {1, 1, 7, 333, 4096, 1, 10000};
        std::int64_t want = 0;
        for (std::size_t i = 0; stream->Ready() < stream->Frames(); ++i) {
            want += steps[i % std::size(steps)];
            stream->DecodeTo(want);
            ASSERT_GE(stream->Ready(), std::min(want, stream->Frames()));
        }
        stream->DecodeTo(stream->Frames() + 5);
        EXPECT_EQ(stream->Ready(), stream->Frames());
        EXPECT_FALSE(stream->Damaged());
        EXPECT_EQ(std::memcmp(stream->Samples(), expected.data(), expected.size() * sizeof(float)), 0);
    }
}

TEST(KitAudioStream, LeavesOtherFilesToTheWholeDecode) {
    const std::vector<std::uint8_t> ogg = StreamFixture("sound_loop_vorbis.ogg");
    std::vector<std::uint8_t> cut(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(ogg.size() * 2 / 3));
    const std::vector<std::vector<std::uint8_t>> others = {
        StreamFixture("sound_espeak.wav"), cut, std::vector<std::uint8_t>(3000, 0x5A), {}};
    for (std::vector<std::uint8_t> bytes : others) {
        const std::vector<std::uint8_t> before = bytes;
        EXPECT_EQ(AudioStream::Open(bytes, 48000, 0), nullptr);
        EXPECT_EQ(bytes, before);
    }
    // Shorter than asked for: 0.3 s.
    std::vector<std::uint8_t> bytes = ogg;
    EXPECT_EQ(AudioStream::Open(bytes, 48000, 1), nullptr);
    EXPECT_EQ(bytes, ogg);
}

// The byte in the middle of the body of the file's last but one page.
std::size_t ABodyByte(const std::vector<std::uint8_t>& ogg) {
    std::vector<std::size_t> bodies;
    for (std::size_t pos = 0; pos + 27 <= ogg.size();) {
        const std::size_t segments = ogg[pos + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += ogg[pos + 27 + i];
        bodies.push_back(pos + 27 + segments + body / 2);
        pos += 27 + segments + body;
    }
    return bodies.size() >= 2 ? bodies[bodies.size() - 2] : 0;
}

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, not reflected,
// over the page with its checksum field zeroed.
void ResealPage(std::vector<std::uint8_t>& ogg, std::size_t page) {
    const std::size_t segments = ogg[page + 26];
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) size += ogg[page + 27 + i];
    std::memset(&ogg[page + 22], 0, 4);
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint32_t(ogg[page + i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) ogg[page + 22 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
}

// sound_long_vorbis.ogg (6 s at 44.1 kHz in 12.7 KB) made to declare 1 kHz
// and a last granule of 43.2 M frames, twelve hours: 2.07 G frames at the
// mix rate for what its packets hold, 264,600 frames.
std::vector<std::uint8_t> LyingVorbis() {
    std::vector<std::uint8_t> ogg = StreamFixture("sound_long_vorbis.ogg");
    std::vector<std::size_t> pages;
    for (std::size_t pos = 0; pos + 27 <= ogg.size();) {
        pages.push_back(pos);
        const std::size_t segments = ogg[pos + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += ogg[pos + 27 + i];
        pos += 27 + segments + body;
    }
    if (pages.size() < 2) return {};
    // The identification header: type, "vorbis", version, channels, rate.
    const std::size_t rate = pages[0] + 27 + ogg[pages[0] + 26] + 12;
    const std::uint32_t lowRate = 1000;
    for (int i = 0; i < 4; ++i) ogg[rate + std::size_t(i)] = std::uint8_t(lowRate >> (8 * i));
    const std::uint64_t granule = 43200000;
    for (int i = 0; i < 8; ++i) ogg[pages.back() + 6 + std::size_t(i)] = std::uint8_t(granule >> (8 * i));
    ResealPage(ogg, pages[0]);
    ResealPage(ogg, pages.back());
    return ogg;
}

TEST(KitAudioStream, ALengthItsBytesCannotHoldIsNotAllocated) {
    const std::vector<std::uint8_t> lying = LyingVorbis();
    ASSERT_FALSE(lying.empty());
    // What the packets hold, at the mix rate.
    const std::int64_t held = 264600LL * 48;
    {
        std::vector<std::uint8_t> bytes = lying;
        std::unique_ptr<AudioStream> stream = AudioStream::Open(bytes, 48000, 0);
        ASSERT_NE(stream, nullptr) << "the file is whole: it plays";
        EXPECT_EQ(stream->SourceRate(), 1000);
        EXPECT_GE(stream->Frames(), held);
        EXPECT_LE(stream->Frames(), 2 * held);
        stream->DecodeTo(48000 * 8);
        EXPECT_FALSE(stream->Damaged());
    }
    // Decoded whole: room for what it holds, not for what it claims.
    kit::audio::DecodedAudio whole;
    std::string error;
    ASSERT_TRUE(kit::audio::DecodeAudio(lying.data(), lying.size(), whole, error)) << error;
    // Past the true end the last block is no longer cut to the granule.
    EXPECT_GE(whole.frames, 264600);
    EXPECT_LE(whole.frames, 264600 + 4096);
    EXPECT_LE(whole.samples.capacity(), 2u * 2 * 264600);
}

TEST(KitAudioStream, ADamagedPagePlaysSilentToTheEnd) {
    std::vector<std::uint8_t> bytes = StreamFixture("sound_long_vorbis.ogg");
    const std::size_t at = ABodyByte(bytes);
    ASSERT_GT(at, 0u);
    bytes[at] ^= 0xFF;
    std::unique_ptr<AudioStream> stream = AudioStream::Open(bytes, 48000, 0);
    ASSERT_NE(stream, nullptr);
    stream->DecodeTo(stream->Frames());
    EXPECT_TRUE(stream->Damaged());
    ASSERT_EQ(stream->Ready(), stream->Frames());
    // The last tenth is past the damage, and silent.
    const float* tail = stream->Samples() + stream->Frames() * 2 * 9 / 10;
    const std::int64_t count = stream->Frames() * 2 / 10 - 2;
    std::int64_t loud = 0;
    for (std::int64_t i = 0; i < count; ++i) loud += tail[i] != 0.0f;
    EXPECT_EQ(loud, 0);
}

} // namespace

// Sound handles on the headless kit: no device, voices move with the
// virtual clock.
#include "kit/kit.h"
#include "kit/sound/sound_internal.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// While set, the decoders' Ogg buffer cannot be had, as when memory runs
// out under them: libogg gives them null, which they pass on unchecked.
std::atomic<bool> oggBufferFails = false;

}  // namespace

// Stands in for libogg's: the decoders' libraries reach it through this
// program's symbols first.
extern "C" char* ogg_sync_buffer(ogg_sync_state* oy, long size) {
    using Real = char* (*)(ogg_sync_state*, long);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ogg_sync_buffer"));
    if (oggBufferFails || real == nullptr) return nullptr;
    return real(oy, size);
}

namespace {

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    std::ifstream f(std::string(GALVORNE_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Game paths served from the fixtures, plus a cut and a garbage file.
const std::u16string kVoice = u"voice\\sample.wav";        // 22050 Hz, 3664 frames
const std::u16string kBgm = u"bgm\\bgm001.ogg";            // Vorbis 44100 Hz, 13230 frames,
                                                           // LOOPSTART=4410 LOOPLENGTH=8820
const std::u16string kSe = u"resource\\se\\se001.ogg";     // Opus, 9600 frames
const std::u16string kLong = u"bgm\\bgm003.ogg";           // Vorbis 44100 Hz, 6 s,
                                                           // LOOPSTART=44100 LOOPLENGTH=176400
const std::u16string kCut = u"bgm\\bgm002.ogg";
const std::u16string kJunk = u"resource\\me\\me001.ogg";

class SoundApi : public ::testing::Test {
protected:
    void SetUp() override {
        KitHeadlessOptions options;
        KitEnableHeadless(options);
        ASSERT_EQ(KitStartUp(), 0);
        std::map<std::u16string, std::vector<std::uint8_t>> files;
        files[kVoice] = ReadFixture("sound_espeak.wav");
        files[kBgm] = ReadFixture("sound_loop_vorbis.ogg");
        files[kSe] = ReadFixture("sound_tone_opus.ogg");
        files[kLong] = ReadFixture("sound_long_vorbis.ogg");
        files[kCut] = files[kBgm];
        files[kCut].resize(files[kCut].size() * 2 / 3);
        files[kJunk] = std::vector<std::uint8_t>(3000, 0x5A);
        KitSetFileReader([files](const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t) {
            auto it = files.find(path);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        });
    }
    void TearDown() override {
        KitSetFileReader(nullptr);
        KitShutDown();
    }
};

TEST_F(SoundApi, LoadsByContentAndRefusesBadFiles) {
    struct {
        std::u16string path;
        bool loads;
    } cases[] = {{kVoice, true}, {kBgm, true}, {kSe, true},
                 {kCut, false}, {kJunk, false}, {u"voice\\missing.wav", false}};
    for (const auto& c : cases) {
        int h = KitLoadSoundFile(c.path.c_str());
        if (c.loads) {
            EXPECT_GT(h, 0);
            EXPECT_EQ(KitIsSoundPlaying(h), 0);
        } else {
            EXPECT_EQ(h, -1);
        }
    }
    EXPECT_FALSE(kit::sound::UsingAudioDevice());
}

// A decoder's buffer not had for want of memory: the sound is named not
// loaded for that, whole or streamed, Vorbis or Opus, and the game goes on.
TEST_F(SoundApi, ASoundWhoseDecoderRunsOutOfMemoryIsNamedNotLoaded) {
    // A sound is named once a process: new names each time the test runs.
    static int run = 0;
    const std::string n = std::to_string(++run);
    const struct {
        const char* fixture;
        std::string path;
    } cases[] = {{"sound_loop_vorbis.ogg", "bgm\\short" + n + ".ogg"},
                 {"sound_long_vorbis.ogg", "bgm\\streamed" + n + ".ogg"},
                 {"sound_tone_opus.ogg", "se\\opus" + n + ".ogg"}};
    std::map<std::u16string, std::vector<std::uint8_t>> files;
    for (const auto& c : cases) files[std::u16string(c.path.begin(), c.path.end())] = ReadFixture(c.fixture);
    KitSetFileReader([files](const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t) {
        const auto it = files.find(path);
        if (it == files.end()) return 0;
        out = it->second;
        return 1;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::u16string path(c.path.begin(), c.path.end());
        ::testing::internal::CaptureStderr();
        oggBufferFails = true;
        const int h = KitLoadSoundFile(path.c_str());
        oggBufferFails = false;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "kit: sound \"" + c.path + "\" not loaded: not enough memory\n");
        EXPECT_EQ(h, -1);
        const int later = KitLoadSoundFile(path.c_str());
        EXPECT_GT(later, 0) << "loaded once memory is had";
    }
}

TEST_F(SoundApi, OneShotMovesWithTheClockAndEnds) {
    int h = KitLoadSoundFile(kVoice.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(KitStartSound(h, 0, 1), 0);
    EXPECT_EQ(KitIsSoundPlaying(h), 1);
    KitAdvanceClock(100);
    EXPECT_EQ(KitIsSoundPlaying(h), 1);
    EXPECT_EQ(KitGetSoundPlayPosition(h), 2205);   // 100 ms at 22050 Hz
    KitAdvanceClock(100);                          // the sound lasts 166 ms
    EXPECT_EQ(KitIsSoundPlaying(h), 0);
}

// The looped music fixture, loaded as h: its tagged range, and where two
// seconds of looped play leave it.
void ExpectTheTaggedLoop(int h) {
    ASSERT_GT(h, 0);
    std::int64_t start = 0, end = 0;
    ASSERT_TRUE(kit::sound::SoundLoopRange(h, &start, &end));
    EXPECT_EQ(start, 4410);
    EXPECT_EQ(end, 13230);
    ASSERT_EQ(KitStartSound(h, 1, 1), 0);
    KitAdvanceClock(2000);
    EXPECT_EQ(KitIsSoundPlaying(h), 1);
    // 88200 frames: 13230 to the loop's end, then 74970 = 8 x 8820 + 4410.
    EXPECT_EQ(KitGetSoundPlayPosition(h), 4410 + 4410);
}

TEST_F(SoundApi, LoopedSoundRepeatsItsTaggedRange) { ExpectTheTaggedLoop(KitLoadSoundFile(kBgm.c_str())); }

// A long piece decodes as it plays, and loops by its tags as one decoded
// whole does.
TEST_F(SoundApi, ALongSoundDecodesAsItPlays) {
    const int h = KitLoadSoundFile(kLong.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit::sound::DecodedFrames(h), 0);
    std::int64_t start = 0, end = 0;
    ASSERT_TRUE(kit::sound::SoundLoopRange(h, &start, &end));
    EXPECT_EQ(start, 44100);
    EXPECT_EQ(end, 220500);
    ASSERT_EQ(KitStartSound(h, 1, 1), 0);
    KitAdvanceClock(1000);
    EXPECT_EQ(KitGetSoundPlayPosition(h), 44100);
    // A second at 48 kHz, and at most a block ahead of it.
    const std::int64_t decoded = kit::sound::DecodedFrames(h);
    EXPECT_GE(decoded, 48000);
    EXPECT_LT(decoded, 48000 + 12000);
    KitAdvanceClock(6000);
    // 308700 frames: 220500 to the loop's end, then 88200 into the loop.
    EXPECT_EQ(KitGetSoundPlayPosition(h), 44100 + 88200);
    EXPECT_EQ(kit::sound::DecodedFrames(h), 288000);

    // Set past what is decoded, it goes on from there.
    const int again = KitLoadSoundFile(kLong.c_str());
    ASSERT_EQ(KitSetSoundPlayPosition(200000, again), 0);
    ASSERT_EQ(KitStartSound(again, 0, 0), 0);
    KitAdvanceClock(100);
    EXPECT_EQ(KitGetSoundPlayPosition(again), 200000 + 4410);
    EXPECT_GE(kit::sound::DecodedFrames(again), 222000);
}

TEST_F(SoundApi, ASoundDecodedAheadIsTakenOnceByTheLoadOfItsPath) {
    std::thread([] {
        KitDecodeSoundFileAhead(kBgm.c_str());
        KitDecodeSoundFileAhead(kCut.c_str()); // damaged: left to the load
    }).join();
    // From here every file is missing: what loads came from the worker.
    KitSetFileReader([](const char16_t*, std::vector<std::uint8_t>&, std::uint64_t) { return false; });
    ExpectTheTaggedLoop(KitLoadSoundFile(kBgm.c_str()));
    EXPECT_EQ(KitLoadSoundFile(kBgm.c_str()), -1);
    EXPECT_EQ(KitLoadSoundFile(kCut.c_str()), -1);
    KitDropSoundsDecodedAhead();
}

TEST_F(SoundApi, LoopStartSettersOverrideTheTags) {
    int bgm = KitLoadSoundFile(kBgm.c_str());
    int voice = KitLoadSoundFile(kVoice.c_str());
    std::int64_t start = 0, end = 0;
    ASSERT_TRUE(kit::sound::SoundLoopRange(voice, &start, &end));
    EXPECT_EQ(start, 0);   // no tags: the whole sound
    EXPECT_EQ(end, 3664);

    EXPECT_EQ(KitSetSoundLoopStartTime(200, bgm), 0);
    ASSERT_TRUE(kit::sound::SoundLoopRange(bgm, &start, &end));
    EXPECT_EQ(start, 8820);
    EXPECT_EQ(end, 13230);   // runs to the end, not the tagged length
    EXPECT_EQ(KitSetSoundLoopStartSample(1000, bgm), 0);
    ASSERT_TRUE(kit::sound::SoundLoopRange(bgm, &start, &end));
    EXPECT_EQ(start, 1000);
    // Past the end or negative: refused, range kept.
    EXPECT_EQ(KitSetSoundLoopStartSample(13230, bgm), -1);
    EXPECT_EQ(KitSetSoundLoopStartTime(-1, bgm), -1);
    ASSERT_TRUE(kit::sound::SoundLoopRange(bgm, &start, &end));
    EXPECT_EQ(start, 1000);
}

TEST_F(SoundApi, ThreeBuffersOverlap) {
    int h = KitLoadSoundFile(kBgm.c_str(), 3);
    ASSERT_GT(h, 0);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(KitStartSound(h, 0, 1), 0);
        EXPECT_EQ(kit::sound::PlayingVoiceCount(h), i);
        KitAdvanceClock(20);
    }
    // A fourth start takes the oldest buffer again.
    ASSERT_EQ(KitStartSound(h, 0, 1), 0);
    EXPECT_EQ(kit::sound::PlayingVoiceCount(h), 3);
    EXPECT_EQ(KitGetSoundPlayPosition(h), 0);
    KitAdvanceClock(270);   // the sound lasts 300 ms: the one started at 20 ms is over
    EXPECT_EQ(kit::sound::PlayingVoiceCount(h), 2);
    EXPECT_EQ(KitHaltSound(h), 0);
    EXPECT_EQ(KitIsSoundPlaying(h), 0);
}

TEST_F(SoundApi, PlayPositionRoundTripAndResume) {
    int h = KitLoadSoundFile(kBgm.c_str());
    ASSERT_GT(h, 0);
    for (std::int64_t p : {0LL, 1LL, 4410LL, 12345LL, 13229LL}) {
        ASSERT_EQ(KitSetSoundPlayPosition(p, h), 0);
        EXPECT_EQ(KitGetSoundPlayPosition(h), p);
    }
    EXPECT_EQ(KitSetSoundPlayPosition(-1, h), -1);

    // Halt keeps the place; a start not from the top goes on from it.
    ASSERT_EQ(KitSetSoundPlayPosition(2205, h), 0);
    ASSERT_EQ(KitStartSound(h, 1, 0), 0);
    KitAdvanceClock(50);
    EXPECT_EQ(KitGetSoundPlayPosition(h), 2205 + 2205);
    ASSERT_EQ(KitHaltSound(h), 0);
    KitAdvanceClock(500);
    EXPECT_EQ(KitGetSoundPlayPosition(h), 4410);
    ASSERT_EQ(KitStartSound(h, 1, 0), 0);
    KitAdvanceClock(100);
    EXPECT_EQ(KitGetSoundPlayPosition(h), 4410 + 4410);
    // From the top restarts at 0.
    ASSERT_EQ(KitStartSound(h, 1, 1), 0);
    EXPECT_EQ(KitGetSoundPlayPosition(h), 0);
}

TEST_F(SoundApi, BadHandlesAreRefused) {
    int h = KitLoadSoundFile(kVoice.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(KitSetSoundVolume(306, h), 0);
    int released = KitLoadSoundFile(kVoice.c_str());
    ASSERT_EQ(KitReleaseHandle(released), 0);
    EXPECT_EQ(KitReleaseHandle(released), -1);
    int image = KitCreateBlankImage(4, 4);
    ASSERT_GT(image, 0);
    for (int bad : {0, -1, released, image, h + 1}) {
        EXPECT_EQ(KitStartSound(bad, 0, 1), -1) << bad;
        EXPECT_EQ(KitHaltSound(bad), -1) << bad;
        EXPECT_EQ(KitIsSoundPlaying(bad), -1) << bad;
        EXPECT_EQ(KitSetSoundVolume(128, bad), -1) << bad;
        EXPECT_EQ(KitGetSoundPlayPosition(bad), -1) << bad;
        EXPECT_EQ(KitSetSoundPlayPosition(0, bad), -1) << bad;
        EXPECT_EQ(KitSetSoundLoopStartTime(0, bad), -1) << bad;
        EXPECT_EQ(KitSetSoundLoopStartSample(0, bad), -1) << bad;
    }
    // Releasing a playing sound stops it for good.
    ASSERT_EQ(KitStartSound(h, 1, 1), 0);
    EXPECT_EQ(KitReleaseHandle(h), 0);
    KitAdvanceClock(100);
    EXPECT_EQ(KitIsSoundPlaying(h), -1);
}

} // namespace

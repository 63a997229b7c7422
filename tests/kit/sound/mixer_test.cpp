/*
 * Tests the mixer. MixVoice adds a stereo clip's frames into an interleaved output buffer,
 * starting at the Voice's position and moving it on. The voice either loops between the clip's
 * loop bounds or stops at the end, and a null buffer only advances it. The ramp clip makes every
 * output sample name the source frame it came from, so each case can check the order of playback
 * frame by frame. VolumeToGain's curve and ClampBuffer are checked on their own.
 */
#include "kit/sound/mixer.h"

#include <gtest/gtest.h>

#include <vector>

using kit::mixer::Clip;
using kit::mixer::MixVoice;
using kit::mixer::Voice;
using kit::mixer::VolumeToGain;

namespace {

// A ramp whose left sample is the frame index and right sample index + 1000,
// so the mixed output names the frames that were played.
std::vector<float> Ramp(int frames) {
    std::vector<float> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        s[size_t(i) * 2] = float(i);
        s[size_t(i) * 2 + 1] = float(i + 1000);
    }
    return s;
}

// loopEnd is one past the last looped frame, so 20 and 50 repeat frames 20..49, a 30-frame loop.
struct LoopCase {
    const char* name;
    std::int64_t loopStart, loopEnd;
    bool looped;
    std::int64_t startAt;
    int (*expected)(int outFrame);   // frame index played, -1 for silence
};

class MixerLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(MixerLoop, PlaysTheExpectedFrames) {
    const LoopCase& c = GetParam();
    std::vector<float> pcm = Ramp(100);
    Clip clip{pcm.data(), 100, c.loopStart, c.loopEnd};
    Voice v;
    v.playing = true;
    v.looped = c.looped;
    v.position = c.startAt;
    // Mixed in uneven blocks, as a device callback would.
    std::vector<float> out(300, 0.0f);
    // The blocks total 150 frames, half of the 300-float buffer, so the unplayed second half stays
    // zero. Uneven sizes put the wraps inside blocks: TaggedRange wraps at output frame 50, which
    // falls within the 64-frame block covering frames 7..70.
    int blocks[] = {7, 64, 1, 78};
    int at = 0;
    for (int b : blocks) {
        MixVoice(clip, v, out.data() + at * 2, b);
        at += b;
    }
    ASSERT_EQ(at, 150);
    for (int i = 0; i < 150; ++i) {
        int want = c.expected(i);
        if (want < 0) {
            ASSERT_EQ(out[size_t(i) * 2], 0.0f) << "frame " << i;
            ASSERT_EQ(out[size_t(i) * 2 + 1], 0.0f) << "frame " << i;
        } else {
            ASSERT_EQ(out[size_t(i) * 2], float(want)) << "frame " << i;
            ASSERT_EQ(out[size_t(i) * 2 + 1], float(want + 1000)) << "frame " << i;
        }
    }
}

// StartedPastLoopEnd starts at frame 60, so frames 60..99 fill output frames 0..39 before the jump
// back to 20. BadRangeLoopsWhole has its start past its end, which makes the whole sound loop.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixerLoop,
    ::testing::Values(
        // LOOPSTART=20 LOOPLENGTH=30: 0..49, then 20..49 over and over.
        LoopCase{"TaggedRange", 20, 50, true, 0,
                 [](int i) { return i < 50 ? i : 20 + (i - 50) % 30; }},
        LoopCase{"WholeSound", 0, 100, true, 0, [](int i) { return i % 100; }},
        LoopCase{"BadRangeLoopsWhole", 60, 40, true, 0, [](int i) { return i % 100; }},
        LoopCase{"OnceStopsAtTheEnd", 20, 50, false, 0, [](int i) { return i < 100 ? i : -1; }},
        // Started past the loop's end: plays to the end, then the loop.
        LoopCase{"StartedPastLoopEnd", 20, 50, true, 60,
                 [](int i) { return i < 40 ? 60 + i : 20 + (i - 40) % 30; }},
        LoopCase{"LoopStartToEnd", 90, 100, true, 85,
                 [](int i) { return i < 15 ? 85 + i : 90 + (i - 15) % 10; }}),
    [](const auto& p) { return std::string(p.param.name); });

// Starting at 90, ten frames reach the end at 100 within this one call, and the voice both stops
// and rewinds to 0.
TEST(Mixer, OneShotVoiceStopsAndRewinds) {
    std::vector<float> pcm = Ramp(100);
    Clip clip{pcm.data(), 100, 0, 100};
    Voice v;
    v.playing = true;
    v.position = 90;
    std::vector<float> out(40, 0.0f);
    MixVoice(clip, v, out.data(), 10);
    EXPECT_FALSE(v.playing);
    EXPECT_EQ(v.position, 0);
}

TEST(Mixer, AdvancingWithoutOutputMatchesMixing) {
    std::vector<float> pcm = Ramp(100);
    Clip clip{pcm.data(), 100, 20, 50};
    // The counts straddle the end of the first pass at 50 and the first wrap at 80 (50 + 30), so
    // mixing and skipping must agree on both sides of a wrap.
    for (std::int64_t frames : {0LL, 1LL, 49LL, 50LL, 51LL, 79LL, 80LL, 12345LL}) {
        Voice mixed, skipped;
        mixed.playing = skipped.playing = true;
        mixed.looped = skipped.looped = true;
        std::vector<float> out(size_t(frames) * 2 + 2, 0.0f);
        MixVoice(clip, mixed, out.data(), frames);
        MixVoice(clip, skipped, nullptr, frames);
        EXPECT_EQ(mixed.position, skipped.position) << frames;
    }
    // Hours of a looped voice move on at once.
    Voice v;
    v.playing = v.looped = true;
    // 864,000,007 frames: 50 to reach the loop end, then 863,999,957 wrap modulo 30, leaving a
    // remainder of 17, so the position is 37.
    MixVoice(clip, v, nullptr, 48000LL * 3600 * 5 + 7);
    EXPECT_EQ(v.position, 20 + (48000LL * 3600 * 5 + 7 - 50) % 30);
}

TEST(Mixer, VoicesAddUp) {
    std::vector<float> pcm = Ramp(100);
    Clip clip{pcm.data(), 100, 0, 100};
    Voice a, b;
    a.playing = b.playing = true;
    b.position = 10;
    std::vector<float> out(20, 0.0f);
    MixVoice(clip, a, out.data(), 10);
    MixVoice(clip, b, out.data(), 10);
    // Voice a plays frames 0..9 and b plays 10..19 into the same buffer; at i = 3 the left sample
    // is 3 + 13 = 16.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[size_t(i) * 2], float(i + (i + 10)));
}

TEST(Mixer, VolumeCurve) {
    EXPECT_EQ(VolumeToGain(0), 0.0f);
    EXPECT_EQ(VolumeToGain(-5), 0.0f);
    EXPECT_EQ(VolumeToGain(255), 1.0f);
    EXPECT_EQ(VolumeToGain(306), VolumeToGain(255));
    // The gain is the volume fraction squared, so 128 gives about 0.252.
    EXPECT_FLOAT_EQ(VolumeToGain(128), (128.0f / 255) * (128.0f / 255));
    EXPECT_GT(VolumeToGain(1), 0.0f);

    std::vector<float> pcm = Ramp(100);
    Clip clip{pcm.data(), 100, 0, 100};
    for (int volume : {0, 128, 255, 306}) {
        Voice v;
        v.playing = true;
        v.gain = VolumeToGain(volume);
        std::vector<float> out(20, 0.0f);
        MixVoice(clip, v, out.data(), 10);
        // out[18] is the left sample of frame 9, whose ramp value is 9. The right sample, 1009 at
        // full gain, must be exactly zero at volume 0.
        EXPECT_FLOAT_EQ(out[18], 9.0f * VolumeToGain(volume)) << volume;
        if (volume == 0) {
            EXPECT_EQ(out[19], 0.0f);
        }
    }
}

TEST(Mixer, ClampKeepsSamplesInRange) {
    std::vector<float> s{-3.0f, -1.0f, 0.25f, 1.0f, 2.5f};
    kit::mixer::ClampBuffer(s.data(), std::int64_t(s.size()));
    EXPECT_EQ(s, (std::vector<float>{-1.0f, -1.0f, 0.25f, 1.0f, 1.0f}));
}

} // namespace

// The sound players on the headless kit: sound files are tiny generated
// WAVs served under the game's paths, and sounds move on the virtual clock.
#include "framework/manager_file.h"
#include "framework/save_blocks.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "kit/sound/sound_internal.h"
#include "tables/manager_gadget_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Play positions in these tests are counted in source frames, so a time in milliseconds is
// multiplied by 8. For example, 510 ms of play is stored as 4080.
constexpr int kRate = 8000;        // source frames a second; 8 a millisecond
// Each step of Frames moves the clock 17 ms. So 10 frames are 170 ms (1360 source frames) and 30
// frames are 510 ms.
constexpr int kFrameMs = 17;

// Mono 8-bit PCM of the given length.
std::vector<std::uint8_t> MakeWav(int frames) {
    // The header is a plain 44-byte RIFF/WAVE with one fmt chunk and one data chunk, followed by
    // one byte per frame.
    std::vector<std::uint8_t> w;
    auto put32 = [&](std::uint32_t v) {
        // Values are written low byte first, as RIFF fields are little-endian.
        for (int i = 0; i < 4; ++i) w.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        w.push_back(std::uint8_t(v));
        w.push_back(std::uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) w.push_back(std::uint8_t(t[i]));
    };
    tag("RIFF");
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt chunk and
    // 8 of the data header make 36, plus one data byte per mono 8-bit frame.
    put32(36 + std::uint32_t(frames));
    tag("WAVE");
    tag("fmt ");
    // The fmt chunk body is 16 bytes, the size for plain PCM with no extension.
    put32(16);
    put16(1);   // PCM
    put16(1);   // mono
    put32(kRate);
    // The byte rate equals the sample rate because each frame is one channel of one byte.
    put32(kRate);
    // The block align is 1, the bytes in one frame.
    put16(1);
    // The sample width is 8 bits.
    put16(8);
    tag("data");
    put32(std::uint32_t(frames));
    // 8-bit PCM is unsigned around 128. The ramp 128, 132 … 188 repeats every 16 frames, so the
    // sound is not silence.
    for (int i = 0; i < frames; ++i) w.push_back(std::uint8_t(128 + (i % 16) * 4));
    return w;
}

// Every volume the players sent to the kit, as (handle, volume).
std::vector<std::pair<int, int>> g_volumes;
// Logs the volume and then forwards it to the kit, returning the kit's result, so the players see
// the same outcome as without the hook.
int RecordVolume(int volume, KitSoundHandle handle) {
    g_volumes.emplace_back(handle, volume);
    return KitSetSoundVolume(volume, handle);
}

// Every test starts from the same state: a started headless kit, in-memory sound files, a save
// with fixed option levels, valid table rows 0 to 5, and a bound SoundSet whose volume calls are
// recorded.
class SoundPlayers : public ::testing::Test {
protected:
    void SetUp() override {
        // Startup must succeed before any player loads. The ASSERT ends SetUp, and so the test, if
        // it does not.
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        // Music and jingles last 10 s so no test's frames reach their end. Effects and voices last
        // 2 s so an effect can end within the 3000 ms advance of the buffer test. The music files
        // stop at bgm003, so id 4 has a valid row but no file.
        files_[u"bgm\\bgm001.ogg"] = MakeWav(10 * kRate);
        files_[u"bgm\\bgm002.ogg"] = MakeWav(10 * kRate);
        files_[u"bgm\\bgm003.ogg"] = MakeWav(10 * kRate);
        files_[u"resource\\me\\me001.ogg"] = MakeWav(10 * kRate);
        files_[u"resource\\me\\me002.ogg"] = MakeWav(10 * kRate);
        files_[u"resource\\se\\se001.ogg"] = MakeWav(2 * kRate);
        files_[u"voice\\event\\vo00001_0001.wav"] = MakeWav(2 * kRate);
        files_[u"voice\\event\\vo00001_0002.wav"] = MakeWav(2 * kRate);
        // Every requested path is recorded before anything else, so a test can check that a play
        // caused no read. A refusal for want of handles comes before the lookup, an unknown path
        // gives 0 and a known one copies its bytes and gives 1.
        KitSetFileReader([this](const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t) -> int {
            reads_.push_back(path);
            if (noHandles_) return KitFileNoHandles;
            auto it = files_.find(path);
            if (it == files_.end()) return 0;
            out = it->second;
            return 1;
        });

        file_ = std::make_unique<ManagerFile>();
        data_ = std::make_unique<ManagerGadgetData>();
        SystemSave& save = file_->systemSave;
        // With music at 60 and the others at 100, music reaches the kit as 85 (level 153, base
        // 107, row 80), and a jingle at full fade is 255.
        save.bgmVolume() = 60;
        save.meVolume() = 100;
        save.seVolume() = 100;
        save.voiceVolume() = 100;
        save.mute() = 0;
        // Rows 0 to 5 of all three tables are valid, with music rows at 80 and jingle and effect
        // rows at 100. Ids above 5 are left blank.
        for (int id = 0; id <= 5; ++id) {
            SoundBgmRow& bgm = *data_->SoundBgm.Edit(id);
            bgm.valid = 1;
            bgm.id = id;
            bgm.volume = 80;
            SoundMeRow& me = *data_->SoundMe.Edit(id);
            me.valid = 1;
            me.id = id;
            me.volume = 100;
            SoundSeRow& se = *data_->SoundSe.Edit(id);
            se.valid = 1;
            se.id = id;
            se.volume = 100;
        }

        // The set is bound to the save and tables first. The volume hook is then placed on all
        // four players, and the log and reads are emptied afterwards so that only the test's own
        // calls are counted.
        sound_.Setup(file_.get(), data_.get());
        for (GadgetSoundBase* p : {static_cast<GadgetSoundBase*>(&sound_.bgm),
                                   static_cast<GadgetSoundBase*>(&sound_.se),
                                   static_cast<GadgetSoundBase*>(&sound_.me),
                                   static_cast<GadgetSoundBase*>(&sound_.voice)})
            p->setVolume = RecordVolume;
        g_volumes.clear();
        reads_.clear();
    }
    void TearDown() override {
        // The reader is removed before shutdown because its lambda holds this fixture's pointer
        // and must not be called after the fixture is gone.
        KitSetFileReader(nullptr);
        KitShutDown();
    }

    // Frames of the game loop: the clock moves on, then the scene set's
    // per-frame steps advance music and jingle fades.
    void Frames(int n) {
        // The clock moves before the updates, so each fade step and each stored position sees the
        // same 17 ms. Effects and voices get no per-frame step here.
        for (int i = 0; i < n; ++i) {
            KitAdvanceClock(kFrameMs);
            sound_.bgm.Update();
            sound_.me.Update();
        }
    }
    // Returns the newest volume logged for the handle. -999 means none was sent, which no real
    // level, including 0, can be mistaken for.
    static int LastVolume(int handle) {
        for (auto it = g_volumes.rbegin(); it != g_volumes.rend(); ++it)
            if (it->first == handle) return it->second;
        return -999;
    }
    // Tests inspect the rows directly, because the players keep handle, playing flag, fade level
    // and resume position in them.
    SoundBgmRow& Bgm(int id) { return *data_->SoundBgm.Edit(id); }
    SoundMeRow& Me(int id) { return *data_->SoundMe.Edit(id); }

    std::map<std::u16string, std::vector<std::uint8_t>> files_;
    std::vector<std::u16string> reads_;
    bool noHandles_ = false;   // every file refused, for want of file handles
    std::unique_ptr<ManagerFile> file_;
    std::unique_ptr<ManagerGadgetData> data_;
    SoundSet sound_;
};

TEST_F(SoundPlayers, LevelsFollowOptionsAndMute) {
    sound_.bgm.Play(1);
    const int music = Bgm(1).handle;
    ASSERT_GT(music, 0);
    EXPECT_EQ(LastVolume(music), 85);   // option 60, fade 100, row 80
    EXPECT_EQ(KitIsSoundPlaying(music), 1);

    // Effect option 1 gives level 2 and base 1. Row volume 10 then truncates to 0, which the
    // player raises to 1 while the level is not muted.
    file_->systemSave.seVolume() = 1;
    data_->SoundSe.Edit(1)->volume = 10;
    sound_.se.Play(1, 1.0);
    EXPECT_EQ(LastVolume(data_->SoundSe[1].handle), 1);

    sound_.voice.Play(u"voice\\event\\vo00001_0001.wav");
    ASSERT_GT(sound_.voice.current, 0);
    EXPECT_EQ(LastVolume(sound_.voice.current), 306);   // the kit clamps it
    EXPECT_EQ(KitIsSoundPlaying(sound_.voice.current), 1);

    // The second argument is the number of frames the jingle plays before it begins to fade. At
    // level 255, row 100 and fade 100 it is sent at 255 with no 0.7 factor.
    sound_.me.Play(1, 30);
    EXPECT_EQ(LastVolume(Me(1).handle), 255);

    // The mute key re-applies music and jingles at once; effects and voices
    // pick it up at their next play.
    file_->systemSave.mute() = 1;
    sound_.bgm.ApplyVolume();
    sound_.me.ApplyVolume();
    EXPECT_EQ(LastVolume(music), 0);
    EXPECT_EQ(LastVolume(Me(1).handle), 0);
    sound_.se.Play(1, 1.0);
    EXPECT_EQ(LastVolume(data_->SoundSe[1].handle), 0);
    sound_.voice.Play(u"voice\\event\\vo00001_0002.wav");
    EXPECT_EQ(LastVolume(sound_.voice.current), 0);

    // The music handle survives muting, so unmuting sends 85 to the same handle.
    file_->systemSave.mute() = 0;
    sound_.bgm.ApplyVolume();
    EXPECT_EQ(LastVolume(music), 85);
}

TEST_F(SoundPlayers, MusicResumesWhereItWasLeft) {
    sound_.bgm.Play(1);
    const int a = Bgm(1).handle;
    // The switch stores track 1's position, 510 ms or 4080 frames, and starts track 2 at fade 100
    // while track 1 fades.
    Frames(30);   // 510 ms
    sound_.bgm.Play(2);
    EXPECT_EQ(sound_.bgm.currentId, 2);
    EXPECT_EQ(Bgm(1).playing, 0);
    EXPECT_EQ(Bgm(1).resumePosition, 510 * 8);
    EXPECT_EQ(Bgm(2).playing, 1);
    EXPECT_EQ(Bgm(2).fadeLevel, 100);

    // Track 1's fade drops one per frame, 100 to 80, but the track keeps its handle. Asking for it
    // again reuses the handle and restores fade 100 without a read.
    Frames(20);   // a keeps fading, still loaded
    EXPECT_EQ(Bgm(1).fadeLevel, 80);
    reads_.clear();
    sound_.bgm.Play(1);
    EXPECT_TRUE(reads_.empty());   // not loaded again
    EXPECT_EQ(Bgm(1).handle, a);
    EXPECT_EQ(Bgm(1).fadeLevel, 100);
    EXPECT_EQ(KitGetSoundPlayPosition(a), 510 * 8);
    Frames(10);
    // Track 2 played only the 20 frames, 340 ms, before the switch back, so its stored position is
    // 2720.
    EXPECT_EQ(KitGetSoundPlayPosition(a), (510 + 170) * 8);
    EXPECT_EQ(Bgm(2).resumePosition, 340 * 8);

    // From the start ignores the stored position.
    sound_.bgm.Play(2, 0, true);
    EXPECT_EQ(KitGetSoundPlayPosition(Bgm(2).handle), 0);
}

// Asking for the current id again, even from the start, leaves playback alone. Play(0) stops the
// track, stores 1360 and makes 0 current. A second Play(0) stores nothing, while the fade keeps
// falling by 5 over 5 frames.
TEST_F(SoundPlayers, SameIdAgainDoesNotRestart) {
    sound_.bgm.Play(1);
    Frames(10);
    sound_.bgm.Play(1, 0, true);
    EXPECT_EQ(KitGetSoundPlayPosition(Bgm(1).handle), 170 * 8);
    sound_.bgm.Play(0);
    EXPECT_EQ(sound_.bgm.currentId, 0);
    EXPECT_EQ(Bgm(1).resumePosition, 170 * 8);
    Frames(5);
    sound_.bgm.Play(0);   // nothing: no position stored again
    EXPECT_EQ(Bgm(1).resumePosition, 170 * 8);
    EXPECT_EQ(Bgm(1).fadeLevel, 95);
}

// Fade 50 sends trunc(107 × 0.5) = 53, then × 0.8 = 42. The handle stays playing at fade 1 and is
// released on frame 100.
TEST_F(SoundPlayers, OldTrackFadesOverHundredFramesThenIsReleased) {
    sound_.bgm.Play(1);
    const int a = Bgm(1).handle;
    sound_.bgm.Play(2);
    Frames(50);
    EXPECT_EQ(Bgm(1).fadeLevel, 50);
    EXPECT_EQ(LastVolume(a), 42);
    EXPECT_EQ(LastVolume(Bgm(2).handle), 85);   // the new track starts at full level
    Frames(49);
    EXPECT_EQ(Bgm(1).fadeLevel, 1);
    EXPECT_EQ(Bgm(1).handle, a);
    EXPECT_EQ(KitIsSoundPlaying(a), 1);
    Frames(1);
    EXPECT_EQ(Bgm(1).handle, 0);
    EXPECT_EQ(Bgm(1).spare2, 0);
    EXPECT_EQ(KitIsSoundPlaying(a), -1);   // released
    EXPECT_EQ(KitIsSoundPlaying(Bgm(2).handle), 1);
}

// A kept track ends its fade halted (0) rather than released (-1), and plays again from the same
// handle without a read. Once the flags are cleared, the next 100-frame fade releases it.
TEST_F(SoundPlayers, KeptTrackStaysLoadedAfterItsFade) {
    sound_.bgm.Play(1);
    const int a = Bgm(1).handle;
    Bgm(1).keepLoaded = 1;
    sound_.bgm.Play(2);
    Frames(101);
    EXPECT_EQ(Bgm(1).handle, a);
    EXPECT_EQ(KitIsSoundPlaying(a), 0);   // halted, not released
    reads_.clear();
    sound_.bgm.Play(1);
    EXPECT_TRUE(reads_.empty());
    EXPECT_EQ(KitIsSoundPlaying(a), 1);

    sound_.bgm.Play(2);
    sound_.bgm.ClearKeepFlags();
    Frames(100);
    EXPECT_EQ(Bgm(1).handle, 0);
}

// 4 frames are 68 ms, so StopAll stores 544 for track 3 before releasing every handle and making 0
// current.
TEST_F(SoundPlayers, StopTrackAndStopAll) {
    sound_.bgm.Play(1);
    Frames(10);
    sound_.bgm.StopTrack(1, true);
    EXPECT_EQ(Bgm(1).playing, 0);
    EXPECT_EQ(Bgm(1).fadeLevel, 0);
    EXPECT_EQ(Bgm(1).resumePosition, 170 * 8);
    EXPECT_EQ(LastVolume(Bgm(1).handle), 0);
    EXPECT_EQ(sound_.bgm.currentId, 1);   // only -1 forgets the current id

    sound_.bgm.Play(2);
    sound_.bgm.Play(3);
    const int c = Bgm(3).handle;
    Frames(4);
    sound_.bgm.StopAll();
    EXPECT_EQ(sound_.bgm.currentId, 0);
    for (int id : {1, 2, 3}) EXPECT_EQ(Bgm(id).handle, 0) << id;
    EXPECT_EQ(Bgm(3).resumePosition, 68 * 8);
    EXPECT_EQ(KitIsSoundPlaying(c), -1);
}

// A missing file still becomes the current id. So asking for id 4 again is the same-id case and
// reads nothing, while the old track fades as usual.
TEST_F(SoundPlayers, MissingMusicFileStaysSilent) {
    sound_.bgm.Play(1);
    sound_.bgm.Play(4);   // no such file
    EXPECT_EQ(sound_.bgm.currentId, 4);
    EXPECT_EQ(Bgm(4).handle, 0);
    EXPECT_EQ(Bgm(4).playing, 0);
    EXPECT_EQ(Bgm(1).playing, 0);   // the old track still fades
    reads_.clear();
    sound_.bgm.Play(4);
    EXPECT_TRUE(reads_.empty());
    sound_.bgm.Play(2);
    EXPECT_EQ(KitIsSoundPlaying(Bgm(2).handle), 1);
}

// A file not opened for want of handles is no result: music, jingles and
// effects asked for meanwhile are loaded and played at their next ask.
TEST_F(SoundPlayers, SoundsNotOpenedForWantOfHandlesPlayAtTheirNextAsk) {
    // Unlike a missing file, a refusal for want of handles leaves id 2 loadable. The same id asked
    // again after the refusal ends is read and played.
    sound_.bgm.Play(1);
    noHandles_ = true;
    sound_.bgm.Play(2);
    sound_.me.Play(1, 30);
    sound_.se.Play(1, 1.0);
    EXPECT_EQ(Bgm(1).playing, 0);   // the old track fades as before
    EXPECT_EQ(Bgm(2).handle, 0);
    EXPECT_EQ(Me(1).handle, 0);
    EXPECT_EQ(data_->SoundSe[1].handle, 0);
    Frames(1);
    noHandles_ = false;
    // This is the same id as before the refusal, yet it loads now: the refused attempt left no
    // handle to reuse.
    sound_.bgm.Play(2);
    sound_.me.Play(1, 30);
    sound_.se.Play(1, 1.0);
    EXPECT_EQ(sound_.bgm.currentId, 2);
    EXPECT_EQ(KitIsSoundPlaying(Bgm(2).handle), 1);
    EXPECT_EQ(KitIsSoundPlaying(Me(1).handle), 1);
    EXPECT_EQ(KitIsSoundPlaying(data_->SoundSe[1].handle), 1);
}

// When the start is not a time it is taken as source frames. When it is a time it is milliseconds
// × 8, so 500 gives 4000. Each case uses its own id so the same-id rule never skips a Play.
TEST_F(SoundPlayers, LoopStartFromTheTable) {
    struct {
        int loopStart, isTime;
        std::int64_t expected;
    } cases[] = {{8000, 0, 8000}, {500, 1, 4000}, {0, 1, 0}};
    int id = 1;
    for (const auto& c : cases) {
        Bgm(id).loopStart = c.loopStart;
        Bgm(id).loopStartIsTime = c.isTime;
        sound_.bgm.Play(id);
        std::int64_t start = -1, end = -1;
        ASSERT_TRUE(kit::sound::SoundLoopRange(Bgm(id).handle, &start, &end));
        EXPECT_EQ(start, c.expected) << id;
        ++id;
    }
}

// The jingle holds level 100 while its 30 frames run out, then loses one level a frame. After 40
// frames it is at 60, sent as 255 × 0.6 = 153.
TEST_F(SoundPlayers, JinglePlaysItsFramesThenFades) {
    sound_.me.Play(1, 30);
    const int h = Me(1).handle;
    ASSERT_GT(h, 0);
    EXPECT_EQ(Me(1).playing, 1);
    Frames(30);
    EXPECT_EQ(Me(1).framesLeft, 0);
    EXPECT_EQ(Me(1).level, 100);
    Frames(40);
    EXPECT_EQ(Me(1).level, 60);
    EXPECT_EQ(LastVolume(h), 153);

    // Renewed during its fade: new count, level kept, sound not restarted.
    reads_.clear();
    // The renewed count pauses the fade at 60 for 20 frames. The remaining 59 frames bring it to
    // 1, and the 60th releases the handle.
    sound_.me.Play(1, 20);
    EXPECT_TRUE(reads_.empty());
    EXPECT_EQ(Me(1).handle, h);
    Frames(20);
    EXPECT_EQ(Me(1).level, 60);
    Frames(59);
    EXPECT_EQ(Me(1).level, 1);
    EXPECT_EQ(KitIsSoundPlaying(h), 1);
    Frames(1);
    EXPECT_EQ(Me(1).handle, 0);
    EXPECT_EQ(KitIsSoundPlaying(h), -1);
}

// A count of -1 never runs out, so the level stays 100 after 300 frames. A different id stops the
// playing one at once without a fade. Play(0, 0) stops the current jingle and zeroes its count.
TEST_F(SoundPlayers, JingleUntilStoppedAndReplacement) {
    sound_.me.Play(1, -1);
    Frames(300);
    EXPECT_EQ(Me(1).level, 100);
    const int first = Me(1).handle;
    sound_.me.Play(2, 10);   // another jingle stops the first at once
    EXPECT_EQ(Me(1).handle, 0);
    EXPECT_EQ(Me(1).playing, 0);
    EXPECT_EQ(KitIsSoundPlaying(first), -1);
    EXPECT_EQ(Me(2).playing, 1);
    sound_.me.Play(0, 0);
    EXPECT_EQ(Me(2).handle, 0);
    EXPECT_EQ(Me(2).framesLeft, 0);
}

// The effect is read once and its handle stays in the row. Of four overlapping plays, three voices
// play on that handle. When they end by themselves the handle is still kept.
TEST_F(SoundPlayers, FourPlaysOfOneEffectUseThreeBuffers) {
    for (int i = 0; i < 4; ++i) sound_.se.Play(1, 1.0);
    const int h = data_->SoundSe[1].handle;
    ASSERT_GT(h, 0);
    EXPECT_EQ(reads_.size(), 1u);   // loaded once, kept
    EXPECT_EQ(kit::sound::PlayingVoiceCount(h), 3);
    KitAdvanceClock(3000);          // a 2-second effect ends on its own
    EXPECT_EQ(kit::sound::PlayingVoiceCount(h), 0);
    EXPECT_EQ(data_->SoundSe[1].handle, h);
}

// Each voice play reads the file again and adds a new handle. A missing file sets current to -1
// and adds no handle. StopAll releases every handle in the list.
TEST_F(SoundPlayers, VoicesLoadAtEachPlayAndStopTogether) {
    const std::u16string path = u"voice\\event\\vo00001_0001.wav";
    sound_.voice.Play(path);
    const int first = sound_.voice.current;
    sound_.voice.Play(path);
    const int second = sound_.voice.current;
    EXPECT_NE(first, second);
    EXPECT_EQ(reads_.size(), 2u);
    EXPECT_EQ(sound_.voice.handles.size(), 2u);

    sound_.voice.Play(u"voice\\event\\missing.wav");
    EXPECT_EQ(sound_.voice.current, -1);
    EXPECT_EQ(sound_.voice.handles.size(), 2u);

    sound_.voice.StopAll();
    EXPECT_EQ(sound_.voice.current, -1);
    EXPECT_TRUE(sound_.voice.handles.empty());
    EXPECT_EQ(KitIsSoundPlaying(first), -1);
    EXPECT_EQ(KitIsSoundPlaying(second), -1);
}

TEST_F(SoundPlayers, SetupStopsEverything) {
    sound_.bgm.Play(1);
    sound_.me.Play(1, -1);
    sound_.voice.Play(u"voice\\event\\vo00001_0001.wav");
    // Binding again stops music, jingles and voices and clears the current music id.
    sound_.Setup(file_.get(), data_.get());
    EXPECT_EQ(sound_.bgm.currentId, 0);
    EXPECT_EQ(Bgm(1).handle, 0);
    EXPECT_EQ(Me(1).handle, 0);
    EXPECT_EQ(sound_.voice.current, -1);
    EXPECT_TRUE(sound_.voice.handles.empty());
}

TEST_F(SoundPlayers, IdsOutsideTheTablesAreIgnored) {
    sound_.bgm.Play(1);
    sound_.me.Play(1, -1);
    Frames(3);
    g_volumes.clear();
    reads_.clear();
    // Each call is named so a failed check shows which call changed state. Every call must leave
    // track 1 current at fade 100, keep the jingle's handle and read nothing.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"bgm 150", [&] { sound_.bgm.Play(150); }},
        {"bgm -5", [&] { sound_.bgm.Play(-5); }},
        {"bgm huge", [&] { sound_.bgm.Play(1 << 30, 0, true); }},
        {"bgm load", [&] { EXPECT_EQ(sound_.bgm.Load(150), -1); }},
        {"bgm stop", [&] { sound_.bgm.StopTrack(9999, true); }},
        {"se 120", [&] { sound_.se.Play(120, 1.0); }},
        {"se -1", [&] { sound_.se.Play(-1, 1.0); }},
        // Row 0 is there, but 0 is a table's "no sound", not an effect.
        {"se 0", [&] { sound_.se.Play(0, 1.0); }},
        {"se load", [&] { EXPECT_EQ(sound_.se.Load(-2), -1); }},
        {"me 15", [&] { sound_.me.Play(15, 10); }},
        {"me -3", [&] { sound_.me.Play(-3, 10); }},
        {"me stop", [&] { sound_.me.Stop(99); }},
    };
    for (const auto& [name, call] : calls) {
        call();
        EXPECT_TRUE(reads_.empty()) << name;
        EXPECT_EQ(sound_.bgm.currentId, 1) << name;
        EXPECT_EQ(Bgm(1).playing, 1) << name;
        EXPECT_EQ(Bgm(1).fadeLevel, 100) << name;
        EXPECT_NE(Me(1).handle, 0) << name;
    }
    // Only the stop of a track re-applies levels, and the music kept its own.
    for (const auto& [handle, volume] : g_volumes) {
        EXPECT_EQ(handle, Bgm(1).handle);
        EXPECT_EQ(volume, 85);
    }
}

// A set that was never bound reads no file and sets no current id for any call.
TEST_F(SoundPlayers, UnboundPlayersDoNothing) {
    SoundSet loose;
    loose.bgm.Play(1);
    loose.bgm.Update();
    loose.se.Play(1, 1.0);
    loose.me.Play(1, 10);
    loose.me.Update();
    loose.voice.Play(u"voice\\event\\vo00001_0001.wav");
    loose.bgm.ApplyVolume();
    EXPECT_EQ(loose.bgm.currentId, 0);
    EXPECT_TRUE(reads_.empty());
}

} // namespace

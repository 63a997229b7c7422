// The four sound players. Each keeps its kit handles and play state in the
// rows of its sound table, so a row id is also the number of its file.
#pragma once

#include <list>
#include <string>

#include "kit/kit.h"

class ManagerFile;
class ManagerGadgetData;
struct SoundBgmRow;
struct SoundMeRow;
struct SoundSeRow;

// ---- Levels sent to the kit (0..255 scale; voices may go above) ----

// The level of a volume option in percent: 0 when muted, else p x 2.55
// truncated, at least 1 for any p above 0.
int SoundOptionLevel(int percent, bool muted);
// trunc(trunc(trunc(level x 0.7) x fade / 100) x row volume / 100).
int SoundBgmVolume(int optionLevel, int fadeLevel, int rowVolume);
// trunc(trunc(level x fade / 100) x row volume / 100); no 0.7 here.
int SoundMeVolume(int optionLevel, int fadeLevel, int rowVolume);
// trunc(trunc(trunc(level x 0.7) x factor) x row volume / 100), at least 1
// unless the 0.7 base is already 0.
int SoundSeVolume(int optionLevel, double factor, int rowVolume);
// trunc(level x 1.2): up to 306, passed on as it is.
int SoundVoiceVolume(int optionLevel);

// A sound file path from a printf pattern with one %03d for the id.
std::u16string SoundFilePath(const char* pattern, int id);

class GadgetSoundBase {
public:
    virtual ~GadgetSoundBase() = default;
    // Applies the current levels to the loaded sounds (music and jingles).
    virtual void ApplyVolume() {}
    // Stops everything the player plays (music, jingles, voices).
    virtual void StopAll() {}

    void Bind(ManagerFile* f, ManagerGadgetData* d) {
        file = f;
        data = d;
    }

    ManagerFile* file = nullptr;
    ManagerGadgetData* data = nullptr;
    // The kit's volume call; tests put a recorder here to see the levels sent.
    int (*setVolume)(int volume, KitSoundHandle handle) = KitSetSoundVolume;

protected:
    bool Bound() const { return file && data; }
    bool Muted() const;
    int BgmLevel() const;
    int MeLevel() const;
    int SeLevel() const;
    int VoiceLevel() const;
};

class GadgetSoundBgm : public GadgetSoundBase {
public:
    static constexpr int kRows = 150;
    // The music file of a row id.
    static std::u16string FilePath(int id);

    // Switches the music to id; 0 lets the current track fade out. The same
    // id again does nothing. Unless fromStart, a track resumes where it was
    // left.
    void Play(int id, int unused = 0, bool fromStart = false, int loadFlag = 0);
    // Loads "bgm\bgmNNN.ogg" into the row when it has no handle; the handle.
    KitSoundHandle Load(int id, int unused = 0);
    // The track (or, for -1, every loaded one) stops playing and starts to
    // fade, keeping its position; silence drops its level to 0 at once.
    void StopTrack(int id, bool silence);
    // Stops and releases every track at once.
    void StopAll() override;
    // Once a frame: fades, release of faded tracks, levels.
    void Update();
    // Lets preloaded tracks go once they have faded (a new floor is built).
    void ClearKeepFlags();
    void ApplyVolume() override;

    int unused = 0;
    int currentId = 0;   // 0 = no music

private:
    SoundBgmRow* Row(int id);
    void StorePosition(SoundBgmRow& row);
    void Unload(SoundBgmRow& row);
};

class GadgetSoundSe : public GadgetSoundBase {
public:
    static constexpr int kRows = 120;

    // Loads "resource\se\seNNN.ogg" into the row when it has no handle.
    KitSoundHandle Load(int id);
    // Plays once from the start; each play takes the next of three buffers.
    void Play(int id, double factor = 1.0);
};

class GadgetSoundMe : public GadgetSoundBase {
public:
    static constexpr int kRows = 15;

    // Plays a jingle for frames frames (-1: until stopped), then fades it
    // out over 100 frames. A jingle still loaded only gets the new count;
    // id 0 stops every jingle.
    void Play(int id, int frames);
    // Once a frame: frame counts, fades, release, levels.
    void Update();
    // Stops and releases one jingle, or every one for -1.
    void Stop(int id);
    void StopAll() override { Stop(-1); }
    void ApplyVolume() override;

private:
    SoundMeRow* Row(int id);
};

class GadgetSoundVoice : public GadgetSoundBase {
public:
    // Loads the voice file afresh, plays it once and makes it the current
    // voice (-1 when it did not load).
    void Play(const std::u16string& path);
    // Halts and releases every voice played since the last stop.
    void StopAll() override;

    std::list<KitSoundHandle> handles;
    KitSoundHandle current = -1;   // the message scene waits on it
};

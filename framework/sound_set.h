// The four sound players: music, sound effects, jingles and voices.
#pragma once

#include <list>

#include "kit/kit.h"

class ManagerFile;
class ManagerGadgetData;

class GadgetSoundBase {
public:
    virtual ~GadgetSoundBase() = default;
    // Re-applies the option volumes to what is playing.
    virtual void ApplyVolume() {}

    ManagerFile* file = nullptr;
    ManagerGadgetData* data = nullptr;
    int currentId = 0;
};

class GadgetSoundBgm : public GadgetSoundBase {};
class GadgetSoundSe : public GadgetSoundBase {};
class GadgetSoundMe : public GadgetSoundBase {};
class GadgetSoundVoice : public GadgetSoundBase {
public:
    std::list<KitSoundHandle> handles;
};

class SoundSet {
public:
    // Start-up step "Sound".
    void Setup(ManagerFile* file, ManagerGadgetData* data);

    GadgetSoundBgm bgm;
    GadgetSoundSe se;
    GadgetSoundMe me;
    GadgetSoundVoice voice;
};

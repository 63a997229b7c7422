// The four sound players: music, sound effects, jingles and voices.
#pragma once

#include "framework/gadget_sound.h"

class ManagerFile;
class ManagerGadgetData;

class SoundSet {
public:
    // Start-up step "Sound": binds the players (effects, music, jingles,
    // voices) and stops whatever each of them plays.
    void Setup(ManagerFile* file, ManagerGadgetData* data);

    GadgetSoundBgm bgm;
    GadgetSoundSe se;
    GadgetSoundMe me;
    GadgetSoundVoice voice;
};

/*
 * Binds each of the four sound players to the file and data managers, then stops its playback.
 */
#include "framework/sound_set.h"

#include <initializer_list>

void SoundSet::Setup(ManagerFile* f, ManagerGadgetData* d) {
    for (GadgetSoundBase* player : std::initializer_list<GadgetSoundBase*>{&se, &bgm, &me, &voice}) {
        player->Bind(f, d);
        player->StopAll();
    }
}

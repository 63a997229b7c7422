#include "framework/sound_set.h"

#include <initializer_list>

void SoundSet::Setup(ManagerFile* f, ManagerGadgetData* d) {
    for (GadgetSoundBase* player : std::initializer_list<GadgetSoundBase*>{&bgm, &se, &me, &voice}) {
        player->file = f;
        player->data = d;
    }
}

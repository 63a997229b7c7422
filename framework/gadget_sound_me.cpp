#include "framework/gadget_sound.h"
#include "framework/helpers.h"
#include "tables/manager_gadget_data.h"

SoundMeRow* GadgetSoundMe::Row(int id) { return Bound() ? data->SoundMe.Edit(id) : nullptr; }

void GadgetSoundMe::Play(int id, int frames) {
    SoundMeRow* row = Row(id);
    if (!row) return;   // an id from a script or table outside the jingle table
    if (id == 0) {
        Stop(-1);
        return;
    }
    if (row->handle != 0) {
        // Still playing or fading: only the count is renewed, not the level.
        row->framesLeft = frames;
        return;
    }
    Stop(-1);
    row->handle = KeptLoad(KitLoadSoundFile(SoundFilePath("resource\\me\\me%03d.ogg", id).c_str(), 3));
    if (row->handle == 0) return;   // not opened for want of file handles: played at the next ask
    row->framesLeft = frames;
    row->playing = 1;
    row->level = 100;
    KitStartSound(row->handle, 1, 0);
    ApplyVolume();
}

void GadgetSoundMe::Update() {
    if (!Bound()) return;
    for (SoundMeRow& row : data->SoundMe) {
        if (row.handle == 0) continue;
        if (row.playing && row.framesLeft == -1) continue;
        if (row.framesLeft > 0) {
            --row.framesLeft;
            continue;
        }
        --row.level;
        if (row.level < 1) {
            KitHaltSound(row.handle);
            KitReleaseHandle(row.handle);
            row.handle = 0;
        }
    }
    ApplyVolume();
}

void GadgetSoundMe::Stop(int id) {
    if (!Bound()) return;
    for (int i = 0; i < kRows; ++i) {
        SoundMeRow& row = *Row(i);
        if (row.handle == 0 || (id != -1 && id != i)) continue;
        row.playing = 0;
        row.framesLeft = 0;
        KitReleaseHandle(row.handle);
        row.handle = 0;
    }
}

void GadgetSoundMe::ApplyVolume() {
    if (!Bound()) return;
    const int level = MeLevel();
    for (SoundMeRow& row : data->SoundMe)
        if (row.handle != 0) setVolume(SoundMeVolume(level, row.level, row.volume), row.handle);
}

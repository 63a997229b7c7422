#include "framework/gadget_sound.h"
#include "framework/helpers.h"
#include "tables/manager_gadget_data.h"

KitSoundHandle GadgetSoundSe::Load(int id) {
    SoundSeRow* row = Bound() ? data->SoundSe.Edit(id) : nullptr;
    if (!row) return -1;   // an id from a script or table outside the effect table
    if (row->handle == 0)
        row->handle = KeptLoad(KitLoadSoundFile(SoundFilePath("resource\\se\\se%03d.ogg", id).c_str(), 3));
    return row->handle;
}

void GadgetSoundSe::Play(int id, double factor) {
    // Effects are 1 and up; 0 is what a table row holds when it has no sound
    // (a weapon kind without an attack sound, a trap, a status change).
    if (!Bound() || id < 1 || !data->SoundSe.Contains(id)) return;
    const KitSoundHandle handle = Load(id);
    // A file that failed to load keeps -1 and plays silently through the
    // kit's refusal; it stays loaded (or failed) until exit. One not opened
    // for want of file handles stays 0, loaded at the next play.
    setVolume(SoundSeVolume(SeLevel(), factor, data->SoundSe[id].volume), handle);
    KitStartSound(handle, 0, 1);
}

void GadgetSoundVoice::Play(const std::u16string& path) {
    if (!Bound()) return;
    const KitSoundHandle handle = KitLoadSoundFile(path.c_str(), 3);
    if (handle != -1) handles.push_back(handle);
    setVolume(SoundVoiceVolume(VoiceLevel()), handle);
    KitStartSound(handle, 0, 1);
    current = handle;
}

void GadgetSoundVoice::StopAll() {
    current = -1;
    for (KitSoundHandle handle : handles) {
        KitHaltSound(handle);
        KitReleaseHandle(handle);
    }
    handles.clear();
}

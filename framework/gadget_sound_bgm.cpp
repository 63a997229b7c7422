/*
 * Plays the music tracks, keeping each track's kit handle, play flag, fade level and resume
 * position in its SoundBgm row. Play stops the current track, which keeps its place and starts to
 * fade, and then starts or resumes the new one. Update, once a frame, lowers the fade of every
 * loaded track that is not playing, halts it at 0, and releases faded tracks other than the
 * current one unless they are kept loaded. Methods that reach the rows do nothing until Bind is
 * called.
 */
#include <algorithm>
#include <cstdint>

#include "framework/gadget_sound.h"
#include "framework/helpers.h"
#include "tables/manager_gadget_data.h"

SoundBgmRow* GadgetSoundBgm::Row(int id) { return Bound() ? data->SoundBgm.Edit(id) : nullptr; }

void GadgetSoundBgm::StorePosition(SoundBgmRow& row) {
    const std::int64_t position = KitGetSoundPlayPosition(row.handle);
    // A negative position keeps the old resume point; larger ones are capped at INT32_MAX.
    if (position >= 0) row.resumePosition = static_cast<TableInt>(std::min<std::int64_t>(position, INT32_MAX));
}

void GadgetSoundBgm::Unload(SoundBgmRow& row) {
    KitHaltSound(row.handle);
    KitReleaseHandle(row.handle);
    row.handle = 0;
    row.spare2 = 0;
}

KitSoundHandle GadgetSoundBgm::Load(int id, int) {
    SoundBgmRow* row = Row(id);
    if (!row) return -1;
    // An existing handle is reused, so asking again does not reload.
    if (row->handle == 0) row->handle = KeptLoad(KitLoadSoundFile(FilePath(id).c_str(), 3));
    return row->handle;
}

std::u16string GadgetSoundBgm::FilePath(int id) { return SoundFilePath("bgm\\bgm%03d.ogg", id); }

void GadgetSoundBgm::Play(int id, int, bool fromStart, int loadFlag) {
    // Checked before the id-0 case, so Play(0) with no music playing does nothing.
    if (id == currentId) return;
    if (!Row(id)) return;   // an id from a script or table outside the music table
    if (id == 0) {
        StopTrack(-1, false);
        return;
    }

    // The old track is not halted here; Update fades it out over about 100 frames.
    StopTrack(currentId, false);
    currentId = id;
    SoundBgmRow& row = *Row(id);
    if (row.handle == 0) Load(id, loadFlag);
    if (row.handle == 0) {
        // Not opened for want of file handles: no track is current, so the
        // next ask for it loads it again.
        currentId = 0;
        return;
    }
    // A handle the kit marks as failed is dropped, so a later Load tries the file again.
    if (row.handle == -1 || KitIsSoundPlaying(row.handle) == -1) {
        // Stays the current id, so asking for it again stays silent.
        row.handle = 0;
        return;
    }

    KitHaltSound(row.handle);
    // The resume point is set after the halt, so the track continues where StorePosition left it.
    if (!fromStart) {
        KitHaltSound(row.handle);
        KitSetSoundPlayPosition(row.resumePosition, row.handle);
    }
    // A loop start of 0 means none; otherwise it is a time or a sample, as loopStartIsTime says.
    if (row.loopStart != 0) {
        if (row.loopStartIsTime != 0)
            KitSetSoundLoopStartTime(row.loopStart, row.handle);
        else
            KitSetSoundLoopStartSample(row.loopStart, row.handle);
    }
    KitStartSound(row.handle, 1, fromStart ? 1 : 0);
    row.playing = 1;
    row.fadeLevel = 100;
    ApplyVolume();
}

void GadgetSoundBgm::StopTrack(int id, bool silence) {
    if (!Bound()) return;
    auto stop = [&](SoundBgmRow& row) {
        row.playing = 0;
        if (row.handle != 0) StorePosition(row);
        // A fade of 0 makes the next Update halt the track and lets it be released.
        if (silence) row.fadeLevel = 0;
    };
    if (id == -1) {
        for (SoundBgmRow& row : data->SoundBgm)
            if (row.handle != 0) stop(row);
        currentId = 0;
    } else if (SoundBgmRow* row = Row(id)) {
        stop(*row);
    }
    ApplyVolume();
}

void GadgetSoundBgm::StopAll() {
    if (!Bound()) return;
    StopTrack(-1, false);
    for (SoundBgmRow& row : data->SoundBgm)
        if (row.handle != 0) Unload(row);
}

void GadgetSoundBgm::Update() {
    if (!Bound()) return;
    for (SoundBgmRow& row : data->SoundBgm) {
        if (row.handle == 0 || row.playing) continue;
        // One step a frame, from 100 to a halt after 100 Updates; halted tracks keep counting
        // down, and the guard stops the count at INT32_MIN.
        if (row.fadeLevel > INT32_MIN) --row.fadeLevel;
        if (row.fadeLevel < 1) KitHaltSound(row.handle);
    }
    for (int id = 1; id < kRows; ++id) {
        SoundBgmRow& row = *Row(id);
        // Only faded rows are released; the current, invalid or kept ones and those still audible
        // stay loaded.
        if (id == currentId || !row.valid || row.handle == 0 || row.keepLoaded || row.fadeLevel >= 1)
            continue;
        Unload(row);
    }
    ApplyVolume();
}

void GadgetSoundBgm::ClearKeepFlags() {
    if (!Bound()) return;
    for (SoundBgmRow& row : data->SoundBgm) row.keepLoaded = 0;
}

void GadgetSoundBgm::ApplyVolume() {
    if (!Bound()) return;
    const int level = BgmLevel();
    for (SoundBgmRow& row : data->SoundBgm)
        if (row.handle != 0) setVolume(SoundBgmVolume(level, row.fadeLevel, row.volume), row.handle);
}

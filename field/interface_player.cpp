/*
 * Reads system messages from the game data and starts the current town place's music.
 */
#include "field/interface_player.h"

#include "framework/manager_file.h"
#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"

std::u16string InterfacePlayer::GetSystemMessage(int id) const {
    return GetSystemMessageText(context.data, id);
}

void InterfacePlayer::PlayPlaceBgm() {
    // Does nothing unless file, sound and data are all bound.
    if (!context.file || !context.sound || !context.data) return;
    Player& p = context.file->player;
    constexpr int kCurrentTownPlace = 110;   // counters index of offset 188,264
    // Game flag 3 plays track 0 without the place's music.
    if (p.gameFlags[3]) {
        context.sound->bgm.Play(0, 1, true, 1);
    } else {
        context.sound->bgm.Play(context.data->TownPlace[p.counters[kCurrentTownPlace]].music, 1, false, 1);
    }
    context.sound->bgm.ClearKeepFlags();
}

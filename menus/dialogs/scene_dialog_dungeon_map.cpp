/*
 * Shows the current floor's map in a framed band. Open opens the band and plays a sound. Command
 * spends any input lock-out one code at a time and otherwise closes only on cancel while the
 * record is open. Draw adds the map and the description line only after the lock-out has run out.
 */
#include "menus/dialogs/scene_dialog_dungeon_map.h"

#include "framework/gadget_controller.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"

namespace {

constexpr int kOpenSound = 28;
constexpr int kCancelSound = 17;
constexpr int kFrameImage = 1133;
constexpr int kFrameLayout = 640;
constexpr int kDescription = 197;
constexpr int kMapOffsetX = 50, kMapOffsetY = 80;
constexpr int kHalfColumns = 35, kHalfRows = 15;

}  // namespace

void SceneDialogDungeonMap::Open() {
    OpenBand();
    if (sound != nullptr) sound->se.Play(kOpenSound, 1.0);
}

bool SceneDialogDungeonMap::Command(int code) {
    // Every code, the tick included, counts the lock-out down.
    if (inputLockout > 0) {
        --inputLockout;
        return true;
    }
    if (code == InputCode::Cancel && record->isOpen) {
        if (sound != nullptr) sound->se.Play(kCancelSound, 1.0);
        Close();
    }
    return true;
}

void SceneDialogDungeonMap::Draw() {
    DrawFrame(kFrameImage, kFrameLayout);
    if (inputLockout > 0) return;
    // The map is drawn through a shifted origin that is reset to zero right after, so later draws
    // this frame are not moved.
    graphic->offsetX = kMapOffsetX;
    graphic->offsetY = kMapOffsetY;
    player.DrawFloorMap(kHalfColumns, kHalfRows, false);
    graphic->offsetX = 0;
    graphic->offsetY = 0;
    param->upperLog.Set(player.GetSystemMessage(kDescription));
}

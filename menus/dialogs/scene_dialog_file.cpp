/*
 * Runs the save and load screens around MenuSaveFile's grid. Each frame Draw reads a few slot
 * previews and shows a progress bar until every slot the screen lists has been read, and only then
 * sets ready. Command ignores all input until ready is set. On the load screen a decide goes to
 * the menu until loadConfirmed is set; after that it loads the chosen slot's game, but only when
 * param->FieldResume is set. Cancel writes the system save and closes, and the wheel turns the
 * load screen's page.
 */
#include "menus/dialogs/scene_dialog_file.h"

#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kLayoutFrame = 305;
constexpr int kImageSaveFrame = 703, kImageLoadFrame = 225, kImageLoadFrameAutosaves = 230;
constexpr int kChildProgressText = 310, kChildProgressBar = 311;
constexpr int kImageBarFrame = 928, kImageBar = 929;
constexpr int kBarLength = 670, kBarHeight = 30;
constexpr int kTextProgress = 208, kTextLoadGuide = 209;
constexpr int kCancelSound = 17, kPageSound = 62;
constexpr int kFlagEventRunning = 180;
constexpr int kSceneMain = 29;

}  // namespace

SceneDialogFile::SceneDialogFile() {
    menu = &saveMenu;
    menuButtons = saveMenu.buttons;
    menuButtonCount = MenuSaveFile::kCells;
}

void SceneDialogFile::Open() {
    SceneDialogBase::Open();
    // Both flags start cleared, so no input is taken before Draw has counted the previews again.
    saveMenu.loadConfirmed = 0;
    saveMenu.ready = 0;
}

bool SceneDialogFile::Command(int code) {
    if (HoldInput(code)) return true;
    if (!record->isOpen || !saveMenu.ready) return true;
    switch (code) {
        case InputCode::None: TickCells(); break;
        case InputCode::Up:
        case InputCode::Down:
        case InputCode::Left:
        case InputCode::Right:
            saveMenu.MoveCursor(code, 0);
            saveMenu.SyncPageFlag();
            break;
        case InputCode::Decide:
            // On the save screen every decide goes to the menu. On the load screen the menu
            // handles it until the player has confirmed.
            if (!IsLoadScreen() || !saveMenu.loadConfirmed) {
                saveMenu.Decide();
            } else if (param->FieldResume) {
                LoadGame();
                // After LoadGame the main scene (29) is asked to open, the event-running flag is
                // cleared in the new live block and the autosaver is cleared, all before the
                // dialog closes.
                record->takesInput = 1;
                file->player.gameFlags[kFlagEventRunning] = 0;
                param->records[kSceneMain].openRequest = 1;
                sceneGadget->autoSaver.Clear();
                Close();
            }
            break;
        case InputCode::Cancel:
            file->SaveSystem();
            if (sound) sound->se.Play(kCancelSound, 1.0);
            Close();
            break;
        case InputCode::Extra1: saveMenu.Extra(); break;
        case InputCode::WheelUp:
        case InputCode::WheelDown:
            if (!IsLoadScreen()) break;
            if (sound) sound->se.Play(kPageSound, 1.0);
            // The page switch flips between 0 and 1, and any other stored value becomes 1 (1 → 0,
            // 0 → 1, 2 → 1). PageFromFlag then moves the menu to that page.
            file->systemSave.switches[SystemSave::kSwitchSavePage] =
                file->systemSave.switches[SystemSave::kSwitchSavePage] == 1 ? 0 : 1;
            saveMenu.PageFromFlag();
            break;
        default: break;
    }
    return true;
}

void SceneDialogFile::TickCells() {
    // Focus is followed only once the band has fully faded in. The cursor becomes the last focused
    // button found, so with buttons 3 and 7 focused it becomes 7 and button 3 is unfocused,
    // leaving at most one focused cell.
    if (record->fadeAlpha255 != 255) return;
    int& cursor = record->cursor[0][0];
    for (int i = 0; i < MenuSaveFile::kCells; ++i)
        if (saveMenu.buttons[i].focused) cursor = i;
    for (int i = 0; i < MenuSaveFile::kCells; ++i)
        if (i != cursor) saveMenu.buttons[i].focused = 0;
}

void SceneDialogFile::LoadGame() {
    const int slot = saveMenu.chosenSlot;
    // A slot that is unread, empty or marked unusable leaves the live game untouched.
    if (!saveMenu.Loadable(slot)) return;
    file->player = saveMenu.slots[slot].preview;
    record->takesInput = 1;
    Close();
    file->playerCache.ClearPlayerCacheTail();
    for (int scene : MenuSaveFile::kScenesALoadCloses) param->records[scene].closeRequest = 1;
    // The block is clamped before Refresh, so Refresh works on the clamped values.
    player.ClampLoadedBlock();
    player.Refresh();
    param->Reset();
    sceneGadget->Reset();
    if (event) event->Reset();
}

void SceneDialogFile::Draw() {
    int frame = kImageSaveFrame;
    // Page 1 of the load screen, slots 15..29, has its own frame image.
    if (IsLoadScreen())
        frame = file->systemSave.switches[SystemSave::kSwitchSavePage] == 1 ? kImageLoadFrameAutosaves
                                                                            : kImageLoadFrame;
    DrawFrame(frame, kLayoutFrame);
    if (inputLockout > 0) return;

    const double total = IsLoadScreen() ? MenuSaveFile::kSlots : MenuSaveFile::kCells;
    // LoadPreviews reports the rows loaded before this call, so progress reaches 1 only on the
    // frame after the last read. For example, on the save screen with 12 of 15 loaded, progress is
    // 0.8 and the bar is 536 of 670 pixels.
    const double progress = saveMenu.LoadPreviews(kPreviewReadsPerFrame) / total;
    if (progress < 1) {
        graphic->DrawDesignImage(kChildProgressBar, 0, 0, kImageBarFrame, true, -1, -1, -1);
        const int x = graphic->PlaceChildX(kChildProgressBar, 0, -1);
        const int y = graphic->PlaceChildY(kChildProgressBar, 0, -1);
        const ImageRow& frameRow = data->Image[kImageBarFrame];
        // The 670 × 30 bar is centred in its frame image by half of each size difference.
        graphic->x1 = x + (frameRow.width - kBarLength) / 2;
        graphic->y1 = y + (frameRow.height - kBarHeight) / 2;
        graphic->x2 = graphic->x1 + static_cast<int>(kBarLength * progress);
        graphic->y2 = graphic->y1 + kBarHeight;
        graphic->image = data->Image[kImageBar].graph;
        graphic->DrawRect();
        TextPlacement text;
        text.child = kChildProgressText;
        text.text = FormatText(player.GetSystemMessage(kTextProgress), {progress * 100});
        graphic->DrawDesignText(text);
    }
    // ready is worked out again every frame after the lock-out, which gates both Command and the
    // menu's own drawing.
    saveMenu.ready = progress >= 1 ? 1 : 0;
    if (!saveMenu.ready) return;
    if (IsLoadScreen()) param->controlGuide.SetLine(0, player.GetSystemMessage(kTextLoadGuide));
    param->controlGuide.locked = 1;
    saveMenu.Draw();
}

#include "menus/dialogs/scene_dialog_input_name.h"

#include <algorithm>

#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "tables/text_format.h"

namespace {

constexpr int kImageFrame = 748, kLayoutFrame = 336;
constexpr int kEntryX = 340, kEntryY = 143;
constexpr int kTextHint = 268, kTextAsk = 267;
constexpr int kYesSound = 46, kNoSound = 17, kCursorSound = 62;

}  // namespace

std::u16string SceneDialogInputName::TypedName() const {
    const char16_t* end = std::find(nameBuffer, nameBuffer + kBufferUnits, u'\0');
    return std::u16string(nameBuffer, end);
}

void SceneDialogInputName::Open() {
    OpenBand();
    entered = 0;
    entryDue = false;
    std::fill(std::begin(nameBuffer), std::end(nameBuffer), u'\0');
    ClearButtonGroups();
}

void SceneDialogInputName::Close() {
    StartClose();
    file->SaveSystem();
}

bool SceneDialogInputName::Command(int code) {
    if (HoldInput(code)) return true;
    if (!record->isOpen) return true;
    switch (code) {
        case InputCode::None: {
            if (!entered) break;
            const int answer = sceneGadget->selecterMenu.AskYesNo(
                *record, player,
                {.text = FormatText(player.GetSystemMessage(kTextAsk), {TypedName()}), .yesSound = kYesSound,
                 .noSound = kNoSound, .townLook = false});
            if (answer == 1) {
                EntryText(*param) = TypedName();
                Close();
            } else if (answer == 2) {
                std::fill(std::begin(nameBuffer), std::end(nameBuffer), u'\0');
                entered = 0;
            }
            break;
        }
        case InputCode::Up:
        case InputCode::Down:
        case InputCode::Left:
        case InputCode::Right:
            if (sound) sound->se.Play(kCursorSound, 1.0);
            break;
        default: break;
    }
    return true;
}

void SceneDialogInputName::Draw() {
    DrawFrame(kImageFrame, kLayoutFrame);
    param->upperLog.Set(player.GetSystemMessage(kTextHint));
    param->controlGuide.locked = 1;
    // The entry freezes the picture it starts on: it waits for the frame's
    // end, when the help line has been drawn too, and after a "No" for the
    // question to have faded out, so it does not stay drawn over the band.
    const SceneRecord& question = param->records[SceneIdMenuSelecter];
    const bool questionGone = !question.isVisible && !question.openRequest;
    entryDue = inputLockout == 0 && !entered && record->isOpen && questionGone;
}

void SceneDialogInputName::RunDueEntry() {
    if (!entryDue) return;
    entryDue = false;
    // Runs its own frames until the player confirms; it cannot be cancelled.
    KitInputTextModal(kEntryX, kEntryY, kEntryMaxChars, nameBuffer, 0);
    nameBuffer[kBufferUnits - 1] = u'\0';
    entered = 1;
}

/*
 * Runs a choice dialog on one of the scene gadget's selecters, picked by the scene id at opening.
 * Open copies at most ten choices and sets the starting highlight. Command first plays each text
 * page's cue and pops the page on Decide, then plays the title cue and moves the highlight or
 * answers; Answer writes the value into the selecter and closes. Draw sizes a band around the
 * screen centre from the current text lines and choice rows.
 */
#include "menus/scene_dialog_selecter_flex.h"

#include <algorithm>

#include "framework/gadget_controller.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"

namespace {
constexpr int kMaxShown = 10;
constexpr int kDialogFont = 3;
constexpr int kCancelSound = 17;
}  // namespace

void SceneDialogSelecterFlex::Open() {
    StartOpen();
    switch (Id()) {
        case 1: selecter = &sceneGadget->selecterEvent; break;
        case 55: selecter = &sceneGadget->selecterAlert; break;
        default: selecter = &sceneGadget->selecterMenu; break;
    }
    if (Id() == 55) selecter->optionB = 1;
    // Copies the first min(10, size) choices, so later changes to the selecter's list do not
    // change what is shown.
    shown.assign(selecter->choices.begin(),
                 std::next(selecter->choices.begin(),
                           std::min<std::ptrdiff_t>(kMaxShown, static_cast<std::ptrdiff_t>(selecter->choices.size()))));
    highlight = selecter->noHighlight ? -1 : selecter->answerIndex;
    // A start past the shown choices, e.g. answerIndex 12 with 10 shown, falls back to no
    // highlight.
    if (highlight >= static_cast<int>(shown.size())) highlight = -1;
    titleCueDone = false;
    pageCueDone = false;
    openCountdown = 10;
    openLength = 10;
    bandHeight = 0;
}

void SceneDialogSelecterFlex::PlayCue(int soundId, int direct) {
    if (soundId >= 0 && sound) sound->se.Play(soundId, 1.0);
    if (direct >= 0) param->PushDirectRequest(direct, 640, 360);
}

void SceneDialogSelecterFlex::Answer(int value) {
    selecter->answer = value;
    Close();
}

bool SceneDialogSelecterFlex::Command(int code) {
    if (openCountdown > 0) --openCountdown;
    // Without a selecter, which Open sets, the dialog takes no input.
    if (selecter == nullptr) return false;
    // Once answered, later codes of the same frame must not change the answer.
    if (!record->isOpen) return false;
    // Pages come before choices: every code is consumed while one remains, only Decide pops it,
    // and the next page's cue plays on the following code.
    if (!selecter->pages.empty()) {
        if (!pageCueDone) {
            PlayCue(selecter->pages.front().sound, selecter->pages.front().direct);
            pageCueDone = true;
        }
        if (code == InputCode::Decide) {
            selecter->pages.pop_front();
            pageCueDone = false;
            if (selecter->noHighlight) highlight = -1;
        }
        return true;
    }
    // With no choices shown, the first code after the pages answers -1 and closes.
    if (shown.empty()) {
        Answer(-1);
        return true;
    }
    if (!titleCueDone) {
        PlayCue(selecter->title.sound, selecter->title.direct);
        titleCueDone = true;
    }
    const int n = static_cast<int>(shown.size());
    switch (code) {
        case InputCode::Up:
        // Up wraps from 0 or no highlight to the last; e.g. with n = 3, 0 goes to 2.
        case InputCode::WheelUp: highlight = highlight <= 0 ? n - 1 : highlight - 1; break;
        case InputCode::Down:
        // Down wraps from the last to 0, and from -1 lands on 0.
        case InputCode::WheelDown: highlight = (highlight + 1) % n; break;
        case InputCode::Decide:
            // Decide with no highlight does nothing.
            if (highlight >= 0) {
                const SelecterChoiceEntry& choice = shown[static_cast<std::size_t>(highlight)];
                // The choice's sound plays only when soundFlag is set; its direct is queued at the
                // centre either way, and PlayCue skips negative ids.
                if (selecter->soundFlag) PlayCue(choice.decideSound, -1);
                PlayCue(-1, choice.decideDirect);
                Answer(choice.value);
            }
            break;
        case InputCode::Cancel:
            // Cancel is ignored unless allowed; then it plays the cancel sound and answers -1.
            if (selecter->cancelAllowed) {
                PlayCue(kCancelSound, -1);
                Answer(-1);
            }
            break;
        default: break;
    }
    return true;
}

void SceneDialogSelecterFlex::DrawCentredText(const std::u16string& text, int y, KitColor colour) {
    graphic->textColour = colour;
    graphic->y1 = y;
    graphic->x1 = 0;
    // The first call, with false, gives only the width used to centre the second; e.g. width 200
    // starts at x 540.
    const int width = graphic->DrawText(kDialogFont, text, false, 0);
    graphic->x1 = 640 - width / 2;
    graphic->DrawText(kDialogFont, text, true, 0);
    graphic->InitColors();
    KitSetBrightness(255, 255, 255);  // the text left its colour as brightness
}

void SceneDialogSelecterFlex::Draw() {
    if (selecter == nullptr) return;
    selecter->centreX = 640;
    selecter->centreY = 360;
    // A plain band with one bar per choice until the dialog's pictures exist.
    const bool paging = !selecter->pages.empty();
    const std::vector<std::u16string>& pageLines = paging ? selecter->pages.front().lines : selecter->title.lines;
    // While a page is showing, no choice bars are drawn.
    const int rows = paging ? 0 : static_cast<int>(shown.size());
    const int textRows = std::max<int>(1, static_cast<int>(pageLines.size()));
    // 48 padding, 32 per text line with at least one, 48 per choice; e.g. 2 lines and 3 choices
    // give 48 + 64 + 144 = 256, top 232.
    const int height = 48 + textRows * 32 + rows * 48;
    const int top = 360 - height / 2;
    KitDrawRectangle(0, top, 1280, top + height, KitMakeColor(20, 24, 40), 1);
    KitDrawRectangle(0, top, 1280, top + 4, KitMakeColor(220, 180, 90), 1);
    KitDrawRectangle(0, top + height - 4, 1280, top + height, KitMakeColor(220, 180, 90), 1);
    for (std::size_t i = 0; i < pageLines.size(); ++i)
        DrawCentredText(pageLines[i], top + 20 + static_cast<int>(i) * 32, KitMakeColor(255, 255, 255));
    // Bars start 24 below the top plus the text rows, each 48 apart and 36 tall.
    const int firstRow = top + 24 + textRows * 32;
    for (int i = 0; i < rows; ++i) {
        const int y = firstRow + i * 48;
        // The highlighted bar gets a gold fill and dark text.
        const bool lit = i == highlight;
        KitDrawRectangle(440, y, 840, y + 36, lit ? KitMakeColor(230, 190, 80) : KitMakeColor(70, 80, 110), 1);
        DrawCentredText(shown[static_cast<std::size_t>(i)].label, y + 4,
                        lit ? KitMakeColor(40, 24, 8) : KitMakeColor(230, 230, 240));
    }
}

/*
 * Runs a choice dialog over the selecter that its scene id picks. Open copies at most ten choices
 * into shown, restores a remembered cursor and registers the ten buttons. Command routes each
 * frame's input: an empty code plays cues and follows mouse focus, Up and Down move the cursor,
 * and Decide pops the text pages before it takes a choice. Draw shows the front page while pages
 * remain, otherwise the choice rows, both inside a band whose height eases toward a target. The
 * cursor lives in record->cursor[0][0], where -1 means no row is highlighted, and Close writes it
 * back to answerIndex for the next Open.
 */
#include "menus/dialogs/scene_dialog_selecter_flex.h"

#include <algorithm>

#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "menus/overlays/scene_upper_control.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kSceneEventChoice = 1;
constexpr int kSceneAlert = 55;
constexpr int kCentreX = 640;
constexpr int kCentreY = 360;
constexpr int kScreenW = 1280;

constexpr int kCancelSound = 17;
constexpr int kImageBand = 709;
constexpr int kImageEdgeBottom = 710;
constexpr int kImageEdgeTop = 711;
constexpr int kImageRowCursor = 712;
constexpr int kImageRow = 713;
constexpr int kEdgeBottomOverlap = 50;
constexpr int kTextGuide = 289;
constexpr int kBlinkFrames = 120;
const KitColor kWhite = KitMakeColor(255, 255, 255);

}  // namespace

// Any scene id other than the event choice and the alert falls back to the menu selecter.
SceneGadgetSelecterFlex* SceneDialogSelecterFlex::SelecterOf(int sceneId) const {
    switch (sceneId) {
        case kSceneEventChoice: return &sceneGadget->selecterEvent;
        case kSceneAlert: return &sceneGadget->selecterAlert;
        default: return &sceneGadget->selecterMenu;
    }
}

int SceneDialogSelecterFlex::Cursor() const { return record->cursor[0][0]; }

void SceneDialogSelecterFlex::SetCursor(int value) { record->cursor[0][0] = value; }

// Either cue is skipped when it is -1. The sound also needs a sound set, and the direct request is
// placed at the screen centre.
void SceneDialogSelecterFlex::PlayCue(int soundId, int direct) {
    if (soundId != -1 && sound) sound->se.Play(soundId, 1.0);
    if (direct != -1) param->PushDirectRequest(direct, kCentreX, kCentreY);
}

void SceneDialogSelecterFlex::Open() {
    selecter = SelecterOf(Id());
    OpenBand();
    if (sound) sound->se.Play(kOpenSound, 1.0);
    if (Id() == kSceneAlert) selecter->optionB = 1;
    // Ten buttons, ten choices: the rest of a longer list is never read.
    const std::size_t count = std::min<std::size_t>(kButtons, selecter->choices.size());
    shown.assign(selecter->choices.begin(), std::next(selecter->choices.begin(), static_cast<std::ptrdiff_t>(count)));
    record->listId = 0;
    record->menuDepth = 0;
    // The last index is one below the count, so four choices give 3 and an empty list gives -1.
    record->lastIndex[0][0] = ChoiceCount() - 1;
    // A cursor remembered from a longer question may point past this one's choices.
    int start = selecter->noHighlight ? -1 : selecter->answerIndex;
    // For example, a remembered index of 6 with four choices here becomes -1, so no row is
    // highlighted at first.
    if (start < 0 || start >= ChoiceCount()) start = -1;
    SetCursor(start);
    selecter->answer = 0;
    // Starting the band at zero height makes it grow open again on every Open.
    layoutBand = 0;
    for (UIButton& b : buttons) b.Reset();
    ClearButtonGroups();
    AddButtonGroup(buttons, kButtons);
    ReadyChoiceTexts();
}

void SceneDialogSelecterFlex::ReadyChoiceTexts() {
    // The first frame after the lock-out draws the choices and the key
    // guide: a font's first text opens its face and a page of its cache,
    // tens of milliseconds on one frame. Made over the lock-out instead,
    // one text a frame.
    if (!graphic) return;
    for (const SelecterChoiceEntry& choice : shown)
        graphic->AskOneOff([graphic = graphic, row = fontRow, label = choice.label] { graphic->ReadyText(row, label); });
    TextPlacement guide;
    guide.child = SceneUpperControl::kChildText;
    guide.text = player.GetSystemMessage(kTextGuide);
    graphic->AskOneOff([graphic = graphic, guide] { graphic->ReadyDesignText(guide); });
}

void SceneDialogSelecterFlex::Close() {
    StartClose();
    // Stored after StartClose so that the next Open of this selecter can put the highlight back
    // where it was.
    if (selecter) selecter->answerIndex = Cursor();
}

bool SceneDialogSelecterFlex::Command(int code) {
    if (HoldInput(code)) return true;
    // Once answered, the rest of the frame's codes must not change the answer.
    if (selecter == nullptr || !record->isOpen) return true;
    switch (code) {
        case InputCode::None: TickChoices(); break;
        case InputCode::Up:
        case InputCode::WheelUp: sceneGadget->scene.MoveCursor(*record, -1, 0, 0, 0, 0); break;
        case InputCode::Down:
        case InputCode::WheelDown: sceneGadget->scene.MoveCursor(*record, 1, 0, 0, 0, 0); break;
        case InputCode::Decide:
            // While text pages remain, Decide only advances to the next page; a choice is taken
            // only once all pages are gone.
            if (!selecter->pages.empty()) {
                selecter->pages.pop_front();
                // With noHighlight, each new page drops any cursor the keys moved while the
                // previous page was up.
                if (selecter->noHighlight) SetCursor(-1);
            } else {
                DecideChoice();
            }
            break;
        case InputCode::Cancel:
            if (selecter->pages.empty() && selecter->cancelAllowed) {
                if (sound) sound->se.Play(kCancelSound, 1.0);
                selecter->answer = -1;
                Close();
            }
            break;
        default: break;
    }
    return true;
}

void SceneDialogSelecterFlex::TickChoices() {
    if (!selecter->pages.empty()) {
        SelecterText& block = selecter->pages.front();
        PlayCue(block.sound, block.direct);
        // Cleared after playing so that a page's cues sound once, not on every frame it stays up.
        // The title's cues wait until all pages are gone.
        block.sound = -1;
        block.direct = -1;
        return;
    }
    SelecterText& title = selecter->title;
    if (title.sound != -1) {
        PlayCue(title.sound, title.direct);
        title.sound = -1;
        title.direct = -1;
    }
    // The choice under the mouse wins over the cursor, every frame.
    for (int i = 0; i < ChoiceCount(); ++i)
        if (buttons[i].focused) SetCursor(i);
    // Only reached after the pages, so a selecter with text but no choices closes with -1 once its
    // last page is dismissed.
    if (shown.empty()) {
        selecter->answer = -1;
        Close();
    }
}

void SceneDialogSelecterFlex::DecideChoice() {
    const int cursor = Cursor();
    // A cursor of -1 or past the list makes Decide do nothing, so with no highlight the cursor
    // must be moved first.
    if (cursor < 0 || cursor >= ChoiceCount()) return;
    SelecterChoiceEntry& choice = shown[static_cast<std::size_t>(cursor)];
    selecter->answer = choice.value;
    if (selecter->soundFlag && choice.decideSound != -1 && sound) sound->se.Play(choice.decideSound, 1.0);
    if (choice.decideDirect != -1) {
        param->PushDirectRequest(choice.decideDirect, kCentreX, kCentreY);
        // The direct request fires once: it is cleared in shown, the dialog's own copy of the
        // choice, not in the selecter's list.
        choice.decideDirect = -1;
    }
    Close();
}

void SceneDialogSelecterFlex::Draw() {
    if (selecter == nullptr) return;
    DrawBlurredBackdrop();
    selecter->centreX = kCentreX;
    selecter->centreY = kCentreY;
    if (!selecter->pages.empty())
        DrawTextLayout();
    else if (!shown.empty())
        DrawChoiceLayout();
}

void SceneDialogSelecterFlex::DrawBand(int target) {
    // layoutBand moves toward target through Approach, so the band height changes over frames
    // instead of jumping.
    Approach(&layoutBand, target, 3.0);
    const int top = selecter->centreY - layoutBand / 2;
    // The band is centred on centreY; with a height of 400 around 360, top is 160 and bottom is
    // 560.
    const int bottom = top + layoutBand;
    const auto stretch = [&](int imageId, int y1) {
        const ImageRow& picture = data->Image[imageId];
        graphic->x1 = 0;
        graphic->x2 = kScreenW;
        graphic->y1 = y1;
        // Only the band image stretches to the bottom. The edges keep their picture height, and
        // the bottom edge starts 50 above bottom, at 510 in that example.
        graphic->y2 = imageId == kImageBand ? bottom : y1 + picture.height;
        graphic->image = picture.graph;
        graphic->DrawRect();
    };
    stretch(kImageBand, top);
    stretch(kImageEdgeTop, top);
    stretch(kImageEdgeBottom, bottom - kEdgeBottomOverlap);
}

void SceneDialogSelecterFlex::DrawTextLayout() {
    const std::vector<std::u16string>& lines = selecter->pages.front().lines;
    const int count = static_cast<int>(lines.size());
    const int size = data->Font[fontRow].size;
    // At least three rows are reserved: with font size 24 and two lines the target is 3 × 34 + 160
    // = 262.
    DrawBand(std::max(3, count) * (size + 10) + 160);
    if (inputLockout >= 1) return;
    int widest = 0;
    // The pass with false is used for its returned width; the widest line sets a shared left edge
    // for all lines.
    for (const std::u16string& line : lines) widest = std::max(widest, graphic->DrawText(fontRow, line, false, 0));
    // With two lines of size 24 around 360, the first line is drawn at 360 − 34 − 10 + 5 = 321,
    // and each line takes size + 10.
    int y = selecter->centreY - count * (size + 10) / 2 - 10;
    const int x = selecter->centreX - widest / 2;
    graphic->textColour = kWhite;
    for (const std::u16string& line : lines) {
        y += 5;
        graphic->x1 = x;
        graphic->y1 = y;
        graphic->DrawText(fontRow, line, true, 0);
        y += size + 5;
    }
    // The sign that Decide goes on, blinking over 120 frames.
    ApplyBlendMode(KitBlendAlpha,
                   TriangleCurve(graphic->animationCounter % kBlinkFrames, kBlinkFrames) * 255 * record->fadeAlpha);
    // The marker sits just left of centre, ten pixels below where the last line ended, and its
    // alpha also follows the dialog's fadeAlpha.
    graphic->x1 = selecter->centreX - 10;
    graphic->y1 = y + 10;
    graphic->DrawText(fontRow, u"\u25BC", true, 0);
    graphic->InitColors();
    KitSetBrightness(255, 255, 255);
    KitSetBlendMode(KitBlendNone, 0);
}

void SceneDialogSelecterFlex::DrawChoiceLayout() {
    const int count = ChoiceCount();
    const FontRow& font = data->Font[fontRow];
    const int rowHeight = font.size + 10;
    // Rows are size + 10 tall with 80 to spare: two choices in size 24 give 3 × 34 + 80 = 182.
    DrawBand(std::max(3, count) * rowHeight + 80);
    if (inputLockout >= 1) return;
    param->controlGuide.SetLine(0, player.GetSystemMessage(kTextGuide));
    param->controlGuide.locked = 1;
    int widest = 0;
    for (const SelecterChoiceEntry& choice : shown)
        widest = std::max(widest, static_cast<int>(choice.label.size()) * font.charWidth);
    int y = selecter->centreY - count * rowHeight / 2 - 10;
    const int cursor = Cursor();
    for (int k = 0; k < count; ++k) {
        const SelecterChoiceEntry& choice = shown[static_cast<std::size_t>(k)];
        graphic->x1 = 0;
        graphic->x2 = kScreenW;
        graphic->y1 = y;
        graphic->y2 = y + rowHeight;
        graphic->image = data->Image[k == cursor ? kImageRowCursor : kImageRow].graph;
        graphic->DrawRect();
        if (k == cursor) {
            // The cursor row is drawn twice, the second time additively with a blink; the previous
            // blend mode is saved and put back afterwards.
            int mode = KitBlendNone, level = 0;
            KitGetBlendMode(&mode, &level);
            ApplyBlendMode(KitBlendAdd, TriangleCurve(graphic->animationCounter % kBlinkFrames, kBlinkFrames) * 400);
            graphic->DrawRect();
            KitSetBlendMode(mode, level);
            param->upperLog.Set(choice.detail);
        }
        // Each button covers its row exactly, so a focused button read in TickChoices maps
        // straight to a choice index.
        UIButton& button = buttons[k];
        button.x1 = 0;
        button.x2 = kScreenW;
        button.y1 = y;
        button.y2 = y + rowHeight;
        button.visible = 1;
        button.enabled = 1;
        button.placed = 1;
        button.stale = 0;
        y += 5;
        graphic->x1 = selecter->centreX - widest / 2;
        graphic->y1 = y;
        graphic->textColour = kWhite;
        graphic->DrawText(fontRow, choice.label, true, 0);
        y += font.size + 5;
    }
    param->upperLog.shown = 1;
    graphic->InitColors();
    KitSetBrightness(255, 255, 255);
    KitSetBlendMode(KitBlendNone, 0);
}

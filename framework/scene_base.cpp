/*
 * SceneBase runs one scene: Setup binds the managers and resets the scene's SceneRecord, and
 * Update handles open and close requests, counts the fade down, ends a finished close and then
 * feeds the frame's input codes to Command. DrawInSet draws the scene at the fade's opacity; once
 * a closing scene has copied the screen, it fades that copy out instead. SceneCoverBase steps
 * three timers one after another. SceneDialogBase opens a band over a blurred backdrop, finds its
 * menu settings in a fixed table, and drops input until a lock-out counted on each frame's tick
 * runs out.
 */
#include "framework/scene_base.h"

#include <algorithm>

#include "framework/gadget_controller.h"
#include "framework/gadget_set.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/sound_set.h"
#include "framework/ui_button.h"
#include "kit/kit.h"
#include "menus/base/menu_base_project.h"
#include "tables/manager_gadget_data.h"

namespace {

// The full-screen rectangle used for every capture, backdrop and band width.
constexpr int kScreenW = 1280;
constexpr int kScreenH = 720;
constexpr int kHoverSound = 58;
constexpr int kBlurRadius = 6;

// Returned by Row when data or record is missing, so callers can read a row's fields without a
// null check.
const SceneRow& EmptySceneRow() {
    static const SceneRow row{};
    return row;
}

}  // namespace

// The record lives in param->records[id], so id must index that array. The context goes to player
// and navigation before ResetScene, because the derived Reset passes the same context on to its
// own members.
void SceneBase::Setup(int id, GadgetSet* g, ManagerEvent* e, ManagerGraphic* gr, SoundSet* s, ManagerFile* f,
                      ManagerGadgetData* d, SceneGadgetSet* sg, SceneParam* p) {
    gadget = g;
    event = e;
    graphic = gr;
    sound = s;
    file = f;
    data = d;
    sceneGadget = sg;
    param = p;
    record = &p->records[id];
    record->sceneId = id;
    record->closing = 0;
    record->fadingIn = 0;
    record->isVisible = 0;
    record->isOpen = 0;
    record->fadeCounter = 0;
    record->takesInput = 1;
    record->frames600 = 0;
    record->inputFrames = 0;
    player.SetContext(Context());
    navigation.SetContext(Context());
    ResetScene();
}

void SceneBase::ResetScene() {
    player.Reset();
    navigation.Reset();
    Reset();
}

// Bundles the scene's pointers, so every helper given this context works on the same record and
// managers.
GameContext SceneBase::Context() const {
    return GameContext{record, gadget, event, graphic, sceneGadget, sound, file, param, data};
}

const SceneRow& SceneBase::Row() const {
    if (data == nullptr || record == nullptr) return EmptySceneRow();
    return data->Scene[record->sceneId];
}

// A row value of 0 gives a 1-frame fade and 40 gives 15, so a fade never divides by zero and never
// lasts more than 15 frames.
double SceneBase::FadeFrames(int frames) const { return std::clamp(static_cast<double>(frames), 1.0, 15.0); }

// Three cases. Reopening while closing reverses at once with the counter at 0. Opening from closed
// runs a fade of the row's length. Opening while already open leaves counter 0 and length 1, which
// draws at full alpha.
void SceneBase::StartOpen() {
    const double length = FadeFrames(Row().openFrames);
    SceneRecord& r = *record;
    r.fadeAlpha255 = 0;
    r.fadeCounter = 0;
    r.fadeLength = 1;
    if (r.closing) {
        // Opened again during the closing fade: back at once, fully visible.
        r.fadingIn = 1;
        r.closing = 0;
        r.isOpen = 1;
        r.isVisible = 1;
    } else if (!r.isOpen) {
        r.fadingIn = 1;
        r.closing = 0;
        r.fadeCounter = length;
        r.fadeLength = length;
        r.isOpen = 1;
        r.isVisible = 1;
    }
    for (auto& list : r.cursor)
        for (int& c : list) c = 0;
    r.listId = 0;
    r.listExtra = 0;
    // A depth outside the row is held to it, for both tables.
    const int depth = std::clamp(r.menuDepth, 0, 19);
    r.cursor[0][depth] = 0;
    r.lastIndex[0][depth] = 0;
    r.menuDepth = 0;
    r.openValue = 9;
    // Clearing the capture flags makes the next draw produce the scene afresh rather than its
    // closing capture or an old backdrop.
    r.backdropCaptured = 0;
    r.captureExtra = 0;
    r.captureTaken = 0;
    r.closeStarted = 0;
    if (graphic) graphic->LoadCgSheet(Row().cgSheet);
}

// The counter starts at the full length and Update counts it down; the close ends on the frame it
// reaches 0.
void SceneBase::StartClose() {
    SceneRecord& r = *record;
    r.closeStarted = 1;
    const double length = FadeFrames(Row().closeFrames);
    r.closing = 1;
    r.isOpen = 0;
    r.fadeLength = length;
    r.fadeCounter = length;
}

// The sheet is kept when the row asks for it.
void SceneBase::AfterClose() {
    ClearButtonGroups();
    if (!Row().keepCgSheet && graphic) graphic->UnloadCgSheet(Row().cgSheet);
}

// frames600 runs 0 to 599 and frames6000 runs 0 to 5999.
void SceneBase::UpdateCounters() {
    if (++record->frames600 >= 600) record->frames600 = 0;
    if (++record->frames6000 >= 6000) record->frames6000 = 0;
}

bool SceneBase::Update(bool blocked) {
    SceneRecord& r = *record;
    // An open request wins; a close request raised in the same frame waits for the next Update.
    if (r.openRequest) {
        r.openRequest = 0;
        Open();
    } else if (r.closeRequest) {
        r.closeRequest = 0;
        Close();
    }
    if (r.fadeCounter > 0) r.fadeCounter = std::max(0.0, r.fadeCounter - 1);

    bool opening = false;
    if (r.fadingIn) {
        opening = true;
        // The threshold is the single-precision 0.3, so a 10-frame fade ends at 3.
        if (static_cast<double>(0.3f) * r.fadeLength > r.fadeCounter) r.fadingIn = 0;
    }
    // Returning false here unblocks the scenes below on the frame the close ends.
    if (r.closing && r.fadeCounter <= 0) {
        r.closing = 0;
        r.isVisible = 0;
        r.isOpen = 0;
        // The next open grabs the screen afresh before drawing from it (the
        // close, the blurred backdrop): a full-screen picture less until then.
        if (graphic) graphic->ReleaseCapture(r.sceneId);
        AfterClose();
        return false;
    }
    // While the fade-in runs, the scene blocks the scenes below but reads no input.
    if (blocked || opening) return true;
    if (!r.isOpen) return false;
    if (r.takesInput) CollectCodes();
    UpdateCounters();

    bool busy = false;
    for (int code : pendingCodes) {
        // Code 0 is the tick that CollectCodes puts first each frame, so hover runs once a frame,
        // before that frame's other codes.
        if (r.takesInput && code == 0) HoverButtonGroups();
        if (Command(code)) busy = true;
    }
    // A scene that stopped taking input keeps its codes, to be handed them again.
    if (r.takesInput) pendingCodes.clear();
    if (r.fadeCounter > 0) return true;
    return busy;
}

// hasInput is set only for a scene that was not blocked; the return value tells the next scene
// down whether it is blocked.
bool SceneBase::UpdateInOrder(bool blocked) {
    const bool busy = Update(blocked);
    record->busy = busy;
    record->hasInput = blocked ? 0 : busy;
    return busy || blocked;
}

// Pad codes join the tick only when no fade is running, so keys pressed during a fade are dropped,
// not queued. inputFrames stops at 100.
void SceneBase::CollectCodes() {
    SceneRecord& r = *record;
    if (!r.takesInput) return;
    pendingCodes.clear();
    if (r.inputFrames < 100) ++r.inputFrames;
    pendingCodes.push_back(0);
    const GadgetController& pad = gadget->controller;
    if (pad.codesAvailable && !(r.fadeCounter > 0) && !r.fadingIn)
        pendingCodes.insert(pendingCodes.end(), pad.codes.begin(), pad.codes.end());
}

void SceneBase::HoverButtonGroups() {
    if (!record->takesInput) return;
    for (auto& [buttons, count] : buttonGroups) HoverButtonGroup(buttons, count);
}

// Only the first focused button in a group keeps its focus, and later ones are cleared. The hover
// sound plays only when a button gains focus that it did not have before.
void SceneBase::HoverButtonGroup(UIButton* buttons, int count) {
    if (count < 1 || buttons == nullptr) return;
    bool found = false;
    bool scratch = false;
    for (int i = 0; i < count; ++i) {
        UIButton& b = buttons[i];
        const bool wasFocused = b.focused;
        b.UpdateHover(&gadget->controller, scratch, true);
        if (found) b.focused = 0;
        if (b.focused && !wasFocused && sound) sound->se.Play(kHoverSound, 1.0);
        found = found || b.focused;
    }
}

void SceneBase::AddButtonGroup(UIButton* buttons, int count) { buttonGroups.emplace_back(buttons, count); }

void SceneBase::ClearButtonGroups() { buttonGroups.clear(); }

// Called on each normal draw, so every registered button is marked stale each frame.
void SceneBase::InvalidateButtonGroups() {
    for (auto& [buttons, count] : buttonGroups)
        for (int i = 0; i < count; ++i) buttons[i].stale = 1;
}

// drewLastFrame_ is set before any early return. In the capture branch, counter 5 of length 10
// draws the copy at alpha 127.5.
void SceneBase::DrawInSet() {
    SceneRecord& r = *record;
    drewLastFrame_ = r.isVisible && (!r.captureTaken || Row().drawCaptureWhileClosing);
    if (!r.isVisible) return;
    if (r.captureTaken) {
        ApplyBlendMode(KitBlendAlpha, r.fadeLength > 0 ? r.fadeCounter / r.fadeLength * 255 : 0);
        if (Row().drawCaptureWhileClosing)
            KitDrawImageStretched(0, 0, kScreenW, kScreenH, graphic->GetCapture(r.sceneId), 1);
        KitSetBlendMode(KitBlendNone, 0);
        return;
    }
    graphic->LoadCgSheet(Row().cgSheet);
    InvalidateButtonGroups();
    ApplyFadeAlpha();
    Draw();
    CaptureOnClose();
}

// A visible scene whose draw begins with the full-screen backdrop covers everything below it,
// until its closing capture replaces its drawing.
bool SceneBase::HidesScenesBelow() const { return record->isVisible && !record->captureTaken && DrawsBackdropFirst(); }

// Only before the backdrop has been taken in this open; after that the stored image is drawn and
// nothing is read.
bool SceneBase::BackdropReadsScreen() const {
    return record->backdropCaptured == 0 && (KitHasShownFrame() == 0 || shownHoldsThisOrAbove);
}

bool SceneBase::ReadsScreen() const {
    const SceneRecord& r = *record;
    // Closing, it captures what it drew; once captured it draws the capture.
    if (!r.isVisible || r.captureTaken) return false;
    return r.closing || DrawReadsScreen();
}

void SceneBase::ApplyFadeAlpha() {
    SceneRecord& r = *record;
    graphic->LoadCgSheet(r.sceneId);
    // Opening counts up as (length - counter) / length: 2/10 gives 51, not 50.
    double a = 0;
    // Closing counts down: counter 5 of length 10 gives 0.5, so alpha 127.
    if (r.fadeLength > 0) a = r.closing ? r.fadeCounter / r.fadeLength : (r.fadeLength - r.fadeCounter) / r.fadeLength;
    r.fadeAlpha255 = static_cast<int>(a * 255);
    KitSetBlendMode(KitBlendAlpha, r.fadeAlpha255);
    r.fadeAlpha = r.fadeAlpha255 / 255.0;
    KitSetBrightness(255, 255, 255);
    // easeStep runs from 0 up to the length while opening and from the length down while closing,
    // with the length in easeStepSpare.
    graphic->easeStep = r.closing ? r.fadeCounter : r.fadeLength - r.fadeCounter;
    graphic->easeStepSpare = r.fadeLength;
    for (int& amplitude : graphic->easeAmplitude) amplitude = 0;
}

// Puts brightness and blend back to plain after Draw. Only the first frame drawn while closing
// copies the screen; from then on DrawInSet draws that copy.
void SceneBase::CaptureOnClose() {
    KitSetBrightness(255, 255, 255);
    KitSetBlendMode(KitBlendNone, 0);
    SceneRecord& r = *record;
    if (r.closing && !r.captureTaken) {
        r.captureTaken = 1;
        KitCopyDrawTargetToImage(0, 0, kScreenW, kScreenH, graphic->GetCapture(r.sceneId));
    }
}

// The backdrop is made once per open, since StartOpen clears backdropCaptured, and is redrawn from
// the stored image every frame after that.
void SceneBase::DrawBlurredBackdrop() {
    SceneRecord& r = *record;
    const KitImageHandle image = graphic->GetCapture(r.sceneId);
    if (!r.backdropCaptured) {
        const bool drawnSoFar = BackdropReadsScreen();
        r.backdropCaptured = 1;
        // The frame the player saw when the dialog was asked for, as it
        // stood under the overlays, which spares drawing the scenes below;
        // unless it holds a scene drawn above this one, which belongs over
        // the backdrop, not in it.
        if (drawnSoFar || KitBlurShownFrameToImage(image, kBlurRadius) != 0) {
            KitCopyDrawTargetToImage(0, 0, kScreenW, kScreenH, image);
            KitBlurImage(image, kBlurRadius);
        }
    }
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImageStretched(0, 0, kScreenW, kScreenH, image, 0);
    KitSetBlendMode(KitBlendNone, 0);
}

// Fade-in counter 3 of length 10 gives 0.7; a zero length gives full or no opacity rather than
// dividing.
double SceneCoverBase::Opacity() const {
    if (fadeIn > 0) return fadeInLength > 0 ? 1.0 - fadeIn / fadeInLength : 1.0;
    if (hold > 0) return 1.0;
    if (fadeOut > 0) return fadeOutLength > 0 ? fadeOut / fadeOutLength : 0.0;
    return 0.0;
}

// Each call lowers only the first timer still above 0, so hold starts only after fade-in has
// reached 0 or below.
void SceneCoverBase::UpdateTimers() {
    for (double* timer : {&fadeIn, &hold, &fadeOut})
        if (*timer > 0) {
            *timer -= 1.0;
            return;
        }
}

namespace {

// An openSound of -1 opens the dialog with no sound.
constexpr MenuDialogInfo kMenuDialogs[] = {
    // id  list build cursor frame  layout sound
    {22, 0, 2, 0, 836, 415, 28},    // achievement history
    {8, 0, 2, 0, 839, 402, 28},     // memos
    {78, 0, 2, 0, 1153, 641, 28},   // skill tree
    {77, 0, 2, 0, 818, 381, 28},    // class change
    {19, 0, 2, 2, 1006, 596, 28},   // level up
    {81, 0, 2, 2, 1197, 692, 28},   // formation
    {31, 0, 2, 0, 1215, 719, 28},   // skill actions
    {75, 0, 2, 2, 744, 329, 28},    // appearance
    {69, 47, 0, 0, 953, 532, -1},   // item library
    {68, 46, 0, 0, 412, 543, -1},   // enemy library
    {80, 0, 0, 0, 1179, 651, 28},   // tactics: two groups of six
    {2, 0, 2, 2, 225, 305, 28},     // load (its frame is 225 or 230)
    {5, 0, 2, 2, 703, 305, 28},     // save
};

constexpr int kDialogCancelSound = 17;

}  // namespace

// Returns the first row whose sceneId matches.
const MenuDialogInfo* FindMenuDialog(int sceneId) {
    for (const MenuDialogInfo& d : kMenuDialogs)
        if (d.sceneId == sceneId) return &d;
    return nullptr;
}

// Dialogs with no menu leave Reset empty.
void SceneDialogBase::Reset() {
    if (menu == nullptr) return;
    menu->SetContext(Context());
    menu->Reset();
}

// lockedThisFrame starts true, so codes that come before the first tick are dropped as well.
void SceneDialogBase::OpenBand() {
    StartOpen();
    inputLockout = kLockoutFrames;
    lockoutLength = kLockoutFrames;
    bandHeight = 0;
    lockedThisFrame = true;
}

// The menu is built with the record at buildDepth, and the record is then left at cursorDepth.
// Dialogs with no menu or no table row stop after OpenBand, and the menu's buttons replace every
// earlier button group.
void SceneDialogBase::Open() {
    OpenBand();
    info = FindMenuDialog(Id());
    if (menu == nullptr || info == nullptr) return;
    if (info->openSound >= 0 && sound) sound->se.Play(info->openSound, 1.0);
    record->listId = 0;
    record->menuDepth = info->buildDepth;
    menu->listId = info->listId;
    menu->Build(info->listId, true);
    record->menuDepth = info->cursorDepth;
    ClearButtonGroups();
    if (menuButtons != nullptr && menuButtonCount > 0) AddButtonGroup(menuButtons, menuButtonCount);
}

// Decided on the tick, which comes first each frame. For example, a lock-out of 1 at the tick
// locks that frame and becomes 0, so the next frame is open.
bool SceneDialogBase::HoldInput(int code) {
    if (code == InputCode::None) {
        lockedThisFrame = inputLockout > 0;
        if (lockedThisFrame) --inputLockout;
    }
    return lockedThisFrame;
}

// Every path returns true, so an open dialog keeps the scenes below it blocked.
bool SceneDialogBase::Command(int code) {
    if (HoldInput(code)) return true;
    // Once closed, the rest of the frame's codes must not act again.
    if (!record->isOpen || menu == nullptr) return true;
    switch (code) {
        case InputCode::None: Tick(); break;
        case InputCode::Up:
        case InputCode::Down:
        case InputCode::Left:
        case InputCode::Right: menu->MoveCursor(code, 0); break;
        case InputCode::Decide: DecideEntry(); break;
        case InputCode::Cancel: CancelDialog(); break;
        case InputCode::Alt1:
        case InputCode::Alt2:
        case InputCode::WheelUp:
        case InputCode::WheelDown: PageKey(code); break;
        default: break;
    }
    return true;
}

// When several buttons are focused, the highest index is the one written to the cursor cell.
void SceneDialogBase::Tick() {
    if (menuButtons == nullptr || info == nullptr) return;
    int* cell = menu->CursorCell(menu->listId, 0);
    if (cell == nullptr) return;
    for (int i = 0; i < menuButtonCount; ++i)
        if (menuButtons[i].focused) *cell = i;
}

void SceneDialogBase::DecideEntry() { menu->Decide(); }

void SceneDialogBase::CancelDialog() {
    if (sound) sound->se.Play(kDialogCancelSound, 1.0);
    Close();
}

void SceneDialogBase::PageKey(int code) { menu->TurnPage(code); }

// The frame and band are drawn during the lock-out; the menu's contents appear only once it
// reaches 0.
void SceneDialogBase::Draw() {
    if (menu == nullptr || info == nullptr) return;
    DrawFrame(info->frameImage, info->frameLayout);
    if (inputLockout != 0) return;
    menu->Draw();
}

// The target grows as the lock-out runs out. For example, a lock-out of 5 of 10 with a 200-pixel
// image gives a target of 100.
void SceneDialogBase::DrawFrame(int imageId, int layoutId) {
    DrawBlurredBackdrop();
    const ImageRow& image = data->Image[imageId];
    const int height = image.height;
    const int target =
        lockoutLength > 0 ? static_cast<int>((1.0 - static_cast<double>(inputLockout) / lockoutLength) * height)
                          : height;
    const DesignScreenChildRow& child = data->DesignScreenChild[layoutId];
    const int y = data->DesignScreen[child.screen].y + child.y;
    Approach(&bandHeight, target, 3.0);
    // No input until the band is fully open, however long that takes.
    if (bandHeight < height && inputLockout < 1) inputLockout = 1;
    graphic->x1 = 0;
    graphic->x2 = kScreenW;
    // The band stays centred on the layout's y. With y 300, height 200 and bandHeight 100, it
    // covers rows 350 to 450.
    graphic->y1 = y + height / 2 - bandHeight / 2;
    graphic->y2 = graphic->y1 + bandHeight;
    graphic->image = image.graph;
    graphic->DrawRect();
}

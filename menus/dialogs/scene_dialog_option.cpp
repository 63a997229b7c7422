/*
 * Runs the options dialog over a fixed array of 15 mouse buttons. Open registers the buttons as
 * one group and zeroes the shown slider levels. Draw places the switches and the defaults button,
 * sets each slider's button box by hand, and plays samples while a sound row is under the mouse.
 * Command turns Decide into DecideRow for each focused row and turns Cancel into saving and
 * closing. DecideRow writes straight into the system save through System and Volume, and Close
 * writes that save.
 */
#include "menus/dialogs/scene_dialog_option.h"

#include <algorithm>
#include <cmath>

#include "framework/gadget_controller.h"
#include "framework/gadget_set.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kImageFrame = 719, kLayoutFrame = 281;
constexpr int kChildTitle = 282, kChildSlider = 283, kChildSwitch = 486, kChildSwitchLabel = 485;
constexpr int kChildDefaults = 287;
constexpr int kImageTrack = 724, kImageFill = 725;
constexpr int kImageSwitchOn = 920, kImageSwitchOff = 921, kImageSwitchFocused = 922;
constexpr int kImageLampOff = 923, kImageLampOn = 924, kImageLampLanguage = 1239;
constexpr int kImageDefaultsFocused = 925, kImageDefaults = 163;

constexpr int kTrackLength = 653, kTrackHeight = 50;
constexpr int kOpenSound = 28, kCloseSound = 29, kClickSound = 59, kDecideSound = 16;
constexpr int kSeSample = 9;
constexpr int kSeSampleFrames = 30, kVoiceSampleFrames = 100;
constexpr int kLastRowIndex = 14;
constexpr int kJingleStopped = 10;
constexpr const char16_t* kVoiceSample = u"voice\\sample.wav";

// Descriptions shown while the mouse is on a row (0: none).
constexpr int kRowText[SceneDialogOption::kRows] = {282, 284, 283, 277, 278, 280, 0, 0, 0, 279, 0, 0, 0, 0, 0};

}  // namespace

SystemSave& SceneDialogOption::System() const { return file->systemSave; }

// Slider 0 is the music volume, 1 the sound effects and any other index the voice. The returned
// reference is written to directly.
int& SceneDialogOption::Volume(int slider) const {
    switch (slider) {
        case 0: return System().bgmVolume();
        case 1: return System().seVolume();
        default: return System().voiceVolume();
    }
}

int SceneDialogOption::SliderValue(int mouseX, int left, int right) {
    // The button reaches 50 px past each end of the track, so span is the track itself. With left
    // at 100 and the mouse at 476, the value is trunc(326 × 100 / 653) = 49. Positions off the
    // track clamp to 0 or 100.
    const int span = right - left - 100;
    // A button of zero width, one not yet placed, would divide by zero or less, so it yields 0.
    if (span <= 0) return 0;
    const double v = std::trunc(static_cast<double>(mouseX - left - 50) * 100.0 / span);
    return static_cast<int>(std::clamp(v, 0.0, 100.0));
}

int SceneDialogOption::LanguageShown(int language) { return language >= 0 && language <= 3 ? language : 1; }

int SceneDialogOption::NextLanguage(int language) {
    // A stored value outside 0..3 steps on as 1 does, to 3.
    switch (LanguageShown(language)) {
        case 0: return 1;
        case 1: return 3;
        case 3: return 2;
        default: return 0;
    }
}

std::u16string SceneDialogOption::LanguageName(int language) {
    switch (LanguageShown(language)) {
        case 0: return u"日本語";
        case 2: return u"繁體中文";
        case 3: return u"簡化字";
        default: return u"English";
    }
}

void SceneDialogOption::ApplyLanguage() const {
    // The language is copied to the graphics manager so that text drawn from then on uses it.
    if (graphic) graphic->language = System().language();
}

void SceneDialogOption::Open() {
    OpenBand();
    if (sound) sound->se.Play(kOpenSound, 1.0);
    // The list's last-index cell, clamped into the 80 by 20 table, is set to 14, the last of the
    // 15 rows.
    record->lastIndex[std::clamp(record->listId, 0, 79)][std::clamp(record->menuDepth, 0, 19)] = kLastRowIndex;
    // Sliders refill from empty on every opening, as DrawSlider eases them toward the stored
    // volumes.
    for (int& v : shownVolume) v = 0;
    ClearButtonGroups();
    AddButtonGroup(rows, kRows);
}

void SceneDialogOption::Close() {
    StartClose();
    // The system save is written once the close begins, so every change made while the dialog was
    // open is kept.
    file->SaveSystem();
    if (sound) {
        sound->me.Stop(kJingleStopped);
        // The sample voice is loaded afresh at each play: let the last one go.
        sound->voice.StopAll();
    }
}

bool SceneDialogOption::Command(int code) {
    if (HoldInput(code)) return true;
    if (!record->isOpen) return true;
    if (code == InputCode::Decide) {
        for (int row = 0; row < kRows; ++row) {
            // Every focused row acts, and the mouse x at the moment of Decide sets a slider.
            if (!rows[row].focused) continue;
            if (sound) {
                sound->se.Play(kClickSound, 1.0);
                sound->se.Play(kDecideSound, 1.0);
            }
            DecideRow(row, gadget->controller.mouseX);
        }
    } else if (code == InputCode::Cancel) {
        file->SaveSystem();
        if (sound) sound->se.Play(kCloseSound, 1.0);
        Close();
    }
    return true;
}

void SceneDialogOption::DecideRow(int row, int mouseX) {
    SystemSave& s = System();
    switch (row) {
        case kRowBgm:
        case kRowSe:
        case kRowVoice:
            Volume(row) = SliderValue(mouseX, rows[row].x1, rows[row].x2);
            // Only the music volume is reapplied here; the new value is stored in the save in
            // every case.
            if (row == kRowBgm && sound) sound->bgm.ApplyVolume();
            break;
        // The switches flip with ^= 1, so 0 becomes 1 and 1 becomes 0.
        case kRowSkipConfirm: s.skipItemConfirm() ^= 1; break;
        case kRowSkipUnread: s.switches[SystemSave::kSwitchSkipUnread] ^= 1; break;
        case kRowFastDungeon: s.dungeonFastMode() ^= 1; break;
        case kRowLanguage:
            s.language() = NextLanguage(s.language());
            ApplyLanguage();
            break;
        case kRowDefaults:
            s.SetSystemDefaults();
            // Heard and seen at once, not only after the next track or restart.
            if (sound) {
                sound->bgm.ApplyVolume();
                sound->me.ApplyVolume();
            }
            ApplyLanguage();
            break;
        default: break;
    }
}

void SceneDialogOption::Draw() {
    DrawFrame(kImageFrame, kLayoutFrame);
    param->controlGuide.locked = 1;
    // While input is locked out only the frame is drawn: no buttons are placed and no sample
    // plays.
    if (inputLockout > 0) return;
    graphic->DrawDesignImage(kChildTitle, 0, 0, -1, true, -1, -1, -1);
    param->upperLog.shown = 1;
    ApplyBlendMode(KitBlendAlpha, record->fadeAlpha * 255);

    const int frame = record->frames600;
    for (int row = 0; row < kRows; ++row) {
        if (!rows[row].focused) continue;
        // The focused row's description goes to the upper log; a row listed as 0 in kRowText
        // clears it.
        param->upperLog.Set(kRowText[row] > 0 ? player.GetSystemMessage(kRowText[row]) : std::u16string());
        // While the mouse rests on the SE slider a sample plays every 30th frame, and on the voice
        // slider every 100th, so the chosen level can be heard.
        if (row == kRowSe && frame % kSeSampleFrames == 0 && sound) sound->se.Play(kSeSample, 1.0);
        if (row == kRowVoice && frame % kVoiceSampleFrames == 0 && sound) {
            // Each play loads the file again; without a stop the handles pile up.
            sound->voice.StopAll();
            sound->voice.Play(kVoiceSample);
        }
    }

    SystemSave& s = System();
    DrawSwitch(kRowSkipConfirm, 1, 0, s.skipItemConfirm() != 0, 285);
    DrawSwitch(kRowSkipUnread, 0, 0, s.switches[SystemSave::kSwitchSkipUnread] != 0, 286);
    DrawSwitch(kRowFastDungeon, 0, 1, s.dungeonFastMode() != 0, 287);
    // The language switch always counts as on, and its label comes from LanguageName rather than a
    // message.
    DrawSwitch(kRowLanguage, 1, 1, true, 0);
    rows[kRowDefaults].Place(graphic, kChildDefaults, rows[kRowDefaults].focused ? kImageDefaultsFocused : kImageDefaults,
                             0, 0, true, -1, -1);

    static const char16_t* const kCaptions[kSliders] = {u"BGM", u"SE", u"VOICE"};
    for (int k = 0; k < kSliders; ++k) {
        TextPlacement caption;
        caption.child = kChildSlider;
        caption.text = kCaptions[k];
        caption.row = k;
        graphic->DrawDesignText(caption);
        graphic->DrawDesignImage(kChildSlider, 1, k, kImageTrack, true, -1, -1, -1);
    }
    // Sliders are drawn after all captions and tracks, so each fill lies above its track.
    for (int k = 0; k < kSliders; ++k) DrawSlider(k);
    KitSetBlendMode(KitBlendNone, 0);
}

void SceneDialogOption::DrawSwitch(int row, int column, int layoutRow, bool on, int label) {
    UIButton& b = rows[row];
    const int picture = b.focused ? kImageSwitchFocused : (on ? kImageSwitchOn : kImageSwitchOff);
    b.Place(graphic, kChildSwitch, picture, column, layoutRow, true, -1, -1);
    ApplyBlendMode(KitBlendAlpha, record->fadeAlpha * 255);
    // The language row uses its own lamp instead of the on/off pair.
    const int lamp = row == kRowLanguage ? kImageLampLanguage : (on ? kImageLampOn : kImageLampOff);
    const ImageRow& lampRow = data->Image[lamp];
    // The lamp sits 10 px inside the button's right edge and is centred on its height: a 60 px
    // button with a 20 px lamp puts it 20 px below the top. The graphic offset is taken off the
    // button's box before drawing.
    graphic->x1 = b.x2 - graphic->offsetX - lampRow.width - 10;
    graphic->y1 = b.y1 - graphic->offsetY + (b.y2 - b.y1 - lampRow.height) / 2;
    graphic->DrawImage(lamp);
    TextPlacement text;
    text.child = kChildSwitchLabel;
    text.column = column;
    text.row = layoutRow;
    text.text = row == kRowLanguage ? LanguageName(System().language()) : player.GetSystemMessage(label);
    // The drawn label is kept in texts for its row.
    texts[row] = text.text;
    graphic->DrawDesignText(text);
}

void SceneDialogOption::DrawSlider(int k) {
    // shownVolume is moved toward the stored volume each frame, so the fill slides instead of
    // jumping.
    Approach(&shownVolume[k], Volume(k), 3.0);
    const int x = graphic->PlaceChildX(kChildSlider, 1, -1);
    const int y = graphic->PlaceChildY(kChildSlider, k, -1);
    UIButton& b = rows[k];
    // The button box is set by hand, 50 px wider than the track on each side. SliderValue takes
    // off exactly this margin.
    b.x1 = x - 50;
    b.x2 = x + kTrackLength + 50;
    b.y1 = y;
    b.y2 = y + kTrackHeight;
    b.visible = 1;
    b.enabled = 1;
    b.placed = 1;
    b.stale = 0;
    const double share = std::min(1.0, std::max(0.0, shownVolume[k] / 100.0));
    graphic->x1 = x;
    graphic->y1 = y;
    // The fill's width is the track length times the shown share: a volume of 50 gives 326 px.
    graphic->x2 = x + static_cast<int>(kTrackLength * share);
    graphic->y2 = y + kTrackHeight;
    graphic->image = data->Image[kImageFill].graph;
    ApplyBlendMode(KitBlendAlpha, record->fadeAlpha * 255);
    graphic->DrawRect();
    if (b.focused) {
        // A focused slider gets a second, additive pass. Its strength rises and falls over 120
        // frames, up to 200 scaled by the fade.
        ApplyBlendMode(KitBlendAdd, TriangleCurve(record->frames600 % 120, 120) * 200 * record->fadeAlpha);
        graphic->DrawRect();
    }
    // Alpha blending is restored for whatever draws next.
    ApplyBlendMode(KitBlendAlpha, record->fadeAlpha * 255);
}

// The options dialog: three volume sliders, three switches, the language and
// a button that puts the options back. Worked with the mouse; every change
// goes straight into the system save, which is written when it closes.
#pragma once

#include <string>

#include "framework/scene_base.h"
#include "framework/ui_button.h"

struct SystemSave;

class SceneDialogOption : public SceneDialogBase {
public:
    static constexpr int kRows = 15;
    static constexpr int kSliders = 3;
    // Rows with content; the others have none.
    static constexpr int kRowBgm = 0, kRowSe = 1, kRowVoice = 2;
    static constexpr int kRowSkipConfirm = 3, kRowSkipUnread = 4, kRowFastDungeon = 5;
    static constexpr int kRowLanguage = 6, kRowDefaults = 9;

    void Open() override;
    bool Command(int code) override;
    void Draw() override;
    bool DrawsBackdropFirst() const override { return true; }
    void Close() override;

    // Decide on one row: the mouse x picks a slider's value.
    void DecideRow(int row, int mouseX);

    // The slider value under the mouse: 0..100 over the track's 653 px.
    static int SliderValue(int mouseX, int left, int right);
    // Japanese, English, Simplified Chinese, Traditional Chinese, round again.
    static int NextLanguage(int language);
    // A stored language outside 0..3 counts as English.
    static int LanguageShown(int language);
    static std::u16string LanguageName(int language);

    std::u16string texts[kRows];
    UIButton rows[kRows];
    UIButton spareButtons[6];
    int shownVolume[kSliders] = {};

private:
    SystemSave& System() const;
    int& Volume(int slider) const;
    void ApplyLanguage() const;
    void DrawSwitch(int row, int column, int layoutRow, bool on, int label);
    void DrawSlider(int slider);
};

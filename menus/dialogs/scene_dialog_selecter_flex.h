// The choice dialog: shows a selecter's text blocks one by one, then up to
// ten choices as full-width rows, and writes the decided choice's value back
// into the selecter. Scenes 1 (event choices), 24 (menu questions) and 55
// (notices) are each bound to their own selecter.
#pragma once

#include <vector>

#include "framework/scene_base.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/ui_button.h"

class SceneDialogSelecterFlex : public SceneDialogBase {
public:
    static constexpr int kButtons = 10;
    static constexpr int kFontRow = 3;
    static constexpr int kOpenSound = 48;

    // The dialog's own steps; the menu skeleton of the base is not used.
    void Open() override;
    bool Command(int code) override;
    void Draw() override;
    bool DrawsBackdropFirst() const override { return selecter != nullptr; }
    void Close() override;

    void DrawTextLayout();
    void DrawChoiceLayout();
    // Asks for the glyphs of the choices and the key guide to be made ahead.
    void ReadyChoiceTexts();

    // The selecter of this scene id: event choices, menu questions or notices.
    SceneGadgetSelecterFlex* SelecterOf(int sceneId) const;
    // The choices shown: the first ten at opening.
    int ChoiceCount() const { return static_cast<int>(shown.size()); }
    int Cursor() const;

    SceneGadgetSelecterFlex* selecter = nullptr;
    int fontRow = kFontRow;
    int layoutBand = 0;  // the band's eased height
    UIButton buttons[kButtons];
    std::vector<SelecterChoiceEntry> shown;

private:
    void SetCursor(int value);
    void TickChoices();
    void DecideChoice();
    void DrawBand(int target);
    void PlayCue(int soundId, int direct);
};

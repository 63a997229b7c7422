// The choice dialog: shows a selecter's text pages one by one, then its
// choices, and writes the decided choice's value back into the selecter.
#pragma once

#include <vector>

#include "framework/scene_base.h"
#include "framework/scene_gadget_selecter.h"
#include "kit/kit.h"

class SceneDialogSelecterFlex : public SceneDialogBase {
public:
    void Open() override;
    bool Command(int code) override;
    void Draw() override;

    SceneGadgetSelecterFlex* selecter = nullptr;
    std::vector<SelecterChoiceEntry> shown;  // the first ten choices at opening
    int highlight = -1;
    bool titleCueDone = false;
    bool pageCueDone = false;

private:
    void Answer(int value);
    void DrawCentredText(const std::u16string& text, int y, KitColor colour);
    void PlayCue(int sound, int direct);
};

#include "menus/scene_title.h"

#include "framework/gadget_controller.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/scene_gadget_set.h"
#include "kit/kit.h"

void SceneTitle::Reset() {
    debug.SetContext(Context());
    debug.Reset();
}

void SceneTitle::Open() {
    StartOpen();
    asking_ = false;
    answeredAt_ = -1;
}

bool SceneTitle::Command(int code) {
    SceneGadgetSelecterFlex& selecter = sceneGadget->selecterMenu;
    if (asking_) {
        const int answer = selecter.Ask(*record, 0);
        if (answer == 0) return true;
        asking_ = false;
        // The kept codes of the asking frame come again: ignore them.
        answeredAt_ = record->frames6000;
        if (answer == 1) {
            Close();
            return false;
        }
        return true;
    }
    if (answeredAt_ == record->frames6000) return true;
    if (code == InputCode::Decide) {
        selecter.Begin(1, 1, 0, 1);
        selecter.SetTitle(u"End the game?", 16, -1);
        SelecterChoice yes;
        yes.label = u"Yes";
        yes.value = 1;
        selecter.AddChoice(yes);
        SelecterChoice no;
        no.label = u"No";
        no.value = 2;
        selecter.AddChoice(no);
        asking_ = true;
        selecter.Ask(*record, 0);
    }
    return true;
}

void SceneTitle::Draw() {
    int mode = 0, alpha = 255;
    KitGetBlendMode(&mode, &alpha);
    for (int band = 0; band < 18; ++band) {
        const int shade = 24 + band * 3;
        KitDrawRectangle(0, band * 40, 1280, band * 40 + 40, KitMakeColor(shade / 2, shade / 2, shade), 1);
    }
    // A slow pulse on the emblem shows that frames are running.
    const int frame = record->frames600;
    const int pulse = (frame % 120) < 60 ? frame % 60 : 60 - frame % 60;
    KitDrawRectangle(440, 260, 840, 400, KitMakeColor(200, 160, 60), 1);
    KitDrawRectangle(452, 272, 828, 388, KitMakeColor(40 + pulse, 30, 70), 1);
    KitDrawRectangle(440, 260, 840, 400, KitMakeColor(255, 230, 150), 0);
}

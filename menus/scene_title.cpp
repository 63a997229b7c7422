/*
 * Runs the title screen: Open starts the title music, and Draw paints the sky and logo, the
 * version and credit texts and a pulsing prompt. Decide asks a yes/no quit question on the menu
 * selecter; while it is asked, Command polls the selecter, and a yes closes the scene.
 */
#include "menus/scene_title.h"

#include "framework/gadget_controller.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "framework/spine.h"
#include "framework/helpers.h"
#include "kit/kit.h"

namespace {

// Pictures, layout elements, texts and music of the title screen.
constexpr int kImageSky = 705;
constexpr int kImageLogo = 707;
constexpr int kChildVersion = 270;
constexpr int kChildPrompt = 275;
constexpr int kChildCredit = 276;
constexpr int kTextPrompt = 353;
constexpr int kTextCredit = 354;
constexpr int kTextQuit = 350;
constexpr int kTextYes = 156;
constexpr int kTextNo = 157;
constexpr int kTitleMusic = 37;

}  // namespace

void SceneTitle::Reset() {
    debug.SetContext(Context());
    debug.Reset();
}

void SceneTitle::Open() {
    StartOpen();
    sound->bgm.Play(kTitleMusic);
    // Clears any question left from an earlier opening.
    asking_ = false;
    answeredAt_ = -1;
}

bool SceneTitle::Command(int code) {
    SceneGadgetSelecterFlex& selecter = sceneGadget->selecterMenu;
    if (asking_) {
        const int answer = selecter.Ask(*record, 0);
        // Ask returns 0 while unanswered, and every code is consumed meanwhile.
        if (answer == 0) return true;
        asking_ = false;
        // The kept codes of the asking frame come again: ignore them.
        answeredAt_ = record->frames6000;
        // Yes has value 1 and closes the scene; No, value 2, returns to the title.
        if (answer == 1) {
            Close();
            return false;
        }
        return true;
    }
    // Codes of the frame in which the answer came are consumed without effect.
    if (answeredAt_ == record->frames6000) return true;
    if (code == InputCode::Decide) {
        selecter.Begin(1, 1, 0, 1);
        selecter.SetTitle(player.GetSystemMessage(kTextQuit), 16, -1);
        SelecterChoice yes;
        yes.label = player.GetSystemMessage(kTextYes);
        yes.value = 1;
        selecter.AddChoice(yes);
        SelecterChoice no;
        no.label = player.GetSystemMessage(kTextNo);
        no.value = 2;
        selecter.AddChoice(no);
        asking_ = true;
        selecter.Ask(*record, 0);
    }
    return true;
}

void SceneTitle::Draw() {
    for (int id : {kImageSky, kImageLogo}) {
        graphic->x1 = 0;
        graphic->y1 = 0;
        graphic->DrawImage(id);
    }
    TextPlacement version;
    version.child = kChildVersion;
    version.text = GameVersion;
    graphic->DrawDesignText(version);
    TextPlacement credit;
    credit.child = kChildCredit;
    credit.text = player.GetSystemMessage(kTextCredit);
    graphic->DrawDesignText(credit);
    // The prompt pulses so that frames are seen to run.
    int mode = KitBlendAlpha, alpha = 255;
    // The current blend is kept and restored after the prompt, so the pulse leaves later draws
    // unchanged.
    KitGetBlendMode(&mode, &alpha);
    // The factor 0.4 + 0.6 × TriangleCurve repeats every 120 frames; a curve value of 0.5 gives
    // 0.7 of the kept alpha.
    ApplyBlendMode(KitBlendAlpha, alpha * (0.4 + 0.6 * TriangleCurve(record->frames600 % 120, 120)));
    TextPlacement prompt;
    prompt.child = kChildPrompt;
    prompt.text = player.GetSystemMessage(kTextPrompt);
    graphic->DrawDesignText(prompt);
    KitSetBlendMode(mode, alpha);
}

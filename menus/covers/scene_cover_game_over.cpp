#include "menus/covers/scene_cover_game_over.h"

#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {
constexpr int kScreenW = 1280;
constexpr int kScreenH = 720;
constexpr int kFadeInFrames = 40, kOpenFadeInFrames = 60, kHoldFrames = 180, kFadeOutFrames = 30;
constexpr int kDropWaitFrames = 60;
constexpr int kBackground = 7;

void DrawFullScreen(ManagerGraphic* g, const ManagerGadgetData& data, int imageId, int y) {
    g->x1 = 0;
    g->y1 = y;
    g->x2 = kScreenW;
    g->y2 = y + kScreenH;
    g->image = data.Image[imageId].graph;
    g->DrawRect();
}
}  // namespace

void SceneCoverGameOver::ResetTimers() {
    fadeIn = kFadeInFrames;
    fadeInLength = kFadeInFrames;
    fadeOut = kFadeOutFrames;
    fadeOutLength = kFadeOutFrames;
    hold = kHoldFrames;
    holdLength = kHoldFrames;
    if (sound) sound->me.Stop(-1);
}

void SceneCoverGameOver::Open() {
    StartOpen();
    // The music stops where it is, to resume from there later.
    if (sound) sound->bgm.StopTrack(-1, false);
    ResetTimers();
    fadeIn = kOpenFadeInFrames;
    fadeInLength = kOpenFadeInFrames;
    dropWait = kDropWaitFrames;
    if (sound) sound->se.Play(kSound, 1.0);
}

bool SceneCoverGameOver::Command(int code) {
    // Once closed, the rest of the frame's codes must not close it again.
    if (!record->isOpen) return false;
    if (code == InputCode::Extra1) {
        ResetTimers();
        return true;
    }
    if (fadeIn > 0) {
        --fadeIn;
        return true;
    }
    if (hold > 0) {
        --hold;
        return true;
    }
    if (fadeOut < 1) {
        // Its picture goes with it: the floor draws this background over the
        // field, and no talk may close to take it away before the next floor.
        sceneGadget->background2.Start(0, SceneGadgetBackground::Cut);
        Close();
        return false;
    }
    --fadeOut;
    return false;
}

void SceneCoverGameOver::Draw() {
    graphic->textColour = KitMakeColor(255, 255, 255);
    graphic->edgeColour = KitMakeColor(155, 255, 144);
    graphic->textScale = 1.0;
    if (fadeIn == 0 && record->isOpen) {
        SceneGadgetBackground& back = sceneGadget->background2;
        back.Start(kBackground, SceneGadgetBackground::Cut);
        back.Update(true);
        back.Update(true);
    }
    const double opacity = fadeIn >= 1 ? 1.0 - fadeIn / fadeInLength : fadeOut / fadeOutLength;
    ApplyBlendMode(KitBlendAlpha, opacity * 255);
    DrawFullScreen(graphic, *data, kImageBack, 0);
    if (dropWait >= 1) {
        dropSpeed = 1;
        --dropWait;
        dropY = -kScreenH;
        return;
    }
    // The title falls, bounces at rest and settles.
    dropSpeed += 2;
    dropY += dropSpeed;
    if (dropY > 0) {
        dropY = 0;
        dropSpeed *= -0.5;
    }
    ApplyBlendMode(KitBlendAlpha, opacity * 255);
    DrawFullScreen(graphic, *data, kImageTitle, static_cast<int>(dropY));
}

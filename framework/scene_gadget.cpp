#include "framework/scene_gadget.h"

#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "kit/kit.h"

void SceneGadgetLog::Clear() {
    for (Line& line : lines) {
        line.kind = 0;
        line.text.clear();
    }
}

void SceneGadgetFps::Clear() {
    fps = 0;
    frameCount = 0;
    flag = 0;
    start = 0;
    end = 0;
}

void SceneGadgetFps::Update() {
    if (frameCount == 0) start = KitNowMilliseconds();
    if (frameCount == kWindowFrames - 1) {
        end = KitNowMilliseconds();
        frameCount = 0;
        // The window holds 49 frame intervals; an unmoving clock gives no rate.
        if (end > start) fps = 1000.0 / (static_cast<double>(end - start) / (kWindowFrames - 1));
    } else {
        ++frameCount;
    }
    if (file && graphic && file->systemSave.switches[SystemSave::kSwitchShowFps]) {
        graphic->x1 = 1233;
        graphic->y1 = 0;
        graphic->x2 = 0;
        graphic->y2 = 0;
        graphic->textScale = 1.0;
        graphic->DrawNumber(3, static_cast<int>(fps), -1, false, -1, -1, -1);
    }
}

void SceneGadgetAutoSaver::Clear() {
    countdown = kInterval;
    interval = kInterval;
}

bool SceneGadgetAutoSaver::Tick() {
    if (countdown > 0) {
        --countdown;
        return false;
    }
    AutoSave();
    countdown = interval;
    return true;
}

bool SceneGadgetAutoSaver::AutoSave() { return file != nullptr && file->AutoSave(); }

void SceneGadgetEffectMood::Reset() {
    kind = 53;
    Clear();
    for (int& v : values) v = 0;
    if (param)
        for (int& m : param->mood) m = 0;
}

void SceneGadgetEffectMood::Clear() { red = green = blue = alpha = 255; }

void SceneGadgetEffectSunShine::Reset() {
    Clear();
    for (int& v : values) v = 0;
    if (param)
        for (int& m : param->mood) m = 0;
}

void SceneGadgetEffectSunShine::Clear() { red = green = blue = alpha = 255; }

void SceneGadgetEventTown::Clear() {
    episodeQueue.clear();
    episodeBattles.clear();
    for (auto& l : spareLists) l.clear();
    unitsPlaced = 0;
}

void SceneGadgetVoiceCommon::Reset() {
    sheet = 30;
    Clear();
}

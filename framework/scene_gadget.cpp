/*
 * Implements the resets and per-frame work of the small scene gadgets. The frame-rate counter
 * times a 50-frame window and draws the rate while the system switch is on. The autosaver counts
 * calls down and asks the file manager to save, with an alert through the selecter when saving
 * fails. The scene gadget moves a SceneRecord's cursor, depth and list, wrapping each one and
 * playing sounds. Each of these checks the context pointers it uses, which SceneGadgetBase::Setup
 * stores.
 */
#include "framework/scene_gadget.h"

#include <algorithm>

#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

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
    // Start is stamped when the count is 0 and end when it reaches 49. Calls in between only
    // count.
    if (frameCount == 0) start = KitNowMilliseconds();
    if (frameCount == kWindowFrames - 1) {
        end = KitNowMilliseconds();
        frameCount = 0;
        // The window holds 49 frame intervals but is divided by 50: at the
        // 17 ms pace the display reads 60. An unmoving clock gives no rate.
        if (end > start) fps = 1000.0 / (static_cast<double>(end - start) / kWindowFrames);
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
    // A countdown of 0 or below saves and restarts from interval. Each positive count only steps
    // down, so with 10800 the save runs on call 10,801.
    if (countdown > 0) {
        --countdown;
        return false;
    }
    countdown = interval;
    return AutoSave();
}

bool SceneGadgetAutoSaver::AutoSave() {
    if (file == nullptr) return false;
    if (file->AutoSave()) return true;
    // The failure notice goes to the alert selecter only when one was set, and the result stays
    // false.
    if (alert != nullptr) alert->AddText(GetSystemMessageText(data, kFailedText), kFailedSound, -1);
    return false;
}

void SceneGadgetEffectTint::Reset() {
    Clear();
    for (int& v : values) v = 0;
    if (param)
        for (int& m : param->mood) m = 0;
}

void SceneGadgetEffectTint::Clear() { red = green = blue = alpha = 255; }

void SceneGadgetEffectMood::Reset() {
    kind = 53;
    SceneGadgetEffectTint::Reset();
}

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

void SceneGadgetScene::MoveCursor(SceneRecord& r, int cursorDelta, int extraDelta, int depthDelta, int listDelta,
                                  int soundId) {
    constexpr int kLists = 80, kDepths = 20, kCursorSound = 62, kDeeperSound = 16, kShallowerSound = 17;
    // A held key waits this many more frames before it repeats after a depth change.
    constexpr int kHoldDelay = -25, kHoldCounters = 11;
    // A positive soundId always plays first. A depth change with any soundId except -1 also plays
    // the deeper or shallower sound.
    if (soundId > 0 && sound) sound->se.Play(soundId, 1.0);
    if (soundId == 0 && (cursorDelta != 0 || extraDelta != 0 || listDelta != 0) && sound)
        sound->se.Play(kCursorSound, 1.0);
    if (depthDelta != 0) {
        if (soundId != -1 && sound) sound->se.Play(depthDelta > 0 ? kDeeperSound : kShallowerSound, 1.0);
        if (gadget)
            for (int i = 0; i < kHoldCounters; ++i) gadget->controller.repeatCount[i] = kHoldDelay;
    }
    const auto inside = [&](int list, int depth) { return list >= 0 && list < kLists && depth >= 0 && depth < kDepths; };
    // The cursor moves at the old list and depth before those change. A deeper move then starts
    // the new depth's cursor at 0; for example, depth 1 with depthDelta +1 gives cursor[list][2] =
    // 0.
    if (inside(r.listId, r.menuDepth)) r.cursor[r.listId][r.menuDepth] += cursorDelta;
    r.menuDepth += depthDelta;
    r.listId += listDelta;
    if (depthDelta > 0 && inside(r.listId, r.menuDepth)) r.cursor[r.listId][r.menuDepth] = 0;
    // Depth wraps within 0..min(openValue, 19). With openValue 2, depth -1 becomes 2 and depth 3
    // becomes 0. listId is never wrapped, so outside 0..79 the cursor is left alone.
    const int deepest = std::min(r.openValue, kDepths - 1);
    if (r.menuDepth < 0) r.menuDepth = deepest;
    if (r.menuDepth > deepest) r.menuDepth = 0;
    if (!inside(r.listId, r.menuDepth)) return;
    int& cursor = r.cursor[r.listId][r.menuDepth];
    const int last = r.lastIndex[r.listId][r.menuDepth];
    // The cursor wraps from below 0 to lastIndex, and from past lastIndex back to 0.
    if (cursor < 0) cursor = last;
    else if (cursor > last) cursor = 0;
}

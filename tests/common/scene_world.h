// The managers and scenes of a running game, wired to one another as the
// game's start-up wires them, over whatever tables the test or target gives.
// No test framework here: the fuzz targets use it too.
#pragma once

#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

struct SceneWorld {
    ManagerFile file;
    ManagerGadgetData data;
    GadgetSet gadget;
    ManagerEvent event;
    ManagerGraphic graphic;
    SoundSet sound;
    SceneSet scenes;

    // A fresh system save holding its defaults.
    void ResetSystemSave() {
        file.systemSave.ClearSystemSave();
        file.systemSave.SetSystemDefaults();
    }
    // The event tables at full size, so every event id reads a blank row.
    void ClearEventTables() {
        const std::int32_t* language = &file.systemSave.language();
        data.Event.Clear(language);
        data.EventSelecter.Clear(language);
        data.EventChara.Clear(language);
    }
    // Each manager and the scene set given the others, over the rows as they stand.
    void Wire() {
        gadget.controller.file = &file;
        graphic.Setup(&data);
        sound.Setup(&file, &data);
        event.Init(&gadget, &data, &file, &sound);
        scenes.Setup(&gadget, &event, &graphic, &sound, &file, &data);
    }
    // One frame as the game's loop runs it: messages, the scenes, the controller.
    void Frame() {
        KitPumpMessages();
        KitClearDrawTarget(nullptr);
        scenes.Frame();
        gadget.controller.Poll();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A key pressed for a frame, then `settle` frames more.
    void Tap(KitKeyCode key, int settle) {
        KitInjectKey(key, true);
        Frame();
        KitInjectKey(key, false);
        Frames(settle);
    }
};

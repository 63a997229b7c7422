// The whole scene set over empty tables, headless, in a fresh folder that
// holds the save files: the title's menus played frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tests/common/temp_dir.h"

struct TitleWorld {
    ManagerFile file;
    ManagerGadgetData data;
    GadgetSet gadget;
    ManagerEvent event;
    ManagerGraphic graphic;
    SoundSet sound;
    SceneSet scenes;

    // One frame as the game's loop runs it: messages, the scenes, the controller.
    void Frame() {
        KitPumpMessages();
        KitClearDrawTarget(nullptr);
        scenes.Frame();
        gadget.controller.Poll();
    }
};

class TitleWorldTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        w = std::make_unique<TitleWorld>();
        w->file.systemSave.ClearSystemSave();
        w->file.systemSave.SetSystemDefaults();
        w->gadget.controller.file = &w->file;
        w->graphic.Setup(&w->data);
        w->sound.Setup(&w->file, &w->data);
        w->event.Init(&w->gadget, &w->data, &w->file, &w->sound);
        w->scenes.Setup(&w->gadget, &w->event, &w->graphic, &w->sound, &w->file, &w->data);
        // Without layout rows every button is an empty box at the origin: keep the mouse off it.
        KitInjectMouseMove(1270, 715);
        Frames(30);
    }
    void TearDown() override {
        KitSetPresentHook(nullptr);
        w.reset();
        KitShutDown();
        TempDirTest::TearDown();
    }

    void Frame() { w->Frame(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A key pressed for a frame, then the ten frames Decide needs before it repeats.
    void Tap(KitKeyCode key) {
        KitInjectKey(key, true);
        Frame();
        KitInjectKey(key, false);
        Frames(12);
    }
    SceneRecord& Rec(int id) { return w->scenes.param.records[id]; }
    // Opens a scene and runs frames until it takes input (lock-out, band, previews).
    void OpenScene(int id, int frames = 40) {
        Rec(id).openRequest = 1;
        Frames(frames);
    }
    // Dismisses the question's text and answers with the choice under the
    // cursor (yes, the first, when the question remembers its cursor).
    void AnswerYes() {
        Frames(20);
        ASSERT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
        Tap(KitKey::Return);
        Tap(KitKey::Return);
        Frames(10);
    }
    static bool SameBlock(const Player& a, const Player& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    std::unique_ptr<TitleWorld> w;
};

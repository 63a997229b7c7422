// The whole scene set over empty tables, headless, in a fresh folder that
// holds the save files: the title's menus played frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "kit/kit.h"
#include "tests/common/scene_world.h"
#include "tests/common/temp_dir.h"

class TitleWorldTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        w = std::make_unique<SceneWorld>();
        w->ResetSystemSave();
        w->Wire();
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
    void Frames(int n) { w->Frames(n); }
    // A key pressed for a frame, then the ten frames Decide needs before it repeats.
    void Tap(KitKeyCode key) { w->Tap(key, 12); }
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

    std::unique_ptr<SceneWorld> w;
};

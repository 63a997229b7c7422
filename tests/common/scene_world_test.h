// A test over a SceneWorld on the headless kit: the kit started, the world
// made with a fresh system save; the test adds its rows, then wires it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kit/kit.h"
#include "tests/common/scene_world.h"

class SceneWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        w = std::make_unique<SceneWorld>();
        w->ResetSystemSave();
    }
    void TearDown() override {
        w.reset();
        KitShutDown();
    }

    void Frame() { w->Frame(); }
    void Frames(int n) { w->Frames(n); }
    void Tap(KitKeyCode key) { w->Tap(key, 3); }
    SceneRecord& Rec(int id) { return w->scenes.param.records[id]; }

    std::unique_ptr<SceneWorld> w;
};

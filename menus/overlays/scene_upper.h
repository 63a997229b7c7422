// The overlays: always open, drawn above the other scenes, never taking input.
#pragma once

#include "framework/scene_base.h"

class SceneUpper : public SceneBase {
public:
    // Never busy, so the scenes below always get their input.
    bool Command(int code) override {
        (void)code;
        return false;
    }
};

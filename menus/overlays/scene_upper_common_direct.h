// The topmost overlay: turns the queued direct requests of the frame into
// timed cues and draws every effect started that way, above all dialogs.
#pragma once

#include "field/effects/interface_direct.h"
#include "framework/scene_base.h"

class SceneUpperCommonDirect : public SceneBase {
public:
    void Reset() override;
    // Never busy, so the scenes below keep their input.
    bool Command(int code) override {
        (void)code;
        return false;
    }
    void Draw() override;

    InterfaceDirect direct;
};

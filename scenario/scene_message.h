// The message window and the message log.
#pragma once

#include <cstdint>

#include "framework/gadget_set.h"
#include "framework/scene_base.h"

class SceneMessage : public SceneBase {
public:
    bool Command(int code) override {
        (void)code;
        Close();
        return false;
    }
    // The key that ended the talk must not reach the scene below.
    void Close() override {
        StartClose();
        gadget->controller.inputLock = 25;
    }
    std::uint8_t state = 0;  // cleared by the scene set's reset
};

class SceneMessageLog : public SceneBase {
public:
    bool Command(int code) override {
        (void)code;
        Close();
        return false;
    }
};

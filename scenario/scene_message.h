// The message window and the message log.
#pragma once

#include <cstdint>

#include "framework/scene_base.h"

class SceneMessage : public SceneBase {
public:
    bool Command(int code) override {
        (void)code;
        Close();
        return false;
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

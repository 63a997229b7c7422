// The main scene: the town, the dungeon and the battle.
#pragma once

#include "framework/scene_base.h"

class SceneMain : public SceneBase {
public:
    void Reset() override {}
    bool Command(int code) override {
        (void)code;
        return false;
    }
    void Draw() override {}
    void Open() override { StartOpen(); }
};

// The title scene. Until its menu is built it shows the game's emblem and,
// on Decide, asks whether to end the game.
#pragma once

#include "framework/scene_base.h"
#include "menus/interface_debug.h"

class SceneTitle : public SceneBase {
public:
    void Reset() override;
    bool Command(int code) override;
    void Draw() override;
    void Open() override;

    InterfaceDebug debug;

private:
    bool asking_ = false;
    int answeredAt_ = -1;
};

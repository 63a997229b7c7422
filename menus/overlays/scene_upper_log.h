// Overlay 74: the description line of whatever the player focuses, as set in
// this frame's draws.
#pragma once

#include "menus/overlays/scene_upper.h"

class SceneUpperLog : public SceneUpper {
public:
    void Draw() override;
};

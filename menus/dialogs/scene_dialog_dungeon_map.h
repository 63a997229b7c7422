// The large map of the current floor over the blurred dungeon view; only
// cancel closes it.
#pragma once

#include "framework/scene_base.h"

class SceneDialogDungeonMap : public SceneDialogBase {
public:
    void Open() override;
    bool Command(int code) override;
    void Draw() override;
    bool DrawsBackdropFirst() const override { return true; }
};

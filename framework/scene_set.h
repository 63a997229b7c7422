// The scenes in their fixed order, bound to the managers, run once a frame.
#pragma once

#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"

class GadgetSet;
class ManagerEvent;
class ManagerGraphic;
class SoundSet;
class ManagerFile;
class ManagerGadgetData;

inline constexpr int SceneIdTitle = 4;

class SceneSet {
public:
    // Start-up step "Scene": binds every scene and gadget, then resets.
    void Setup(GadgetSet* gadget, ManagerEvent* event, ManagerGraphic* graphic, SoundSet* sound,
               ManagerFile* file, ManagerGadgetData* data);
    // Start-up and restart step "Scene": every record reset, the title opened.
    void Reset();
    // The scene system's part of one frame.
    void Frame();

    GadgetSet* gadget = nullptr;
    ManagerEvent* event = nullptr;
    ManagerGraphic* graphic = nullptr;
    SoundSet* sound = nullptr;
    ManagerFile* file = nullptr;
    ManagerGadgetData* data = nullptr;
    SceneGadgetSet sceneGadget;
    SceneParam param;

    int titleOpenings = 0;  // how often the title scene was opened
    int titleFrame = 0;

private:
    void DrawTitle();
};

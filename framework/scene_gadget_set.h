// The screen-wide helpers that outlive any one scene.
#pragma once

class GadgetSet;
class ManagerEvent;
class ManagerGraphic;
class SoundSet;
class ManagerFile;
class SceneParam;
class ManagerGadgetData;

// The frame-rate display, drawn over everything.
class SceneGadgetFps {
public:
    void Update() {}
};

class SceneGadgetSet {
public:
    void Setup(GadgetSet* gadget, ManagerEvent* event, ManagerGraphic* graphic, SoundSet* sound,
               ManagerFile* file, SceneParam* param, ManagerGadgetData* data);
    // Restart step "SceneGadget".
    void Reset() {}

    SceneGadgetFps fps;
    GadgetSet* gadget = nullptr;
    ManagerEvent* event = nullptr;
    ManagerGraphic* graphic = nullptr;
    SoundSet* sound = nullptr;
    ManagerFile* file = nullptr;
    SceneParam* param = nullptr;
    ManagerGadgetData* data = nullptr;
};

// The managers every scene, gadget and rule object is wired to at start-up.
#pragma once

struct SceneRecord;
class GadgetSet;
class ManagerEvent;
class ManagerGraphic;
class SceneGadgetSet;
class SoundSet;
class ManagerFile;
class SceneParam;
class ManagerGadgetData;

struct GameContext {
    SceneRecord* record = nullptr;
    GadgetSet* gadget = nullptr;
    ManagerEvent* event = nullptr;
    ManagerGraphic* graphic = nullptr;
    SceneGadgetSet* sceneGadget = nullptr;
    SoundSet* sound = nullptr;
    ManagerFile* file = nullptr;
    SceneParam* sceneParam = nullptr;
    ManagerGadgetData* data = nullptr;
};

// The base of the screen-wide scene gadgets: a picture sheet to keep loaded
// and the context pointers, handed over once by SceneGadgetSet::Setup.
#pragma once

class GadgetSet;
class ManagerEvent;
class ManagerGraphic;
class SoundSet;
class ManagerFile;
class ManagerGadgetData;
class SceneParam;

class SceneGadgetBase {
public:
    virtual ~SceneGadgetBase() = default;
    // Stores the pointers, then Reset, then Clear.
    virtual void Setup(GadgetSet* gadget, ManagerEvent* event, ManagerGraphic* graphic, SoundSet* sound,
                       ManagerFile* file, ManagerGadgetData* data, SceneParam* param);
    virtual void Reset() { Clear(); }
    virtual void Clear() {}

    int sheet = 0;
    GadgetSet* gadget = nullptr;
    ManagerEvent* event = nullptr;
    ManagerGraphic* graphic = nullptr;
    SoundSet* sound = nullptr;
    ManagerFile* file = nullptr;
    ManagerGadgetData* data = nullptr;
    SceneParam* param = nullptr;
};

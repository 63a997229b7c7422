// The base of every scene: requests, fades, input delivery, button hover,
// drawing with the fade's opacity, and the capture that fades out on close.
#pragma once

#include <list>
#include <utility>

#include "field/interface_player.h"
#include "framework/game_context.h"
#include "framework/scene_param.h"

class UIButton;
class GadgetSet;
class GadgetController;
class ManagerEvent;
class ManagerGraphic;
class SceneGadgetSet;
class SoundSet;
class ManagerFile;
class ManagerGadgetData;
struct SceneRow;

class SceneBase {
public:
    SceneBase() = default;
    virtual ~SceneBase() = default;
    SceneBase(const SceneBase&) = delete;
    SceneBase& operator=(const SceneBase&) = delete;

    // Passes the context on to the scene's members; once, at the end of Setup.
    virtual void Reset() {}
    // One input code; true while the scene is busy.
    virtual bool Command(int code) {
        (void)code;
        return false;
    }
    virtual void Draw() {}
    virtual void Close() { StartClose(); }
    virtual void Open() { StartOpen(); }
    virtual void AfterClose();

    void Setup(int id, GadgetSet* gadget, ManagerEvent* event, ManagerGraphic* graphic, SoundSet* sound,
               ManagerFile* file, ManagerGadgetData* data, SceneGadgetSet* sceneGadget, SceneParam* param);
    bool Update(bool blocked);
    // Busy or blocked: whether the scenes below are blocked.
    bool UpdateInOrder(bool blocked);
    void DrawInSet();

    void StartOpen();
    void StartClose();
    void UpdateCounters();
    void CollectCodes();
    void HoverButtonGroups();
    void HoverButtonGroup(UIButton* buttons, int count);
    void AddButtonGroup(UIButton* buttons, int count);
    void ClearButtonGroups();
    void InvalidateButtonGroups();
    void ApplyFadeAlpha();
    void CaptureOnClose();
    void DrawBlurredBackdrop(double alpha);

    GameContext Context() const;
    SceneRecord& Record() const { return *record; }
    int Id() const { return record ? record->sceneId : -1; }

    GadgetSet* gadget = nullptr;
    ManagerEvent* event = nullptr;
    ManagerGraphic* graphic = nullptr;
    SceneGadgetSet* sceneGadget = nullptr;
    SoundSet* sound = nullptr;
    ManagerFile* file = nullptr;
    ManagerGadgetData* data = nullptr;
    SceneParam* param = nullptr;
    InterfacePlayer player;
    InterfaceNavigation navigation;
    std::list<std::pair<UIButton*, int>> buttonGroups;
    SceneRecord* record = nullptr;
    std::list<int> pendingCodes;
    int blurCount = 0;

protected:
    const SceneRow& Row() const;
    double FadeFrames(int column) const;
};

// Full-screen covers: three transition timers.
class SceneCoverBase : public SceneBase {
public:
    // Counts down the first running timer, in the order third, first, second.
    virtual void UpdateTimers();

    double timers[3] = {};
};

// Modal dialogs: a framed band over a blurred backdrop.
class SceneDialogBase : public SceneBase {
public:
    void DrawFrame(int imageId, int layoutId);

    int openCountdown = 0;
    int openLength = 0;
    int bandHeight = 0;
};

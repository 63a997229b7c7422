// The base of every scene: requests, fades, input delivery, button hover,
// drawing with the fade's opacity, and the capture that fades out on close.
#pragma once

#include <list>
#include <utility>

#include "field/party/interface_player.h"
#include "framework/game_context.h"
#include "framework/interface_transition.h"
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

    // The scene's rule objects and its own state as start-up leaves them.
    void ResetScene();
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
    void DrawBlurredBackdrop();
    // True when this frame's drawing starts with the blurred backdrop over
    // the whole screen, which hides every scene under this one.
    bool HidesScenesBelow() const;
    // True when drawing this frame may read the screen drawn so far.
    bool ReadsScreen() const;
    // Draw starts with DrawBlurredBackdrop.
    virtual bool DrawsBackdropFirst() const { return false; }
    // Draw may read the screen drawn so far (a capture of it).
    virtual bool DrawReadsScreen() const { return true; }
    // Whether this scene put anything on the screen in the frame last drawn.
    bool DrewLastFrame() const { return drewLastFrame_; }
    // Set before each frame is drawn: the frame on the screen holds what
    // this scene or one drawn above it drew (the always-open overlays aside
    // while the kit can leave them out of it).
    bool shownHoldsThisOrAbove = false;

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

protected:
    // The backdrop is taken of the screen drawn so far on its first frame
    // when there is no shown frame to take it of, or when the shown frame
    // holds what a scene at or above this one drew (a question fading out).
    bool BackdropReadsScreen() const;
    const SceneRow& Row() const;
    double FadeFrames(int column) const;

private:
    bool drewLastFrame_ = false;
};

// Full-screen covers: three transition timers.
class SceneCoverBase : public SceneBase {
public:
    // Counts down the first running timer: fade-in, then hold, then fade-out.
    virtual void UpdateTimers();

    // Opacity of the cover's picture: rising, full, falling, then none.
    double Opacity() const;

    // The timers by role: the fade-in runs first, then the hold, then the fade-out.
    double fadeIn = 0, hold = 0, fadeOut = 0;
    double fadeInLength = 0, holdLength = 0, fadeOutLength = 0;
    // The dungeon result times itself by this instead of the timers above.
    InterfaceTransition transition;
};

class MenuBaseProject;

// One of the thirteen menu dialogs: the list and depths it builds at, its
// frame and its opening sound.
struct MenuDialogInfo {
    int sceneId;
    int listId;        // the list the menu is built with
    int buildDepth;    // record depth while Build runs
    int cursorDepth;   // record depth afterwards, where the cursor lives
    int frameImage, frameLayout;
    int openSound;     // -1: none
};
// Null for a scene id that is not one of the menu dialogs.
const MenuDialogInfo* FindMenuDialog(int sceneId);

// Modal dialogs: a framed band eased open over a blurred backdrop, and a
// lock-out that keeps input away until the band is open. The menu dialogs
// run their menu through the skeleton below; their own Parts fill the steps.
class SceneDialogBase : public SceneBase {
public:
    static constexpr int kLockoutFrames = 10;

    // The menu dialogs hand the scene's context to their menu.
    void Reset() override;
    void Open() override;
    bool Command(int code) override;
    void Draw() override;
    bool DrawsBackdropFirst() const override { return menu != nullptr && info != nullptr; }
    bool DrawReadsScreen() const override { return BackdropReadsScreen(); }

    void DrawFrame(int imageId, int layoutId);
    // Counts the lock-out down once a frame, on the frame's tick; while it was
    // above 0 as the frame began, every code of that frame is taken and dropped.
    bool HoldInput(int code);

    int inputLockout = 0;
    int lockoutLength = 0;
    int bandHeight = 0;
    // Set by a menu dialog's constructor: its menu and the menu's buttons.
    MenuBaseProject* menu = nullptr;
    UIButton* menuButtons = nullptr;
    int menuButtonCount = 0;

protected:
    // The steps each menu dialog may give its own way.
    // None: the entry whose button the mouse focuses becomes the cursor.
    virtual void Tick();
    // Decide: the menu's Decide.
    virtual void DecideEntry();
    // Cancel: SE 17 and close.
    virtual void CancelDialog();
    // Alt keys and the wheel: the menu turns a page.
    virtual void PageKey(int code);
    // The opening every dialog shares: the scene's own, then the lock-out
    // and a closed band.
    void OpenBand();

    const MenuDialogInfo* info = nullptr;
    bool lockedThisFrame = true;
};

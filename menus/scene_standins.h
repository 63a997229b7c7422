// Menu, dialog and cover scenes whose screens are not built yet: each has
// its place in the scene set and the shape of a scene, and shows nothing.
#pragma once

#include "framework/gadget_set.h"
#include "framework/scene_base.h"
#include "menus/scene_dialog_chara.h"
#include "menus/scene_dialog_class.h"
#include "menus/scene_dialog_dungeon_map.h"
#include "menus/scene_dialog_history.h"
#include "menus/scene_dialog_library.h"
#include "menus/scene_dialog_position.h"
#include "menus/scene_dialog_skill.h"
#include "menus/scene_dialog_skill_action.h"
#include "menus/scene_dialog_tactics.h"

// A dialog that is not built yet closes again as soon as it is opened.
class SceneDialogStandIn : public SceneDialogBase {
public:
    bool Command(int code) override {
        (void)code;
        Close();
        return false;
    }
};

class SceneCoverStandIn : public SceneCoverBase {
public:
    bool Command(int code) override {
        (void)code;
        Close();
        return false;
    }
};

class SceneDialogLvUp : public SceneDialogStandIn {};
class SceneCoverStaffRoll : public SceneBase {
public:
    bool Command(int code) override {
        (void)code;
        Close();
        return false;
    }
};
class SceneCoverDungeonFloor : public SceneCoverStandIn {};
class SceneCoverBattleTitle : public SceneCoverStandIn {};
class SceneCoverGameOver : public SceneBase {
public:
    bool Command(int code) override {
        (void)code;
        Close();
        return false;
    }
};
// The result cover keeps the frame's codes from the scenes below it.
class SceneCoverDungeonResult : public SceneCoverStandIn {
public:
    bool Command(int code) override {
        gadget->controller.codesAvailable = 0;
        return SceneCoverStandIn::Command(code);
    }
};


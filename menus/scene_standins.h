// Menu and dialog scenes whose screens are not built yet: each has its
// place in the scene set and the shape of a scene, and shows nothing.
#pragma once

#include "framework/gadget_set.h"
#include "framework/scene_base.h"
#include "menus/scene_cover_dungeon_result.h"
#include "menus/scene_cover_game_over.h"
#include "menus/scene_cover_staff_roll.h"
#include "menus/scene_cover_title.h"
#include "menus/scene_dialog_chara.h"
#include "menus/scene_dialog_class.h"
#include "menus/scene_dialog_lv_up.h"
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

class SceneDialogLibraryEnemy : public SceneDialogStandIn {};
class SceneDialogLibraryItem : public SceneDialogStandIn {};
class SceneDialogDungeonMap : public SceneDialogStandIn {};
class SceneDialogMemo : public SceneDialogStandIn {};
class SceneDialogHistory : public SceneDialogStandIn {};

// The screen-wide helpers that outlive any one scene.
#pragma once

#include "framework/damage_number.h"
#include "framework/scene_gadget.h"
#include "framework/scene_gadget_background.h"
#include "framework/scene_gadget_base.h"
#include "framework/scene_gadget_chara_graph.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/scroll_message.h"


class SceneGadgetSet {
public:
    // Start-up step "Scene": binds every gadget, which runs its Reset and Clear.
    void Setup(GadgetSet* gadget, ManagerEvent* event, ManagerGraphic* graphic, SoundSet* sound,
               ManagerFile* file, SceneParam* param, ManagerGadgetData* data);
    // Restart step "SceneGadget", new game and loaded game: every gadget
    // forgets its content (the third event picture is kept).
    void Reset();

    SceneGadgetDamage damage;
    SceneGadgetLog log;
    SceneGadgetFps fps;
    SceneGadgetBackground background1;
    SceneGadgetBackground background2;   // the one event scripts drive
    SceneGadgetBackgroundEventCg eventCg[3];
    SceneGadgetCharaGraph charaGraph;
    SceneGadgetAutoSaver autoSaver;
    SceneGadgetScene scene;
    SceneGadgetEffectMood mood;
    SceneGadgetEffectSunShine sunShine;
    SceneGadgetCommonUI_NM001 commonUi;
    SceneGadgetScrollMessageGroup scrollGroup;
    SceneGadgetScrollMessageQueue scrollQueue;
    SceneGadgetSelecterFlex selecterAlert;
    SceneGadgetSelecterFlex selecterEvent;
    SceneGadgetSelecterFlex selecterMenu;
    SceneGadgetEventTown eventTown;
    SceneGadgetVoiceCommon voiceCommon;
};

// The process-wide objects, built before the game starts, in this order.
#pragma once

#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_set.h"
#include "framework/sound_set.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

extern GadgetSet g_gadgetSet;
extern ManagerEvent g_managerEvent;
extern SceneSet g_sceneSet;
extern ManagerGraphic g_managerGraphic;
extern SoundSet g_soundSet;
extern ManagerFile g_managerFile;
extern ManagerGadgetData g_managerGadgetData;

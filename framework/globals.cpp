#include "framework/globals.h"

// One translation unit, so construction runs in this order and destruction
// in the reverse order at exit.
SoundSet g_soundSet;
GadgetSet g_gadgetSet;
ManagerEvent g_managerEvent;
SceneSet g_sceneSet;
ManagerGraphic g_managerGraphic;
ManagerFile g_managerFile;
ManagerGadgetData g_managerGadgetData;

#include "framework/scene_gadget_set.h"

void SceneGadgetSet::Setup(GadgetSet* g, ManagerEvent* e, ManagerGraphic* gr, SoundSet* s,
                           ManagerFile* f, SceneParam* p, ManagerGadgetData* d) {
    gadget = g;
    event = e;
    graphic = gr;
    sound = s;
    file = f;
    param = p;
    data = d;
    Reset();
}

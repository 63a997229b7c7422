#include "framework/scene_gadget_base.h"

// Stores the shared context pointers, then calls Reset and Clear so each gadget starts from its
// own defaults.
void SceneGadgetBase::Setup(GadgetSet* g, ManagerEvent* e, ManagerGraphic* gr, SoundSet* s, ManagerFile* f,
                            ManagerGadgetData* d, SceneParam* p) {
    gadget = g;
    event = e;
    graphic = gr;
    sound = s;
    file = f;
    data = d;
    param = p;
    Reset();
    Clear();
}

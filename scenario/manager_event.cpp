#include "scenario/manager_event.h"

void ManagerEvent::Init(GadgetSet* g, ManagerGadgetData* d, ManagerFile* f, SoundSet* s) {
    gadget = g;
    data = d;
    file = f;
    sound = s;
    Reset();
}

void ManagerEvent::Reset() {
    commands.clear();
    messages.clear();
    pendingChoices.clear();
    pendingAlerts.clear();
}

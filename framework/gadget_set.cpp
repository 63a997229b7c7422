#include "framework/gadget_set.h"

void GadgetWait::Clear() {
    for (int& v : values) v = 0;
    for (double& c : counters) c = 0.0;
}

void GadgetSet::ClearRequests() {
    RestartRequest = 0;
    CoverRequest = 0;
    QuitRequest = 0;
    QuitRequest2 = 0;
    wait.Clear();
}

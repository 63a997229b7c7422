/*
 * Clears the frame loop's request bytes together with the wait gadget, and looks up speaker names
 * through the tables the caller passes.
 */
#include "framework/gadget_set.h"

#include "tables/manager_gadget_data.h"

std::u16string GadgetCharacter::GetCharaName(const ManagerGadgetData* tables, int id) {
    return tables == nullptr ? std::u16string() : tables->CharaName(id);
}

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

/*
 * Binds and clears the screen-wide gadgets. Setup gives each listed gadget the same managers, with
 * the gadget data ahead of the scene parameters, then links the auto-saver to the alert selecter.
 * Reset clears the gadgets and makes both backgrounds forget their content.
 */
#include "framework/scene_gadget_set.h"

void SceneGadgetSet::Setup(GadgetSet* g, ManagerEvent* e, ManagerGraphic* gr, SoundSet* s, ManagerFile* f,
                           SceneParam* p, ManagerGadgetData* d) {
    SceneGadgetBase* const order[] = {
        &damage, &log, &fps, &background1, &background2, &eventCg[0], &eventCg[1], &eventCg[2],
        &charaGraph, &autoSaver, &scene, &mood, &sunShine, &commonUi, &eventTown, &scrollQueue,
        &scrollGroup,
        &selecterAlert, &selecterEvent, &selecterMenu,
        &voiceCommon,
    };
    for (SceneGadgetBase* gadget : order) gadget->Setup(g, e, gr, s, f, d, p);
    autoSaver.alert = &selecterAlert;
}

void SceneGadgetSet::Reset() {
    // Unlike Setup's list, this one leaves out eventCg[2], so the third event picture survives a
    // restart.
    SceneGadgetBase* const order[] = {
        &damage, &log, &fps, &background1, &background2, &eventCg[0], &eventCg[1], &charaGraph,
        &autoSaver, &scene, &mood, &sunShine, &eventTown, &commonUi, &scrollGroup, &scrollQueue,
        &selecterAlert, &selecterEvent, &selecterMenu,
        &voiceCommon,
    };
    for (SceneGadgetBase* gadget : order) gadget->Clear();
    // A talk ended by a restart never closed its background.
    background1.Forget();
    background2.Forget();
}

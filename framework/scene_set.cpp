#include "framework/scene_set.h"

#include "framework/gadget_set.h"
#include "kit/kit.h"

void SceneSet::Setup(GadgetSet* g, ManagerEvent* e, ManagerGraphic* gr, SoundSet* s,
                     ManagerFile* f, ManagerGadgetData* d) {
    gadget = g;
    event = e;
    graphic = gr;
    sound = s;
    file = f;
    data = d;
    sceneGadget.Setup(g, e, gr, s, f, &param, d);
    Reset();
}

void SceneSet::Reset() {
    for (SceneRecord& record : param.records) record = SceneRecord{};
    param.records[SceneIdTitle].openRequest = 1;
    param.records[SceneIdTitle].isOpen = 1;
    ++titleOpenings;
    titleFrame = 0;
}

void SceneSet::Frame() {
    // Until the scene classes exist the title is the one open scene, and it is
    // always busy taking input, so the program never quits on its own.
    gadget->controller.BuildCodes();
    gadget->controller.codesAvailable = 1;
    gadget->QuitRequest = 0;
    DrawTitle();
    ++titleFrame;
}

void SceneSet::DrawTitle() {
    KitSetBlendMode(KitBlendNone, 0);
    KitSetBrightness(255, 255, 255);
    for (int band = 0; band < 18; ++band) {
        const int shade = 24 + band * 3;
        KitDrawRectangle(0, band * 40, 1280, band * 40 + 40, KitMakeColor(shade / 2, shade / 2, shade), 1);
    }
    // A slow pulse on the emblem shows that frames are running.
    const int pulse = (titleFrame % 120) < 60 ? titleFrame % 60 : 60 - titleFrame % 60;
    KitDrawRectangle(440, 260, 840, 400, KitMakeColor(200, 160, 60), 1);
    KitDrawRectangle(452, 272, 828, 388, KitMakeColor(40 + pulse, 30, 70), 1);
    KitDrawRectangle(440, 260, 840, 400, KitMakeColor(255, 230, 150), 0);
}

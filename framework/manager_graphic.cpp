#include "framework/manager_graphic.h"

#include "framework/debug_output.h"
#include "kit/kit.h"

ManagerGraphic::ManagerGraphic() = default;

void ManagerGraphic::Setup(ManagerGadgetData* d) { data = d; }

void ManagerGraphic::setFullScreen(bool initKit, bool fullScreen) {
    const bool changed = (fullScreenStored != 0) != fullScreen;
    fullScreenStored = fullScreen ? 1 : 0;
    if (fullScreen) {
        hardwareDrawing = 1;
        KitSetHardwareDrawing(1);
    }
    DebugOutput(u"setFullScreen\n");
    const bool recreate = !initKit && changed;
    if (recreate) {
        DebugOutput(u"setFullScreen-Delete\n");
        ReleaseAll();
    }
    KitChangeWindowMode(fullScreenStored == 0 ? 1 : 0);
    DebugOutput(u"setFullScreen\n");
    if (recreate) {
        DebugOutput(u"setFullScreen-Delete\n");
        recreateRequest = 1;
    }
}

void ManagerGraphic::ReleaseAll() {}

void ManagerGraphic::LoadIcons() {}

void ManagerGraphic::LoadCgSheet(int) {}

void ManagerGraphic::ClearDisplayModeBytes() {
    fullScreenStored = 0;
    hardwareDrawing = 0;
    recreateRequest = 0;
    displayModeSpare = 0;
}

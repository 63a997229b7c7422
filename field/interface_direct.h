// The cue queue of staging: music, sound and effect cues played after their delays.
#pragma once

#include <list>

#include "field/interface_effect.h"
#include "framework/interface_base.h"

class InterfaceDirect : public InterfaceBase {
public:
    void Reset() override {
        effect.SetContext(context);
        effect.Reset();
        cues.clear();
    }
    void Start(int directId, int x, int y, int extra) {
        (void)directId, (void)x, (void)y, (void)extra;
    }
    bool Update() { return !cues.empty(); }

    InterfaceEffect effect;
    std::list<int> cues;
};

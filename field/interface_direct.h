// The cue queue of staging: music, sound and effect cues played after their delays.
#pragma once

#include <list>

#include "framework/interface_base.h"

class InterfaceDirect : public InterfaceBase {
public:
    void Reset() override { cues.clear(); }
    void Start(int directId, int x, int y, int extra) {
        (void)directId, (void)x, (void)y, (void)extra;
    }
    bool Update() { return !cues.empty(); }

    std::list<int> cues;
};

// Offers the choices that follow an event once no talk is running.
#pragma once

#include "field/interface_player.h"

class InterfaceEventSelecter : public InterfaceBase {
public:
    void Reset() override {
        player.SetContext(context);
        player.Reset();
    }
    void Update() {}

    InterfacePlayer player;
};

// Dungeon mode of the main scene. Until the floors are built it takes the
// codes and draws nothing.
#pragma once

#include "field/interface_direct.h"
#include "field/interface_player.h"
#include "framework/interface_base.h"

class InterfaceDungeon : public InterfaceBase {
public:
    void Reset() override {
        direct.SetContext(context);
        direct.Reset();
        player.SetContext(context);
        player.Reset();
        scrollX = 0.0;
        scrollY = 0.0;
    }
    void Command(int code) { (void)code; }
    void Draw() {}

    InterfacePlayer player;
    InterfaceDirect direct;
    double scrollY = 0.0;
    double scrollX = 0.0;
};

// The town's rule object: the player rules and a cue queue that the town
// starts, updates and draws nothing on.
#pragma once

#include "field/effects/interface_direct.h"
#include "field/party/interface_player.h"
#include "framework/interface_base.h"

class InterfaceTown : public InterfaceBase {
public:
    void Reset() override {
        player.SetContext(context);
        player.Reset();
        direct.SetContext(context);
        direct.Reset();
    }

    InterfacePlayer player;
    InterfaceDirect direct;
};

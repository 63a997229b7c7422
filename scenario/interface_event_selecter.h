// Offers the choice that follows an event once no talk is running, and
// starts the event of the chosen answer.
#pragma once

#include "field/party/interface_player.h"

class InterfaceEventSelecter : public InterfaceBase {
public:
    static constexpr int kDialogScene = 1;

    void Reset() override {
        player.SetContext(context);
        player.Reset();
    }
    // Once a frame while no line is queued or running.
    void Update();

    InterfacePlayer player;
};

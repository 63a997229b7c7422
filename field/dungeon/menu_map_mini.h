// The small floor map framed in the top-left corner of the dungeon view.
#pragma once

#include "field/party/interface_player.h"
#include "framework/interface_base.h"

class MenuMapMini : public InterfaceBase {
public:
    void Reset() override {
        player.SetContext(context);
        player.Reset();
    }
    void Draw();

    InterfacePlayer player;
};

// The enemy pictures of a battle.
#pragma once

#include "field/battle/battle_unit.h"
#include "field/battle/interface_battle_calc.h"
#include "field/party/interface_player.h"
#include "framework/interface_base.h"

class InterfaceBattleEnemyGraph : public InterfaceBase {
public:
    void Reset() override {
        player.SetContext(context);
        player.Reset();
        calc.SetContext(context);
        calc.Reset();
        motionFrame = 0;
    }

    // Draws one group's picture from the unit's record, which keeps the
    // picture's pose, crossfade and eased y between frames.
    void Draw(BattleUnit& unit, int group);
    // Advances the enemies' motion by one frame.
    void NextFrame() { motionFrame = motionFrame < 1000000 ? motionFrame + 1 : 0; }

    // The kit picture of an enemy row's variant (column 7) and set (column 8)
    // in the given pose; 0 when either lies outside the loaded sets.
    int PictureOf(int enemyRow, int pose) const;

    InterfacePlayer player;
    InterfaceBattleCalc calc;
    int motionFrame = 0;
};

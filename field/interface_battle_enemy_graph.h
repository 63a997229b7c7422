// The enemy pictures of a battle.
#pragma once

#include "field/interface_battle_calc.h"
#include "field/interface_player.h"
#include "framework/interface_base.h"

// Holds the enemy pictures of a battle; Reset binds the embedded player and calc objects to this
// object's context, then resets each.
class InterfaceBattleEnemyGraph : public InterfaceBase {
public:
    void Reset() override {
        player.SetContext(context);
        player.Reset();
        calc.SetContext(context);
        calc.Reset();
    }

    InterfacePlayer player;
    InterfaceBattleCalc calc;
};

// The enemy pictures of a battle.
#pragma once

#include "field/battle/battle_unit.h"
#include "field/battle/interface_battle_calc.h"
#include "field/party/interface_player.h"
#include "framework/interface_base.h"

// What a group's picture keeps between frames, whichever unit it shows: when
// the shown unit falls the next one takes over without a jump.
struct EnemyGroupPicture {
    int crossfade = 0;   // frames left
    int previousPicture = 0, lastPicture = 0;   // kit handles, 0 none
    double drawnY = 0;   // eased toward its place
};

class InterfaceBattleEnemyGraph : public InterfaceBase {
public:
    static constexpr int kGroups = 3;

    void Reset() override {
        player.SetContext(context);
        player.Reset();
        calc.SetContext(context);
        calc.Reset();
        motionFrame = 0;
        ResetGroups();
    }
    // A new battle: every group's picture rises into place again.
    void ResetGroups() {
        for (EnemyGroupPicture& g : groups) g = EnemyGroupPicture{};
    }
    // Once a frame: the crossfades run down.
    void TickGroups() {
        for (EnemyGroupPicture& g : groups)
            if (g.crossfade > 0) --g.crossfade;
    }

    // Draws group 0, 1 or 2's picture of the unit, in the unit's pose; the group
    // keeps the crossfade and eased y between frames.
    void Draw(BattleUnit& unit, int group);
    // Advances the enemies' motion by one frame.
    void NextFrame() { motionFrame = motionFrame < 1000000 ? motionFrame + 1 : 0; }

    // The kit picture of an enemy row's variant (column 7) and set (column 8)
    // in the given pose; 0 when either lies outside the loaded sets.
    int PictureOf(int enemyRow, int pose) const;

    InterfacePlayer player;
    InterfaceBattleCalc calc;
    int motionFrame = 0;
    EnemyGroupPicture groups[kGroups];
};

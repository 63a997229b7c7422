// The end of a battle: the victory lines and heal, the experience of the
// members and of their skill families, the kills, and the closing every
// battle shares (the symbol on the floor, the losses of a defeat).
#pragma once

#include "field/battle/interface_battle_calc.h"
#include "field/party/interface_player.h"

class InterfaceBattle;

class InterfaceBattleEnd : public InterfaceBase {
public:
    void Reset() override;
    void Bind(InterfaceBattle* owner) { battle = owner; }

    // A victory found by the end check.
    void VictoryLines();
    // Pending experience for every member in use and alive, the kills and
    // the fund step of a won battle; gap is the level gap of the two sides.
    void GrantExperience(int gap);
    // A lost battle: its line and sound, the count of lost battles, and the
    // episode left to be played again.
    void PushDefeatLines();
    // Every battle ends here, won, lost or escaped.
    void FinishBattle();
    // After a defeat: trunc(30 %) of the carried material units are lost.
    void LoseMaterials();
    // The defeat's material loss, once per battle: a defeat at the chest takes
    // it before the result cover opens, and the closing then takes no more.
    void TakeDefeatLoss();

    InterfacePlayer player;
    InterfaceBattle* battle = nullptr;
};

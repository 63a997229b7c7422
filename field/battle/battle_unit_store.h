// The battle units of the party and the enemies, kept for the whole run.
#pragma once

#include <list>

#include "field/battle/battle_unit.h"

class BattleUnitStore {
public:
    BattleUnit units[200];
    BattleUnit partyUnits[100];
    BattleUnit enemyUnits[100];
    std::list<int> order;
};

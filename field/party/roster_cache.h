// What the party rules rebuild and never save: the display records of the
// inventory and the passive values of the members and of the enemy kinds.
#pragma once

#include "field/party/item_info.h"

struct RosterCache {
    static constexpr int kPassiveSlots = 250;   // by UnitSkillPassive id (rows 1..199)
    static constexpr int kMembers = 32;
    static constexpr int kEnemyKinds = 200;     // by UnitEnemyIndivid id

    ItemInfo itemInfo[250];                     // one per inventory index
    int memberPassive[kMembers][kPassiveSlots] = {};
    int enemyPassive[kEnemyKinds][kPassiveSlots] = {};
    bool enemyPassiveBuilt = false;             // once a process
};

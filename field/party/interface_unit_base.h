// The common base of the party, item, skill and map rule objects.
#pragma once

#include "framework/interface_base.h"

class ManagerFile;
struct Player;
struct PlayerChara;
struct RosterCache;

class InterfaceUnitBase : public InterfaceBase {
protected:
    Player& PlayerBlock() const;
    RosterCache& Cache() const;
    // Roster member r; null outside 0..31.
    PlayerChara* Member(int r) const;
};

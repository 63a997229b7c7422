// The dungeon floor queries and scene requests of the field.
#pragma once

#include "field/party/interface_unit_base.h"

class InterfaceMap : public InterfaceUnitBase {
public:
    void Reset() override {}
    // A cell of the current floor that is not rock.
    bool CellExists(int column, int row) const;
    // Opens a scene behind a field fade; the prompt on the party's cell counts as answered.
    void RequestScene(int sceneId);
    // Sets out from the town: a fresh expedition at the floor, built on the
    // dungeon's next turn; the main scene takes input again.
    void EnterDungeon(int dungeon, int floor);
};

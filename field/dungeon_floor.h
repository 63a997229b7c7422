// The dungeon floor being explored: its grid, rooms and objects.
#pragma once

class DungeonFloor {
public:
    DungeonFloor() { Clear(); }
    // Every cell without walls, hidden, in no room and without objects.
    void Clear() { stepCount = 0; }
    // The type of cell row x 100 + column; 0 is rock. No floor is generated yet.
    int CellType(int cell) const {
        (void)cell;
        return 0;
    }

    int stepCount = 0;
};

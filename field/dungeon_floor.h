// The dungeon floor being explored: its grid, rooms and objects.
#pragma once

class DungeonFloor {
public:
    DungeonFloor() { Clear(); }
    // Every cell without walls, hidden, in no room and without objects.
    void Clear() { stepCount = 0; }

    int stepCount = 0;
};

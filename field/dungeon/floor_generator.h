// The layout of a new floor: the usable rectangle split into areas, one room
// per area, and L-shaped corridors along the split lines joining the rooms
// into a tree.
#pragma once

class DungeonFloor;

class FloorGenerator {
public:
    // Rooms beyond this would leave the area table no room for their corridors.
    static constexpr int kMaxRooms = 150;

    explicit FloorGenerator(DungeonFloor& floor) : floor_(floor) {}

    // The border around at least one cell: a narrower row is built this wide.
    static constexpr int kMinSide = 3;

    // columns and rows are clamped to 3..100; roomParameter gives the target
    // area count (x 1.5); keepCorridors 0 turns every corridor cell into floor.
    void GenerateFloor(int columns, int rows, int roomParameter, bool keepCorridors);
    // Splits area p across its longer side; false when it cannot be split.
    bool SplitArea(int p);

private:
    bool CanSplit(int p) const;
    void Carve(int x, int y, int area);
    void AddCorridor(int a, int b, bool up);

    DungeonFloor& floor_;
    int columns_ = 0, rows_ = 0;
};

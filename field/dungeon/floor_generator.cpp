/*
 * Builds one floor's layout in the DungeonFloor it holds. GenerateFloor resets the grid and the
 * area table, then grows the area list with SplitArea, which halves an area across its longer side
 * and keeps the up, down, left and right neighbour arrays in step. Each area below roomAreaCount
 * then gets a centred room of floor cells. For each remaining neighbour pair, AddCorridor appends
 * one corridor area and carves a three-segment path of corridor cells across the split line the
 * two areas share.
 */
#include "field/dungeon/floor_generator.h"

#include <algorithm>
#include <array>
#include <utility>

#include "field/dungeon/dungeon_floor.h"
#include "kit/kit.h"

namespace {

// Puts id into the first free entry of a neighbour array.
void AddNeighbour(std::array<int, 4>& list, int id) {
    // When no entry is -1, the array stays as it was and id is not recorded.
    for (int& e : list) {
        if (e == -1) {
            e = id;
            return;
        }
    }
}

}  // namespace

bool FloorGenerator::CanSplit(int p) const {
    const MapArea& a = floor_.areas[static_cast<std::size_t>(p)];
    const int w = a.x1 - a.x0, h = a.y1 - a.y0;
    // Only the side that SplitArea would cut counts, and the extents are half-open, so a side of 3
    // splits into halves of 1 and 2. A 2x2 area never splits.
    return h > w ? h >= 3 : w >= 3;
}

bool FloorGenerator::SplitArea(int p) {
    DungeonFloor& f = floor_;
    if (p < 0 || p >= f.areaCount) return false;
    // Rooms stop at 150 so that the corridors (one fewer) still fit the table.
    if (f.areaCount >= kMaxRooms || f.areaCount >= DungeonFloor::kAreas) return false;
    if (!CanSplit(p)) return false;
    MapArea& P = f.areas[static_cast<std::size_t>(p)];
    const int n = f.areaCount;
    MapArea& N = f.areas[static_cast<std::size_t>(n)];
    // The new area takes slot areaCount and is reset first, so nothing from an earlier floor or
    // split is left in it. It inherits the parent's raised split count.
    N.Reset();
    N.id = n;
    N.isRoom = 1;
    N.connectPending = 1;
    P.splitCount += 1;
    N.splitCount = P.splitCount;
    f.areaCount += 1;
    const int w = P.x1 - P.x0, h = P.y1 - P.y0;
    // Ties are cut vertically. An area with x 1..9 and y 1..5 (w 8, h 4) gets mid 5: P keeps x
    // 1..5 and N takes 5..9. The two halves share the edge coordinate 5, which AddCorridor relies
    // on.
    const bool horizontal = h > w;
    if (horizontal) {
        const int mid = P.y0 + h / 2;
        N.x0 = P.x0;
        N.x1 = P.x1;
        N.y0 = mid;
        N.y1 = P.y1;
        P.y1 = mid;
    } else {
        const int mid = P.x0 + w / 2;
        N.x0 = mid;
        N.x1 = P.x1;
        N.y0 = P.y0;
        N.y1 = P.y1;
        P.x1 = mid;
    }
    // The first neighbour beyond the moving side now borders the new half.
    std::array<int, 4>& pFar = horizontal ? P.down : P.right;
    std::array<int, 4>& nFar = horizontal ? N.down : N.right;
    // Only the first listed far neighbour moves over to N and has its back reference changed from
    // p to n. Any others stay listed under P.
    for (int& d : pFar) {
        if (d == -1) continue;
        MapArea* D = f.Area(d);
        if (D != nullptr) {
            for (int& e : horizontal ? D->up : D->left) {
                if (e == p) e = n;
            }
        }
        AddNeighbour(nFar, d);
        d = -1;
        break;
    }
    // P and N then list each other: N on P's far side and P on N's near side.
    AddNeighbour(pFar, n);
    AddNeighbour(horizontal ? N.up : N.left, p);
    return true;
}

void FloorGenerator::Carve(int x, int y, int area) {
    // Cells outside the grid are skipped, so a path that runs past the border writes nothing out
    // of range.
    if (!DungeonFloor::InGrid(x, y)) return;
    MapCell& c = floor_.Cell(x, y);
    // Type 1 marks a corridor cell and type 2, set in GenerateFloor, a room cell. The area id
    // recorded here is the corridor's own area.
    c.type = 1;
    c.area = area;
}

void FloorGenerator::AddCorridor(int a, int b, bool up) {
    DungeonFloor& f = floor_;
    MapArea& A = f.areas[static_cast<std::size_t>(a)];
    MapArea& B = f.areas[static_cast<std::size_t>(b)];
    // The corridor takes the next free slot, so areaCount must be below kAreas; GenerateFloor
    // checks this before each call. The corridor is linked both ways to both rooms.
    const int k = f.areaCount;
    MapArea& K = f.areas[static_cast<std::size_t>(k)];
    K.Reset();
    K.id = k;
    A.links.push_back(k);
    B.links.push_back(k);
    K.links.push_back(a);
    K.links.push_back(b);
    f.areaCount += 1;
    // With up, b came from A's up list, so B lies above A and B.y1 equals A.y0. The path rises
    // from A's room to that line at a random column xa, runs along the line to xb, and meets a
    // drop from below B's room. Otherwise B lies to the right, with B.x0 equal to A.x1, and the
    // same shape is turned sideways.
    if (up) {
        const int xa = A.roomX0 + KitRandom(A.roomX1 - A.roomX0);
        const int xb = B.roomX0 + KitRandom(B.roomX1 - B.roomX0);
        for (int y = A.roomY0 - 1; y >= A.y0; --y) Carve(xa, y, k);
        for (int x = std::min(xa, xb); x <= std::max(xa, xb); ++x) Carve(x, B.y1, k);
        for (int y = B.roomY1 + 1; y <= B.y1 - 1; ++y) Carve(xb, y, k);
    } else {
        const int ya = A.roomY0 + KitRandom(A.roomY1 - A.roomY0);
        const int yb = B.roomY0 + KitRandom(B.roomY1 - B.roomY0);
        for (int x = A.roomX1 + 1; x <= B.x0; ++x) Carve(x, ya, k);
        for (int y = std::min(ya, yb); y <= std::max(ya, yb); ++y) Carve(B.x0, y, k);
        for (int x = B.roomX0 - 1; x >= B.x0 + 1; --x) Carve(x, yb, k);
    }
}

void FloorGenerator::GenerateFloor(int columns, int rows, int roomParameter, bool keepCorridors) {
    DungeonFloor& f = floor_;
    // The first area is inset by one cell, so 40 columns give x 1..38 and the outer ring stays
    // wall.
    columns_ = std::clamp(columns, kMinSide, DungeonFloor::kSide);
    rows_ = std::clamp(rows, kMinSide, DungeonFloor::kSide);
    // The whole grid: a smaller floor keeps none of the last one's cells.
    for (MapCell& c : f.cells) c.Reset();
    for (MapArea& a : f.areas) a.Reset();

    MapArea& first = f.areas[0];
    first.x0 = 1;
    first.x1 = columns_ - 2;
    first.y0 = 1;
    first.y1 = rows_ - 2;
    first.id = 0;
    first.isRoom = 1;
    first.connectPending = 1;
    f.areaCount = 1;

    // Random splitting. A target the extent cannot hold ends once no area
    // is left that a split would change.
    // Bounded before the cast: the area table ends far below it anyway.
    const int target = static_cast<int>(std::clamp(roomParameter * 1.5, 0.0, 1000.0));
    // Example: roomParameter 10 gives a target of 15. A refused split ends the loop only when no
    // area passes CanSplit, because a later random draw may still hit one that does.
    while (f.areaCount < target && f.areaCount <= 180 && f.areaCount < kMaxRooms) {
        if (SplitArea(KitRandom(f.areaCount - 1))) continue;
        bool any = false;
        for (int i = 0; i < f.areaCount && !any; ++i) any = CanSplit(i);
        if (!any) break;
    }
    // Size splitting over the areas of the first phase only.
    if (f.areaCount <= 180 && target >= 1) {
        // Each pass cuts any of the first target areas that cover 50 cells or more; a 10x5 area
        // qualifies and a 7x7 one does not. Passes repeat until one splits nothing.
        for (;;) {
            bool split = false;
            const int end = std::min(target, f.areaCount);
            for (int i = 0; i < end; ++i) {
                const MapArea& a = f.areas[static_cast<std::size_t>(i)];
                if ((a.y1 - a.y0) * (a.x1 - a.x0) >= 50 && SplitArea(i)) split = true;
            }
            if (!split || f.areaCount > 180) break;
        }
    }
    // Every area up to here is a room. Corridor areas are appended from roomAreaCount onward, and
    // the placement code uses this count to tell the two apart.
    f.roomAreaCount = f.areaCount;

    for (int i = 0; i < f.roomAreaCount; ++i) {
        MapArea& a = f.areas[static_cast<std::size_t>(i)];
        const int w = a.x1 - a.x0, h = a.y1 - a.y0;
        // Each side of the room is at most 80% of the area's side and the room is centred. For w
        // 10 and rw 6, roomX0 is x0 + 2 and roomX1 is x0 + 8, with both ends filled.
        const int rw = KitRandom(static_cast<int>(w * 0.8));
        const int rh = KitRandom(static_cast<int>(h * 0.8));
        a.roomX0 = a.x0 + (w - rw) / 2;
        a.roomY0 = a.y0 + (h - rh) / 2;
        a.roomX1 = a.roomX0 + rw;
        a.roomY1 = a.roomY0 + rh;
        a.narrow = (rw < 4 || rh < 4) ? 1 : 0;
        for (int y = a.roomY0; y <= a.roomY1; ++y) {
            for (int x = a.roomX0; x <= a.roomX1; ++x) {
                if (!DungeonFloor::InGrid(x, y)) continue;
                MapCell& c = f.Cell(x, y);
                c.type = 2;
                c.area = i;
            }
        }
    }

    // A pending area connects to every neighbour in its up and right lists. A is then erased from
    // that neighbour's four lists, and A's side list is cleared, so each pair gets exactly one
    // corridor. The loop bound grows as corridors are appended.
    for (int i = 0; i < f.areaCount; ++i) {
        MapArea& A = f.areas[static_cast<std::size_t>(i)];
        if (!A.connectPending) continue;
        for (const bool up : {true, false}) {
            std::array<int, 4>& side = up ? A.up : A.right;
            for (const int b : side) {
                if (b < 0 || b >= f.areaCount || f.areaCount >= DungeonFloor::kAreas) continue;
                AddCorridor(i, b, up);
                MapArea& B = f.areas[static_cast<std::size_t>(b)];
                for (std::array<int, 4>* list : {&B.up, &B.right, &B.down, &B.left}) {
                    for (int& e : *list) {
                        if (e == A.id) e = -1;
                    }
                }
            }
            side.fill(-1);
        }
    }

    // Without keepCorridors, corridor cells become room floor but keep their corridor area id.
    if (!keepCorridors) {
        for (MapCell& c : f.cells) {
            if (c.type == 1) c.type = 2;
        }
    }
    for (int i = 0; i < f.areaCount; ++i) {
        const MapArea& a = f.areas[static_cast<std::size_t>(i)];
        if (!a.isRoom) continue;
        // Only cells strictly inside a room's bounds are marked interior; the room's edge cells
        // are left unmarked.
        for (int y = a.roomY0 + 1; y < a.roomY1; ++y) {
            for (int x = a.roomX0 + 1; x < a.roomX1; ++x) {
                if (DungeonFloor::InGrid(x, y)) f.Cell(x, y).interior = 1;
            }
        }
    }
}

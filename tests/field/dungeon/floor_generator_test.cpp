// The floor layout: splitting, rooms, corridors, and the properties every
// generated floor must keep whatever its size and room parameter.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numeric>
#include <queue>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/floor_generator.h"
#include "kit/kit.h"

namespace {

// One parameter set: the grid's columns and rows and the room parameter handed to GenerateFloor;
// CheckLayout also uses the columns and rows as the border bounds.
struct LayoutCase {
    int columns, rows, roomParameter;
};

// Union-find over the rooms, to see the corridors form a tree.
int Root(std::vector<int>& parent, int i) {
    while (parent[static_cast<std::size_t>(i)] != i) i = parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
    // i is now the set's root; on the way up the loop points each visited entry at its
    // grandparent, so with parent {1, 2, 2} Root(0) sets parent[0] to 2 and returns 2.
    return i;
}

// Rooms take area indices 0 to roomAreaCount - 1 and corridors take the rest, so rooms are the
// nodes and corridors the edges of a union-find check; a breadth-first search over the carved
// cells follows.
void CheckLayout(const DungeonFloor& f, const LayoutCase& c) {
    // These asserts stop the test before any area index goes out of range; a roomAreaCount of at
    // least 1 also keeps parent non-empty for Root(parent, 0) below.
    ASSERT_LE(f.areaCount, DungeonFloor::kAreas);
    ASSERT_GE(f.roomAreaCount, 1);
    ASSERT_LE(f.roomAreaCount, FloorGenerator::kMaxRooms);
    // One corridor per link, and the links join every room: a tree.
    EXPECT_EQ(f.areaCount - f.roomAreaCount, f.roomAreaCount - 1);
    std::vector<int> parent(static_cast<std::size_t>(f.roomAreaCount));
    std::iota(parent.begin(), parent.end(), 0);
    for (int k = f.roomAreaCount; k < f.areaCount; ++k) {
        const MapArea& corridor = f.areas[static_cast<std::size_t>(k)];
        EXPECT_EQ(corridor.isRoom, 0);
        // The size is asserted before front() and back() are read, so a corridor with any other
        // number of links stops the check.
        ASSERT_EQ(corridor.links.size(), 2u);
        const int a = corridor.links.front(), b = corridor.links.back();
        // Both ends must be rooms, and asserting it keeps the parent lookups in range.
        ASSERT_LT(a, f.roomAreaCount);
        ASSERT_LT(b, f.roomAreaCount);
        const int ra = Root(parent, a), rb = Root(parent, b);
        // Equal roots mean the two rooms were already joined, so this corridor would add a second
        // path between them.
        EXPECT_NE(ra, rb) << "corridor " << k << " closes a loop";
        parent[static_cast<std::size_t>(ra)] = rb;
    }
    // With no loop and rooms - 1 corridors, one shared root for every room makes the corridors a
    // spanning tree.
    for (int r = 0; r < f.roomAreaCount; ++r) EXPECT_EQ(Root(parent, r), Root(parent, 0));

    // Carved cells lie inside the border and hang together.
    int carved = 0, start = -1;
    for (int y = 0; y < DungeonFloor::kSide; ++y) {
        for (int x = 0; x < DungeonFloor::kSide; ++x) {
            if (f.Cell(x, y).type == 0) continue;
            ++carved;
            // The search below decodes the key y * 100 + x with % 100 and / 100; start ends up as
            // the last carved cell the scan finds.
            start = y * 100 + x;
            // The outer ring stays solid: with 20 columns, x must lie in 1..18.
            EXPECT_TRUE(x >= 1 && x <= c.columns - 2 && y >= 1 && y <= c.rows - 2) << x << "," << y;
        }
    }
    // Asserted so that start is no longer -1 when it indexes seen.
    ASSERT_GT(carved, 0);
    std::vector<char> seen(DungeonFloor::kCells, 0);
    std::queue<int> open;
    open.push(start);
    seen[static_cast<std::size_t>(start)] = 1;
    int reached = 0;
    while (!open.empty()) {
        const int cell = open.front();
        open.pop();
        ++reached;
        const int x = cell % 100, y = cell / 100;
        for (const auto& d : std::array<std::array<int, 2>, 4>{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}}) {
            const int nx = x + d[0], ny = y + d[1];
            // InGrid is checked first so Cell is never read off the grid; uncarved cells (type 0)
            // block the search.
            if (!DungeonFloor::InGrid(nx, ny) || f.Cell(nx, ny).type == 0) continue;
            if (seen[static_cast<std::size_t>(ny * 100 + nx)]) continue;
            seen[static_cast<std::size_t>(ny * 100 + nx)] = 1;
            open.push(ny * 100 + nx);
        }
    }
    // Reaching every carved cell from one of them means the carving is a single 4-connected
    // region.
    EXPECT_EQ(reached, carved);
}

class FloorLayout : public ::testing::TestWithParam<LayoutCase> {};

// For seeds 1 to 12 each floor is checked, then generated again from the same seed into a second
// floor whose cell types and areas must match cell for cell.
TEST_P(FloorLayout, KeepsItsPropertiesForEverySeed) {
    const LayoutCase c = GetParam();
    auto floor = std::make_unique<DungeonFloor>();
    auto again = std::make_unique<DungeonFloor>();
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // Reseeding before both runs gives them the same random sequence; the last argument is
        // true on even seeds, so both of its values are covered.
        KitSeedRandom(seed);
        FloorGenerator(*floor).GenerateFloor(c.columns, c.rows, c.roomParameter, seed % 2 == 0);
        CheckLayout(*floor, c);
        KitSeedRandom(seed);
        FloorGenerator(*again).GenerateFloor(c.columns, c.rows, c.roomParameter, seed % 2 == 0);
        for (int i = 0; i < DungeonFloor::kCells; ++i) {
            ASSERT_EQ(floor->cells[static_cast<std::size_t>(i)].type, again->cells[static_cast<std::size_t>(i)].type);
            ASSERT_EQ(floor->cells[static_cast<std::size_t>(i)].area, again->cells[static_cast<std::size_t>(i)].area);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FloorLayout,
                         ::testing::Values(LayoutCase{20, 20, 0}, LayoutCase{20, 20, 1}, LayoutCase{12, 12, 8},
                                           LayoutCase{30, 30, 6}, LayoutCase{45, 17, 12},
                                           LayoutCase{100, 100, 35}, LayoutCase{100, 100, 60},
                                           LayoutCase{100, 100, 100}, LayoutCase{5, 5, 40}));

TEST(FloorLayout, RoomParameterZeroGivesOneRoomAndNoCorridor) {
    auto floor = std::make_unique<DungeonFloor>();
    KitSeedRandom(7);
    FloorGenerator(*floor).GenerateFloor(20, 20, 0, true);
    EXPECT_EQ(floor->roomAreaCount, 1);
    EXPECT_EQ(floor->areaCount, 1);
}

// A room parameter far above the cap must stop at kMaxRooms rooms, and the tree then needs
// kMaxRooms - 1 corridors, hence 2 * kMaxRooms - 1 areas.
TEST(FloorLayout, AHugeRoomParameterStopsAtTheRoomCap) {
    auto floor = std::make_unique<DungeonFloor>();
    KitSeedRandom(3);
    FloorGenerator(*floor).GenerateFloor(100, 100, 100000, true);
    EXPECT_EQ(floor->roomAreaCount, FloorGenerator::kMaxRooms);
    EXPECT_EQ(floor->areaCount, 2 * FloorGenerator::kMaxRooms - 1);
}

// The request is 120 by 250, but the check uses 100 by 100, so carved cells must lie in 1..98 on
// both axes.
TEST(FloorLayout, AnOversizedRowIsClampedToTheGrid) {
    auto floor = std::make_unique<DungeonFloor>();
    KitSeedRandom(5);
    FloorGenerator(*floor).GenerateFloor(120, 250, 10, true);
    CheckLayout(*floor, LayoutCase{100, 100, 10});
}

// With the last argument false no cell may have type 1, the type this test ties to kept corridors.
TEST(FloorLayout, WithoutKeptCorridorsEveryCarvedCellIsFloor) {
    auto floor = std::make_unique<DungeonFloor>();
    KitSeedRandom(9);
    FloorGenerator(*floor).GenerateFloor(40, 40, 10, false);
    for (const MapCell& cell : floor->cells) EXPECT_NE(cell.type, 1);
}

// One split of a given area: which side is cut and where.
struct SplitCase {
    int x0, x1, y0, y1;
    // Whether SplitArea must return true; when it is false, child is not checked.
    bool splits;
    std::array<int, 4> parent;  // x0, x1, y0, y1 after
    std::array<int, 4> child;
};

class SplitAreaTable : public ::testing::TestWithParam<SplitCase> {};

// Area 0 is set up alone and split once, then its bounds, the new area 1 and the links between
// them are compared. The cut falls at the side's integer midpoint: for {0, 4, 0, 11} the height 11
// exceeds the width 4, so the cut is at (0 + 11) / 2 = 5.
TEST_P(SplitAreaTable, CutsTheLongerSideInHalf) {
    const SplitCase c = GetParam();
    auto floor = std::make_unique<DungeonFloor>();
    for (MapArea& a : floor->areas) a.Reset();
    MapArea& p = floor->areas[0];
    p.x0 = c.x0;
    p.x1 = c.x1;
    p.y0 = c.y0;
    p.y1 = c.y1;
    p.id = 0;
    p.isRoom = 1;
    floor->areaCount = 1;
    EXPECT_EQ(FloorGenerator(*floor).SplitArea(0), c.splits);
    EXPECT_EQ(floor->areaCount, c.splits ? 2 : 1);
    EXPECT_EQ((std::array<int, 4>{p.x0, p.x1, p.y0, p.y1}), c.parent);
    if (!c.splits) return;
    const MapArea& n = floor->areas[1];
    EXPECT_EQ((std::array<int, 4>{n.x0, n.x1, n.y0, n.y1}), c.child);
    EXPECT_EQ(n.id, 1);
    EXPECT_EQ(n.splitCount, 1);
    EXPECT_EQ(p.splitCount, 1);
    // Only a height strictly greater than the width means a horizontal cut, which is why the
    // square case is cut vertically; the parent must then link down (or right) to area 1, and area
    // 1 up (or left) back to 0.
    const bool horizontal = c.y1 - c.y0 > c.x1 - c.x0;
    EXPECT_EQ(horizontal ? p.down[0] : p.right[0], 1);
    EXPECT_EQ(horizontal ? n.up[0] : n.left[0], 0);
}

// In the cases that split, both halves share the cut coordinate; a side of length 3 is still cut
// but one of length 2 is not, as {2, 5, 0, 1} and {0, 1, 0, 2} show.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitAreaTable,
    ::testing::Values(
        // Wider than high (or square): the right half is new.
        SplitCase{1, 28, 1, 28, true, {1, 14, 1, 28}, {14, 28, 1, 28}},
        SplitCase{0, 10, 0, 4, true, {0, 5, 0, 4}, {5, 10, 0, 4}},
        SplitCase{2, 5, 0, 1, true, {2, 3, 0, 1}, {3, 5, 0, 1}},
        // Higher than wide: the lower half is new.
        SplitCase{0, 4, 0, 11, true, {0, 4, 0, 5}, {0, 4, 5, 11}},
        SplitCase{3, 3, 1, 4, true, {3, 3, 1, 2}, {3, 3, 2, 4}},
        // Too small along the side to cut: nothing changes.
        SplitCase{0, 2, 0, 2, false, {0, 2, 0, 2}, {}},
        SplitCase{0, 1, 0, 2, false, {0, 1, 0, 2}, {}},
        SplitCase{5, 5, 5, 5, false, {5, 5, 5, 5}, {}}));

// Area 0 is 10 wide and 20 high, so it is cut across its height and the new half takes index 3
// from areaCount; only neighbour 1, first in down, moves to it, and the parent's first down slot
// then names 3.
TEST(SplitArea, OnlyTheFirstLowerNeighbourMovesToTheNewHalf) {
    auto floor = std::make_unique<DungeonFloor>();
    for (MapArea& a : floor->areas) a.Reset();
    // Area 0 above areas 1 and 2; area 0 is cut across its height.
    floor->areas[0] = MapArea{};
    MapArea& p = floor->areas[0];
    p.x0 = 0, p.x1 = 10, p.y0 = 0, p.y1 = 20, p.id = 0;
    // -1 marks an empty neighbour slot.
    p.down = {1, 2, -1, -1};
    floor->areas[1].id = 1;
    floor->areas[1].up = {0, -1, -1, -1};
    floor->areas[2].id = 2;
    floor->areas[2].up = {0, -1, -1, -1};
    floor->areaCount = 3;
    ASSERT_TRUE(FloorGenerator(*floor).SplitArea(0));
    const MapArea& n = floor->areas[3];
    EXPECT_EQ(n.down[0], 1);
    EXPECT_EQ(floor->areas[1].up[0], 3);
    EXPECT_EQ(floor->areas[2].up[0], 0);
    EXPECT_EQ(p.down, (std::array<int, 4>{3, 2, -1, -1}));
    EXPECT_EQ(n.up[0], 0);
}

// A 90 by 90 area would split on size alone, so the false result and the unchanged count come from
// areaCount already standing at kMaxRooms.
TEST(SplitArea, RefusesBeyondTheRoomCap) {
    auto floor = std::make_unique<DungeonFloor>();
    MapArea& p = floor->areas[0];
    p.x0 = 0, p.x1 = 90, p.y0 = 0, p.y1 = 90, p.id = 0;
    floor->areaCount = FloorGenerator::kMaxRooms;
    EXPECT_FALSE(FloorGenerator(*floor).SplitArea(0));
    EXPECT_EQ(floor->areaCount, FloorGenerator::kMaxRooms);
}

}  // namespace

// The dungeon floor being explored: its grid of cells, the areas (rooms and
// corridors) the generator carved, and the map objects standing on it.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>

// One enemy group a symbol stands for; group 0 is the object's identity.
struct EnemyGroup {
    int enemy = 0;     // UnitEnemy row
    int individ = 0;   // UnitEnemyIndivid row
    int count = 0;
    double meanCount = 0.0;
    int level = 0;
};

// A node of the floor's partition: a room, or a corridor joining two rooms.
struct MapArea {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;                  // bounds; neighbours share a line
    int roomX0 = 0, roomX1 = 0, roomY0 = 0, roomY1 = 0;  // inclusive; 0 for corridors
    int id = -1;
    int splitCount = 0;
    std::uint8_t isRoom = 0;
    std::uint8_t narrow = 0;
    std::uint8_t unvisited = 1;
    std::uint8_t revealed = 0;
    std::uint8_t connectPending = 0;
    std::list<int> links;
    std::array<int, 4> up{-1, -1, -1, -1};
    std::array<int, 4> right{-1, -1, -1, -1};
    std::array<int, 4> down{-1, -1, -1, -1};
    std::array<int, 4> left{-1, -1, -1, -1};

    // Everything but the border bounds.
    void Reset();
};

struct MapCell {
    int type = 0;   // 0 rock, 1 corridor, 2 room floor
    int area = -1;
    std::uint8_t hidden = 1;
    int actorId = -1;
    int fixtureId = -1;
    std::uint8_t interior = 0;

    void Reset() { *this = MapCell{}; }
};

// The player's symbol, an enemy symbol, stairs, an exit or a gathering point.
struct MapObject {
    std::array<EnemyGroup, 3> groups{};
    int id = -1;
    int prevX = 0, prevY = 0;
    std::uint8_t active = 0;
    std::uint8_t strong = 0;
    int tip = 0;
    int bob = 0;
    std::uint8_t episodeBattle = 0;
    int episodeBgm = -1;
    int behaviourTimer = 0, behaviour = 0, turnCount = 0, coolDownA = 0, coolDownB = 0, episode = 0;
    int y = -1, x = -1;
    int lastY = -1, lastX = -1;
    int targetPy = -1, targetPx = -1;
    int py = -1, px = -1;
    std::uint8_t arrived = 0;
    int facing = 2;

    void Init() { *this = MapObject{}; }
    bool Placed() const { return x >= 0 && y >= 0; }
};

// The rising name of a gathered material: it hops up from above its cell,
// fades in, holds and fades out.
struct FloatingText {
    int x = -1, y = -1;   // the cell
    int fadeIn = 30;
    int hold = 120;
    int fadeOut = 30;
    double posY = 0.0;    // the pixel row it is drawn at
    double velocity = -3.0;
    std::u16string text;
};

class DungeonFloor {
public:
    static constexpr int kSide = 100;
    static constexpr int kCells = kSide * kSide;
    static constexpr int kAreas = 300;
    static constexpr int kObjects = 300;
    static constexpr int kCellSize = 72;
    static constexpr int kOriginX = 100;

    DungeonFloor() { Clear(); }

    // A new run: nothing built, no floating texts, counters 0, every cell
    // rock. Areas, objects and the episode foes wait for the generator.
    void Clear() {
        built = 0;
        floatingTexts.clear();
        ClearCounters();
        for (MapCell& c : cells) c.Reset();
        enemySpawnRequest = 0;
        player = nullptr;
    }

    static bool InGrid(int x, int y) { return x >= 0 && x < kSide && y >= 0 && y < kSide; }
    MapCell& Cell(int x, int y) { return cells[static_cast<std::size_t>(y * kSide + x)]; }
    const MapCell& Cell(int x, int y) const { return cells[static_cast<std::size_t>(y * kSide + x)]; }
    // The type of cell row x 100 + column; 0 is rock, and so is any index off the grid.
    int CellType(int cell) const {
        if (cell < 0 || cell >= kCells) return 0;
        return cells[static_cast<std::size_t>(cell)].type;
    }
    // The cell under the player's symbol, or null while it has none.
    MapCell* PlayerCell() {
        if (player == nullptr || !InGrid(player->x, player->y)) return nullptr;
        return &Cell(player->x, player->y);
    }
    // The area record of id a, or null for an id outside the table.
    MapArea* Area(int a) {
        if (a < 0 || a >= kAreas) return nullptr;
        return &areas[static_cast<std::size_t>(a)];
    }
    MapObject* Actor(int id) {
        if (id < 0 || id >= kObjects) return nullptr;
        return &actors[static_cast<std::size_t>(id)];
    }
    MapObject* Fixture(int id) {
        if (id < 0 || id >= kObjects) return nullptr;
        return &fixtures[static_cast<std::size_t>(id)];
    }
    // Expedition counter i (0..9), in the order they are declared: the result
    // cover shows 1..9 as its lines.
    int& Counter(int i) {
        int* const all[] = {&counter0,         &stepCount,      &battleTally, &gatheredCount,
                            &newMaterialCount, &harvestedCount, &counter6,    &counter7,
                            &counter8,         &counter9};
        return *all[i];
    }
    // A new expedition: every counter 0.
    void ClearCounters() {
        for (int i = 0; i < 10; ++i) Counter(i) = 0;
    }

    static int CellPixelX(int x) { return x * kCellSize + kOriginX; }
    static int CellPixelY(int y) { return y * kCellSize; }

    std::array<MapArea, kAreas> areas{};
    std::array<MapObject, kObjects> actors{};
    std::array<MapObject, kObjects> fixtures{};
    MapObject* player = nullptr;
    int areaCount = 0;
    int roomAreaCount = 0;
    std::list<int> episodeFoes;
    std::list<FloatingText> floatingTexts;
    std::uint8_t built = 0;
    // The expedition counters, one expedition's worth.
    int counter0 = 0;   // nothing raises it
    int stepCount = 0;
    int battleTally = 0;   // kept by the battle's reward step
    int gatheredCount = 0;
    int newMaterialCount = 0;   // materials gathered for the first time
    int harvestedCount = 0;     // gathering nodes used up
    int counter6 = 0, counter7 = 0, counter8 = 0, counter9 = 0;   // nothing raises them
    std::array<MapCell, kCells> cells{};
    int enemySpawnRequest = 0;
};

inline void MapArea::Reset() {
    roomX0 = roomX1 = roomY0 = roomY1 = 0;
    id = -1;
    splitCount = 0;
    isRoom = narrow = revealed = connectPending = 0;
    unvisited = 1;
    links.clear();
    up.fill(-1);
    right.fill(-1);
    down.fill(-1);
    left.fill(-1);
}

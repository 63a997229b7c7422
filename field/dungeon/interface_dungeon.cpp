/*
 * Sets up and fills a floor of the party's current dungeon, reading sizes, enemy settings and map
 * designs from the data tables. InitFloor clears per-floor state, has FloorGenerator lay out the
 * grid and resets both object pools. It then places, in order, the party's symbol, the stairs and
 * exit, episode foes, wandering foe symbols and material points. The party's symbol must come
 * first because startRoom_, found from its cell, steers where later objects may go. Placement runs
 * through PlaceObjectInRoom and MoveObjectTo, which keep each cell's actorId and fixtureId in step
 * with the objects on it.
 */
#include "field/dungeon/interface_dungeon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <list>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/floor_generator.h"
#include "field/dungeon/map_tips.h"
#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "scenario/manager_event.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

// These are values of a UnitEnemy row's placement (the layer) and kind. The layer decides which
// cell id an object occupies; the kind marks rows as party, material or foe.
constexpr int kLayerActor = 1;
constexpr int kLayerFixture = 2;
constexpr int kKindPlayer = 1;
constexpr int kKindMaterial = 3;
constexpr int kKindFoe = 4;
// Draws of a wandering symbol's groups before a floor whose candidates are
// never accepted gives the symbol up.
constexpr int kGroupDraws = 100;

// The floor a tenth of the dungeon's depth reaches, as int, without overflow.
int FloorOfTenth(double tenth, int floors) {
    // Example: tenth 3 in a 20-floor dungeon gives floor 6.
    return static_cast<int>(std::clamp(tenth * floors / 10.0, -2147483648.0, 2147483647.0));
}

}  // namespace

DungeonFloor& InterfaceDungeon::Floor() const { return context.sceneParam->floor; }

const StageDungeonRow& InterfaceDungeon::Stage() const {
    // Indexes StageDungeon by the saved current-dungeon counter; every stage query goes through
    // this row.
    return context.data->StageDungeon[context.file->player.counters[PlayerCounter::CurrentDungeon]];
}

// A row the loader let through still has to fit the grid, and hold a cell
// inside its border: the floor is as wide as the generator builds it.
int InterfaceDungeon::Columns() const {
    return std::clamp(Stage().columns, FloorGenerator::kMinSide, DungeonFloor::kSide);
}
int InterfaceDungeon::Rows() const { return std::clamp(Stage().rows, FloorGenerator::kMinSide, DungeonFloor::kSide); }
// A row with zero or negative floors counts as one, so divisions by Floors() stay defined.
int InterfaceDungeon::Floors() const { return std::max(1, Stage().floors); }

int InterfaceDungeon::Layer(const MapObject& object) const {
    // Layer and Kind both read the first group's enemy row, so an object's layer and kind follow
    // whatever was stored in groups[0].
    return context.data->UnitEnemy[object.groups[0].enemy].placement;
}

int InterfaceDungeon::Kind(const MapObject& object) const {
    return context.data->UnitEnemy[object.groups[0].enemy].kind;
}

void InterfaceDungeon::GenerateFloor() {
    const StageDungeonMapDesignRow& design = context.data->StageDungeonMapDesign[Stage().mapDesign];
    // The flags are kept for CanPlayerEnter; the generator itself takes only keepCorridors.
    keepCorridors = design.keepPassages != 0;
    solidCorridors = design.solidPassages != 0;
    FloorGenerator(Floor()).GenerateFloor(Columns(), Rows(), Stage().roomCount, keepCorridors);
}

bool InterfaceDungeon::InitFloor() {
    DungeonFloor& f = Floor();
    // The main scene's battle phase starts over with every floor.
    if (context.record != nullptr) {
        context.record->listId = 0;
        context.record->listExtra = 79;
    }
    direct.Clear();
    if (context.sound != nullptr) context.sound->bgm.ClearKeepFlags();
    // built is set before placement and cleared again if the party's symbol cannot be placed.
    f.built = 1;
    // No event character stays over a new floor.
    if (context.sceneGadget != nullptr) context.sceneGadget->charaGraph.entries.clear();
    if (context.graphic != nullptr) context.graphic->ClearEnemyGraphRequests();
    GenerateFloor();
    // The pools are reset after generation and before any spawn, so every id handed out below
    // refers to a freshly initialised object.
    actorPool.Reset(DungeonFloor::kObjects);
    fixturePool.Reset(DungeonFloor::kObjects);
    for (MapObject& o : f.actors) o.Init();
    for (MapObject& o : f.fixtures) o.Init();
    f.player = nullptr;
    f.episodeFoes.clear();
    startRoom_ = -1;
    std::uint8_t* request = context.sceneParam->DungeonRequest;
    // This call must run first: it sets startRoom_, which the exits, foes and material points all
    // read.
    if (!PlacePlayerStart()) {
        // Without the party's symbol there is no floor to play: leave.
        f.built = 0;
        f.player = nullptr;
        SetCurrentRoom(-1);
        request[kEnterFloor] = 0;
        request[kLeave] = 1;
        std::fprintf(stderr, "dungeon: the party's symbol (UnitEnemyIndivid %d) cannot be made; leaving\n",
                     kPlayerSymbol);
        return false;
    }
    PlaceFloorExits();
    PlaceEpisodeFoes();
    PlaceEnemies(-1);
    PlaceMaterialPoints(10);
    // The request flags are cleared only after all placement has finished.
    for (int b : {kGatherDone, kTitleShown, kStartChecked, kEpisodeVoice, kPromptAnswered, kEnterFloor, kLeave})
        request[b] = 0;
    enemyTurnDone = false;
    promptPending_ = false;
    if (context.graphic != nullptr) MapTips::Load(*context.graphic, *context.data, Stage().mapDesign);
    // The party starts still: click target and cursor on its own cell.
    clickPx = cursorPx = DungeonFloor::CellPixelX(f.player->x);
    clickPy = cursorPy = DungeonFloor::CellPixelY(f.player->y);
    clickTimer = 0;
    // The scroll puts the party's cell 500 pixels in from the view's left edge and 300 pixels down
    // from its top.
    scrollX = clickPx - 500.0;
    scrollY = clickPy - 300.0;
    return true;
}

// Saved with the game, so a load knows the party's room.
void InterfaceDungeon::SetCurrentRoom(int area) { PlayerInt(context.file->player, PlayerCounter::CurrentRoom) = area; }

bool InterfaceDungeon::IsInBounds(int x, int y) const { return x >= 0 && x < Columns() && y >= 0 && y < Rows(); }

// Returns -1 outside the stage's columns and rows, 1 on room floor and 0 on wall. A corridor cell
// is walkable unless solidCorridors is set without keepCorridors.
int InterfaceDungeon::CanPlayerEnter(int x, int y) const {
    if (!IsInBounds(x, y)) return -1;
    const int type = Floor().Cell(x, y).type;
    if (type == 2) return 1;
    if (type == 1) return (!solidCorridors || keepCorridors) ? 1 : 0;
    return 0;
}

bool InterfaceDungeon::CanObjectEnter(const MapObject& object, int x, int y) const {
    if (!IsInBounds(x, y)) return false;
    const MapCell& c = Floor().Cell(x, y);
    // The party ignores occupancy. Any other object is stopped by an actor id or a positive
    // fixture id on the cell, and any non-wall type can be entered.
    if (&object != Floor().player) {
        if (c.actorId != -1 || c.fixtureId > 0) return false;
    }
    return c.type != 0;
}

MapObject* InterfaceDungeon::ObjectOf(int id, int pool) {
    return pool == 1 ? Floor().Actor(id) : Floor().Fixture(id);
}

MapObject* InterfaceDungeon::ActorAt(int id) { return actorPool.InUse(id) ? Floor().Actor(id) : nullptr; }
MapObject* InterfaceDungeon::FixtureAt(int id) { return fixturePool.InUse(id) ? Floor().Fixture(id) : nullptr; }

int InterfaceDungeon::SpawnFoe(int individ, int pool, int level) {
    // Indices outside 0..199 and rows whose object kind is invalid are refused. Pool 1 is the
    // actor pool; any other value means the fixture pool.
    if (individ < 0 || individ > 199) return -1;
    const UnitEnemyIndividRow& row = context.data->UnitEnemyIndivid[individ];
    if (!row.valid || !context.data->UnitEnemy[row.objectKind].valid) return -1;
    const int id = pool == 1 ? actorPool.Alloc() : fixturePool.Alloc();
    MapObject* o = ObjectOf(id, pool);
    if (id < 0 || o == nullptr) return -1;
    o->Init();
    o->id = id;
    o->groups[0].individ = individ;
    o->groups[0].enemy = row.objectKind;
    o->groups[0].level = level;
    o->active = 1;
    o->tip = 0;
    if (pool != 1) o->bob = 30 - KitRandom(60);
    // Asked for while the floor is built, so the floor's sweep keeps it.
    if (context.graphic != nullptr) context.graphic->LoadEnemyGraphForIndivid(o->groups[0].enemy);
    return id;
}

bool InterfaceDungeon::IsFreeFor(int layer, int x, int y) const {
    if (!DungeonFloor::InGrid(x, y)) return false;
    const DungeonFloor& f = Floor();
    const MapCell& c = f.Cell(x, y);
    if (c.type != 1 && c.type != 2) return false;
    // An actor needs a cell holding neither an actor nor a fixture. A fixture needs no fixture and
    // not the party's cell, because MoveObjectTo never writes the party's symbol into actorId.
    // Other layers need only a walkable cell.
    if (layer == kLayerActor) return c.actorId == -1 && c.fixtureId == -1;
    if (layer == kLayerFixture) {
        const bool partyHere = f.player != nullptr && f.player->x == x && f.player->y == y;
        return c.fixtureId == -1 && !partyHere;
    }
    return true;
}

bool InterfaceDungeon::PlaceObjectInRoom(MapObject& object, int a, bool forever, bool* found) {
    if (found != nullptr) *found = false;
    DungeonFloor& f = Floor();
    const MapArea* area = f.Area(a);
    // Corridor areas and indices at or past areaCount are refused, and found stays false.
    if (area == nullptr || a >= f.areaCount || !area->isRoom) return false;
    const int layer = Layer(object);
    // One test for the scan and the draws, over the whole room: a room one
    // cell wide or high is not full.
    std::vector<int> free;
    for (int y = area->roomY0; y <= area->roomY1; ++y) {
        for (int x = area->roomX0; x <= area->roomX1; ++x) {
            // Free cells are packed as y * kSide + x and unpacked the same way below.
            if (IsFreeFor(layer, x, y)) free.push_back(y * DungeonFloor::kSide + x);
        }
    }
    if (free.empty()) return false;
    if (found != nullptr) *found = true;
    int cx = -1, cy = -1;
    // Random draws come first: 200 when forever is set, else 20. On a miss, forever falls back to
    // a pick from the free list, so it always succeeds once found is set.
    const int draws = forever ? 200 : 20;
    for (int t = 0; t < draws; ++t) {
        const int x = area->roomX0 + KitRandom(area->roomX1 - area->roomX0);
        const int y = area->roomY0 + KitRandom(area->roomY1 - area->roomY0);
        if (IsFreeFor(layer, x, y)) {
            cx = x;
            cy = y;
            break;
        }
    }
    if (cx < 0) {
        if (!forever) return false;
        const int cell = free[static_cast<std::size_t>(KitRandom(static_cast<int>(free.size()) - 1))];
        cx = cell % DungeonFloor::kSide;
        cy = cell / DungeonFloor::kSide;
    }
    // Objects of other layers count as placed without being moved.
    if (layer == kLayerActor || layer == kLayerFixture) MoveObjectTo(cx, cy, object);
    return true;
}

void InterfaceDungeon::MoveObjectTo(int x, int y, MapObject& object) {
    if (!DungeonFloor::InGrid(x, y)) return;
    DungeonFloor& f = Floor();
    int px = x, py = y;
    // An object not yet placed takes its target as its previous position, so a fresh spawn shows
    // no step and only the target cell is written.
    if (object.Placed()) {
        px = object.x;
        py = object.y;
    }
    object.prevX = px;
    object.prevY = py;
    object.x = x;
    object.y = y;
    const int layer = Layer(object);
    if (layer == kLayerActor && Kind(object) != kKindPlayer) {
        int& old = f.Cell(px, py).actorId;
        // The old cell is cleared only if it still holds this object's id, so another occupant is
        // left alone. Party-kind actors skip the cell ids entirely.
        if (old == object.id) old = -1;
        f.Cell(x, y).actorId = object.id;
    } else if (layer == kLayerFixture) {
        int& old = f.Cell(px, py).fixtureId;
        if (old == object.id) old = -1;
        f.Cell(x, y).fixtureId = object.id;
    }
}

bool InterfaceDungeon::PlaceInSomeRoom(MapObject& object, bool prefer, bool avoid, bool forever) {
    DungeonFloor& f = Floor();
    const int rooms = f.roomAreaCount;
    if (rooms <= 0) return false;
    // Draw rooms as the floor always has; a bounded number of draws, then
    // every room in turn, so a floor with few free cells cannot hang here.
    const int draws = 11 + 4 * rooms;
    for (int d = 0; d < draws; ++d) {
        int r = KitRandom(rooms - 1);
        // During the first 11 draws, prefer forces the start room and avoid skips any draw that
        // lands on it. Example: 5 rooms give 31 draws, followed by a sweep over every room with
        // forever set.
        if (d < 11 && prefer && startRoom_ >= 0) r = startRoom_;
        else if (d < 11 && avoid && r == startRoom_) continue;
        if (PlaceObjectInRoom(object, r, forever)) return true;
    }
    for (int r = 0; r < rooms; ++r) {
        if (PlaceObjectInRoom(object, r, true)) return true;
    }
    return false;
}

bool InterfaceDungeon::PlacePlayerStart() {
    DungeonFloor& f = Floor();
    const int id = SpawnFoe(kPlayerSymbol, 1, 1);
    MapObject* o = f.Actor(id);
    if (id < 0 || o == nullptr) return false;
    // If the symbol cannot be placed, or its layer leaves it unplaced, InitFloor abandons the
    // floor.
    if (!PlaceInSomeRoom(*o, false, false, true) || !o->Placed()) return false;
    f.player = o;
    const MapCell& c = f.Cell(o->x, o->y);
    SetCurrentRoom(c.area);
    RevealAt(o->x, o->y);
    // A corridor may cross the room: the start room is the room drawn, by its bounds.
    startRoom_ = -1;
    for (int r = 0; r < f.roomAreaCount; ++r) {
        const MapArea& a = f.areas[static_cast<std::size_t>(r)];
        if (o->x >= a.roomX0 && o->x <= a.roomX1 && o->y >= a.roomY0 && o->y <= a.roomY1) {
            startRoom_ = r;
            break;
        }
    }
    return true;
}

void InterfaceDungeon::PlaceFloorExits() {
    // The stairs leading back the way the party came prefer the start room, and the other stairs
    // avoid it. Arriving upward puts the down stairs in the start room. The exit point also avoids
    // the start room.
    const bool arrivedUp = context.sceneParam->DungeonRequest[kArrivedUp] != 0;
    const struct {
        int individ;
        bool prefer;
    } exits[] = {{kUpStairs, !arrivedUp}, {kDownStairs, arrivedUp}, {kExitPoint, false}};
    for (const auto& e : exits) {
        const int id = SpawnFoe(e.individ, 2, 1);
        MapObject* o = Floor().Fixture(id);
        if (id < 0 || o == nullptr) continue;
        // A fixture that finds no cell is deactivated, but its pool slot stays taken.
        if (!PlaceInSomeRoom(*o, e.prefer, !e.prefer, true)) {
            o->active = 0;
            std::fprintf(stderr, "dungeon: no free cell for UnitEnemyIndivid %d on this floor\n", e.individ);
        }
    }
}

void InterfaceDungeon::CollectFoeCandidates(std::vector<int>& out) const {
    out.clear();
    // Index 0 is skipped; only foe-kind rows set for this dungeon and floor qualify.
    for (int i = 1; i < 200; ++i) {
        const UnitEnemyIndividRow& row = context.data->UnitEnemyIndivid[i];
        if (!row.valid) continue;
        if (context.data->UnitEnemy[row.objectKind].kind != kKindFoe) continue;
        if (IsEnemyOnFloor(i)) out.push_back(i);
    }
}

bool InterfaceDungeon::IsEnemyOnFloor(int individ) const {
    const int dungeon = context.file->player.counters[PlayerCounter::CurrentDungeon];
    if (dungeon == 0) return false;
    if (context.data->UnitEnemyIndivid[individ].rank == 4) return false;
    const int floors = Floors();
    const int current = context.file->player.counters[PlayerCounter::CurrentFloor];
    for (const StageDungeonEnemySettingRow& row : context.data->StageDungeonEnemySetting) {
        if (!row.valid || row.enemy != individ || row.disabled || row.dungeon != dungeon) continue;
        // Example: with 20 floors, firstTenth 3 and lastTenth 5 give lower FloorOfTenth(2) = 4 and
        // upper 10, so floors 4 to 10 hold the enemy. Only a negative lower becomes 1, and upper
        // never exceeds the floor count.
        int lower = FloorOfTenth(row.firstTenth - 1.0, floors);
        if (lower < 0) lower = 1;
        const int upper = std::min(floors, FloorOfTenth(row.lastTenth, floors));
        if (lower <= current && current <= upper) return true;
    }
    return false;
}

int InterfaceDungeon::EnemyLevel(bool strong, bool jitter) const {
    const StageDungeonRow& row = Stage();
    // Reckoned in doubles with the same truncations, so that any level the
    // table holds gives a level in range instead of overflowing.
    double level = 1;
    if (row.valid) {
        // Example: entryLevel 2 and deepLevel 5 give start trunc(23.22) = 23 and end trunc(56.55)
        // = 56. On floor 3 of 10, the level is 23 + trunc(33 * 3 / 10) = 32.
        const double start = std::trunc(row.entryLevel * 11.11 + 1);
        const double end = std::trunc(row.deepLevel * 11.11 + 1);
        const int current = context.file->player.counters[PlayerCounter::CurrentFloor];
        level = start + std::trunc((end - start) * current / Floors());
    }
    if (context.file->player.gameFlags[125]) level *= 3;
    // Jitter subtracts one KitRandom(5) and adds another; the clamp below keeps the result at 1 or
    // more.
    if (jitter) level = level - KitRandom(5) + KitRandom(5);
    if (strong) level += 10;
    return static_cast<int>(std::clamp(level, 1.0, 2147483647.0));
}

int InterfaceDungeon::SpawnFoeGroup(std::vector<int>& candidates, bool forceMax) {
    if (candidates.empty()) return -1;
    const int id = SpawnFoe(kFoeCarrier, 1, 1);
    MapObject* o = Floor().Actor(id);
    if (id < 0 || o == nullptr) return -1;
    // strong is drawn once per symbol. It adds 10 to every group's level, gives each group its
    // largest size and lets rank 2 rows in.
    const bool strong = player.skill.MaxPartyPassive(121) + 10 > KitRandom(100);
    int g = 0;
    // At most three groups come from at most kGroupDraws draws. Rank 0 rows pass when
    // KitRandom(100) is 50 or more, rank 1 at 80 or more, rank 2 only for strong symbols and rank
    // 4 never; other ranks always pass.
    for (int draw = 0; draw < kGroupDraws && g < 3; ++draw) {
        const int individ = PickRandomInt(candidates, false);
        const int level = EnemyLevel(strong, true);
        const UnitEnemyIndividRow& row = context.data->UnitEnemyIndivid[individ];
        bool accept = true;
        switch (row.rank) {
            case 0: accept = KitRandom(100) >= 50; break;
            case 1: accept = KitRandom(100) >= 80; break;
            case 2: accept = strong; break;
            case 4: accept = false; break;
            default: break;
        }
        if (!accept) continue;
        EnemyGroup& group = o->groups[static_cast<std::size_t>(g)];
        group.level = level;
        group.individ = individ;
        group.enemy = row.objectKind;
        // A smaller largest size than smallest gives the smallest.
        group.count = (forceMax || strong) ? row.groupMax : row.groupMin + KitRandom(row.groupMax - row.groupMin);
        group.meanCount = (row.groupMax + row.groupMin) * 0.5;
        ++g;
    }
    if (g == 0) {
        // No candidate of this floor takes the field: no symbol.
        o->active = 0;
        // The actor slot goes back to the pool, so the caller sees -1 and no slot is held.
        actorPool.Release(id);
        return -1;
    }
    o->strong = strong ? 1 : 0;
    return id;
}

void InterfaceDungeon::PlaceAwayFromStart(MapObject& o) {
    DungeonFloor& f = Floor();
    // Never in the start room; a floor of one room keeps its symbols unplaced.
    for (int attempt = 0; attempt < 11 && !o.Placed(); ++attempt) {
        int r = -1;
        // Up to 20 draws look for a room other than startRoom_. If all of them hit it, the search
        // ends, which is certain with a single room.
        for (int d = 0; d < 20 && (r < 0 || r == startRoom_); ++d) r = KitRandom(f.roomAreaCount - 1);
        if (r == startRoom_) break;
        PlaceObjectInRoom(o, r, false);
    }
}

void InterfaceDungeon::PlaceEpisodeFoes() {
    DungeonFloor& f = Floor();
    f.episodeFoes.clear();
    SceneGadgetSet* gadgets = context.sceneGadget;
    if (gadgets == nullptr) return;
    const ManagerGadgetData& data = *context.data;
    std::vector<int> candidates;
    CollectFoeCandidates(candidates);
    // Only the episodes this call queues are taken, and only they leave the
    // queue afterwards: the town's pending ones stay where they were.
    std::list<int>& queue = gadgets->eventTown.episodeQueue;
    const std::size_t before = queue.size();
    gadgets->eventTown.QueuePlaceEpisodes(16, true);
    // The entries after the first before positions are taken as this call's own.
    auto mine = std::next(queue.begin(), static_cast<std::ptrdiff_t>(before));
    const Player& block = context.file->player;
    for (auto it = mine; it != queue.end(); ++it) {
        const int e = *it;
        // Episode ids outside 1..1499 and episodes whose event was already seen are skipped, but
        // they are still erased with the rest.
        if (e <= 0 || e >= 1500) continue;
        const int event = data.ScenarioEpisodeInfo[e].event;
        if (event >= 0 && event < kEventCount && block.eventSeen[event]) continue;
        const int id = SpawnFoeGroup(candidates, true);
        MapObject* o = f.Actor(id);
        // A failed spawn, from a full pool or no accepted candidate, stops all further episodes
        // for this floor.
        if (id < 0 || o == nullptr) break;
        PlaceAwayFromStart(*o);
        // A boss with no cell could never be beaten: it would keep the stairs shut.
        if (!o->Placed()) {
            o->active = 0;
            continue;
        }
        const ScenarioEpisodeInfoBattleRow& battle = data.ScenarioEpisodeInfoBattle[e];
        o->episodeBattle = 1;
        // The level bonus goes to every group before groups[1] is overwritten by the boss, so the
        // boss keeps that slot's raised level. An out-of-range boss index gets object kind 0.
        for (EnemyGroup& g : o->groups) g.level += battle.levelBonus;
        EnemyGroup& boss = o->groups[1];
        boss.individ = battle.enemy;
        boss.enemy = battle.enemy >= 0 && battle.enemy < 200 ? data.UnitEnemyIndivid[battle.enemy].objectKind : 0;
        boss.count = 1;
        boss.meanCount = 1.0;
        o->episodeBgm = battle.bgm;
        o->episode = e;
        if (context.event != nullptr) context.event->PreloadEventBgm(event);
        if (SoundBgmRow* music = context.data->SoundBgm.Edit(battle.bgm)) music->keepLoaded = 1;
        f.episodeFoes.push_back(id);
    }
    queue.erase(mine, queue.end());
}

void InterfaceDungeon::PlaceEnemies(int n) {
    DungeonFloor& f = Floor();
    std::vector<int> candidates;
    CollectFoeCandidates(candidates);
    int count = Stage().enemyCount;
    const int chapter = context.file->player.counters[PlayerCounter::Chapter];
    // Chapter 7 always gets 6 symbols; otherwise the stage count is used, with a minimum of 3. An
    // explicit n overrides both. Example: enemyCount 1 in chapter 2 gives 3.
    count = chapter == 7 ? 6 : std::max(3, count);
    if (n != -1) count = n;
    // The loop stops early when SpawnFoeGroup fails. Symbols that PlaceAwayFromStart leaves
    // unplaced still count toward the total.
    while (count > 0 && !candidates.empty()) {
        const int id = SpawnFoeGroup(candidates, false);
        MapObject* o = f.Actor(id);
        if (id < 0 || o == nullptr) break;
        PlaceAwayFromStart(*o);
        count -= 1;
    }
    // Enemy pictures of earlier floors go; a battle loads its own again.
    if (context.graphic != nullptr) context.graphic->ReleaseUnusedEnemyGraphs();
}

void InterfaceDungeon::PlaceMaterialPoints(int n) {
    DungeonFloor& f = Floor();
    const ManagerGadgetData& data = *context.data;
    std::vector<int> kinds;
    for (int i = 1; i < 200; ++i) {
        const UnitEnemyIndividRow& row = data.UnitEnemyIndivid[i];
        if (row.valid && data.UnitEnemy[row.objectKind].kind == kKindMaterial) kinds.push_back(i);
    }
    if (kinds.empty()) return;
    std::vector<int> nodes;
    for (int i = 0; i < 300; ++i) {
        const ImageMapTipObjectRow& row = data.ImageMapTipObject[i];
        // Pictures are the ImageMapTipObject rows of this map design with kind 1; a picture of 0
        // below counts as none.
        if (row.valid && row.design == Stage().mapDesign && row.kind == 1) nodes.push_back(i);
    }
    std::vector<int> rooms;
    for (int i = 0; i < f.roomAreaCount; ++i) {
        const MapArea& a = f.areas[static_cast<std::size_t>(i)];
        if (!a.isRoom || (a.roomX1 - a.roomX0) * (a.roomY1 - a.roomY0) < 4) continue;
        // Rooms whose extents multiply to less than 4 are left out. Rooms with two or more links
        // enter the pool three times, so they are drawn three times as often.
        const int copies = a.links.size() >= 2 ? 3 : 1;
        for (int c = 0; c < copies; ++c) rooms.push_back(i);
    }
    if (rooms.empty()) return;
    const Player& block = context.file->player;
    while (n > 0) {
        int room = PickRandomInt(rooms, false);
        // Drawing the start room still uses up one point of n.
        if (room == startRoom_) {
            n -= 1;
            continue;
        }
        // A room with fewer than two links gets up to three rounds and others get one; each round
        // takes one from n.
        const int repeats = f.areas[static_cast<std::size_t>(room)].links.size() < 2 ? 3 : 1;
        for (int rep = 0; rep < repeats && n >= 1; ++rep) {
            const int level = EnemyLevel(false, true);
            const int kind = PickRandomInt(kinds, false);
            int amount = 1;
            // Each round places 1 item, or 2 after a 30% draw when WorldPhase is 2. The amount is
            // tripled under gameFlags[131], and KitRandom(2) more are added when no picture was
            // chosen.
            if (block.counters[PlayerCounter::WorldPhase] == 2 && KitRandom(100) < 30) amount = 2;
            if (block.gameFlags[131]) amount *= 3;
            int picture = 0;
            if (!nodes.empty() && KitRandom(100) < 50) picture = PickRandomInt(nodes, false);
            if (picture == 0) amount += KitRandom(2);
            for (int k = 0; k < amount; ++k) {
                const int id = SpawnFoe(kind, 2, level);
                MapObject* o = f.Fixture(id);
                if (id < 0 || o == nullptr) break;
                o->strong = 0;
                o->tip = picture;
                // Each item retries its room for up to 21 calls, and a room with no free cell ends
                // the retries at once. After every item, placed or not, room moves to a new random
                // pick, so later items and rounds land elsewhere.
                for (int call = 1;; ++call) {
                    bool found = false;
                    const bool placed = PlaceObjectInRoom(*o, room, false, &found);
                    const int next = PickRandomInt(rooms, false);
                    if (placed) {
                        room = next;
                        break;
                    }
                    if (!found || call >= 21) {
                        o->active = 0;
                        room = next;
                        break;
                    }
                }
            }
            n -= 1;
        }
    }
}

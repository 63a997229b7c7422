// Dungeon mode of the main scene: builds and populates each floor and owns
// the operations on it: the party walks by mouse, symbols wander, chase and
// flee, touching one raises a battle request, and the floor is drawn in its
// tile layers around the party.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "field/effects/id_pool.h"
#include "kit/kit.h"
#include "field/effects/interface_direct.h"
#include "field/party/interface_player.h"
#include "field/dungeon/menu_map_mini.h"
#include "framework/interface_base.h"

class DungeonFloor;
struct MapObject;
struct MapArea;
struct StageDungeonRow;

class InterfaceDungeon : public InterfaceBase {
public:
    // Fixed UnitEnemyIndivid rows of the floor's objects.
    static constexpr int kFoeCarrier = 1;
    static constexpr int kUpStairs = 101;
    static constexpr int kPlayerSymbol = 102;
    // The backdrop shown while no floor is built (the first frames in).
    static constexpr int kWaitingBackground = 7;
    static constexpr int kDownStairs = 108;
    static constexpr int kExitPoint = 109;
    // DungeonRequest bytes.
    static constexpr int kGatherDone = 0;
    static constexpr int kTitleShown = 1;
    static constexpr int kStartChecked = 2;
    static constexpr int kEpisodeVoice = 3;
    static constexpr int kPromptAnswered = 4;
    static constexpr int kEnterFloor = 5;
    static constexpr int kLeave = 6;
    static constexpr int kArrivedUp = 7;
    static constexpr int kKeyEncounter = 8;

    void Reset() override {
        mapMini.SetContext(context);
        mapMini.Reset();
        direct.SetContext(context);
        direct.Reset();
        player.SetContext(context);
        player.Reset();
        scrollX = 0.0;
        scrollY = 0.0;
    }
    // One input code of the frame; the per-frame tick is code 0.
    void Command(int code);
    // The floor around the party, or only the background before one is built.
    void Draw();
    void DrawDungeonMap();
    // Layer tests of the tile drawing: -1 (counted as true) off the floor.
    int IsCorridorLayer(int x, int y) const;
    int IsWallLayer(int x, int y) const;
    int IsPassLayer(int x, int y) const;
    // The cell is seen, and with it the whole room it belongs to; with
    // sound, a chime for each neighbour found for the first time.
    void RevealAt(int x, int y, bool withSound = false);
    // What every step of the party brings: the prompts and the gathering may
    // run again, the roster's turn, the reveal and the poison's bite.
    void OnPlayerStep();
    // Gathers the points around the party and uses up the nodes beside it.
    bool GatherAround();
    // The stairs or exit under the party asks where to go; true when an
    // answer was acted on.
    bool CheckPrompts();
    // The M key: a wandering symbol of the floor on the party's own cell.
    void CallUpEncounter();
    // The floor's opening events; true while one was started.
    bool CheckFloorStart();
    void PlayDungeonBgm();
    // Walks the party one glide, and a step toward the click on arrival.
    void MovePlayer();
    // rows: the row axis, else the column axis; true when the step was taken.
    bool StepToward(MapObject& object, int target, bool rows);
    void GlideObject(MapObject& object, int speed);
    // True when an enemy turn ran.
    bool MoveEnemies();
    // True when a battle starts or is about to.
    bool CheckEncounter();

    // Builds and populates a new floor of the current dungeon; false (and
    // the party is sent out) when the player's symbol cannot be made.
    bool InitFloor();
    // The layout alone, from the current dungeon's row.
    void GenerateFloor();

    bool IsInBounds(int x, int y) const;
    // -1 outside, 1 walkable, 0 rock or a blocked corridor.
    int CanPlayerEnter(int x, int y) const;
    bool CanObjectEnter(const MapObject& object, int x, int y) const;
    // pool 1 actors, 2 fixtures; -1 when the row is missing or the pool is full.
    int SpawnFoe(int individ, int pool, int level);
    // Puts an object on a free cell of room area a; at most 20 draws unless
    // forever, which then takes any free cell of the room.
    bool PlaceObjectInRoom(MapObject& object, int a, bool forever, bool* found = nullptr);
    void MoveObjectTo(int x, int y, MapObject& object);

    bool PlacePlayerStart();
    void PlaceFloorExits();
    void PlaceEpisodeFoes();
    void PlaceEnemies(int n);
    void PlaceMaterialPoints(int n);
    int SpawnFoeGroup(std::vector<int>& candidates, bool forceMax);
    void CollectFoeCandidates(std::vector<int>& out) const;
    bool IsEnemyOnFloor(int individ) const;
    int EnemyLevel(bool strong, bool jitter) const;

    // The object a cell slot names, or null for -1, an id off the table or a free id.
    MapObject* ActorAt(int id);
    MapObject* FixtureAt(int id);
    // The room the party started this floor in (never a corridor).
    int StartRoom() const { return startRoom_; }

    InterfacePlayer player;
    InterfaceDirect direct;
    MenuMapMini mapMini;
    IdPool actorPool{300};
    IdPool fixturePool{300};
    double scrollY = 0.0;
    double scrollX = 0.0;
    int drawPass = 0;
    int clickPy = 0, clickPx = 0;
    int cursorPy = 0, cursorPx = 0;
    int clickTimer = 0;
    // Whether a held button steers the party: not while the pointer rests on
    // a button of the main scene. Set by the main scene before each code.
    bool pressTaken = true;
    bool enemyTurnDone = false;
    // Map-design flags copied when the floor's tiles are loaded.
    bool keepCorridors = true;
    bool solidCorridors = false;

private:
    void SetCurrentRoom(int area);
    DungeonFloor& Floor() const;
    const StageDungeonRow& Stage() const;
    int Columns() const;
    int Rows() const;
    int Floors() const;
    int Layer(const MapObject& object) const;
    int Kind(const MapObject& object) const;
    bool IsFreeFor(int layer, int x, int y) const;
    // Draws rooms for a fixture or symbol: prefer takes the start room in
    // the first 11 draws, avoid keeps it out; then any room with a free cell.
    bool PlaceInSomeRoom(MapObject& object, bool prefer, bool avoid, bool forever);
    MapObject* ObjectOf(int id, int pool);
    // What every step of the party does: a fresh turn and prompt, one more step.
    void AfterStep();
    // Places a symbol in a room other than the start room, at most 11 draws.
    void PlaceAwayFromStart(MapObject& o);
    void AddFloatingText(int x, int y, const std::u16string& text);
    // Puts a question on the menu selecter once and asks it until answered.
    int AskPrompt(int text, std::initializer_list<std::pair<int, int>> choices);
    void DrawFloatingTexts();
    void DrawMapOverlay();
    void MoveEnemy(MapObject& o);
    void ShadeHiddenCell(int x, int y, int sx, int sy);
    void DrawWallEdge(int x, int y, int sx, int sy);
    void DrawMapObjects(int x, int y);
    void DrawObject(MapObject& o, int x, int y, bool fixture);
    KitImageHandle CharaDotPiece(int sprite, int direction, int frame);

    int startRoom_ = -1;
    // A stairs or exit question waits for its answer: it is not built again.
    bool promptPending_ = false;
};

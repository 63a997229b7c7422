/*
 * Reads the current floor's 100 by 100 cell grid and raises the flags the scene acts on: opening a
 * scene behind a field fade, and setting out into a dungeon floor as a fresh expedition.
 */
#include "field/dungeon/interface_map.h"

#include <algorithm>

#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"

bool InterfaceMap::CellExists(int column, int row) const {
    // Off-grid coordinates answer false before any lookup; inside the grid, cell (3, 2) is looked
    // up as 2 × 100 + 3 = 203.
    if (column < 0 || column > 99 || row < 0 || row > 99) return false;
    return context.sceneParam->floor.CellType(row * 100 + column) != 0;
}

void InterfaceMap::RequestScene(int sceneId) {
    SceneParam& param = *context.sceneParam;
    // An id outside 0..99 sets no record flag but still starts the fade and the dungeon request.
    if (sceneId >= 0 && sceneId < 100) param.records[sceneId].openRequest = 1;
    for (int& counter : param.FieldFade) counter = 30;
    param.DungeonRequest[4] = 1;
}

void InterfaceMap::EnterDungeon(int dungeon, int floor) {
    SceneParam& param = *context.sceneParam;
    Player& block = context.file->player;
    block.counters[PlayerCounter::CurrentDungeon] = dungeon;
    block.counters[PlayerCounter::CurrentFloor] = floor;
    // The enemies met count one expedition.
    std::fill(std::begin(context.file->playerCache.met), std::end(context.file->playerCache.met), 0);
    // The floor is marked unbuilt and its counters are cleared, so the entry request builds it
    // anew.
    param.floor.built = 0;
    param.floor.ClearCounters();
    param.DungeonRequest[InterfaceDungeon::kArrivedUp] = 0;
    param.DungeonRequest[InterfaceDungeon::kEnterFloor] = 1;
    if (context.record != nullptr) context.record->takesInput = 1;
}

/*
 * Answers floor cell queries and raises scene requests through the scene parameters.
 */
#include "field/interface_map.h"

#include "framework/scene_param.h"

bool InterfaceMap::CellExists(int column, int row) const {
    // The floor is a 100 by 100 grid kept row by row: column 3, row 2 is cell 203.
    if (column < 0 || column > 99 || row < 0 || row > 99) return false;
    return context.sceneParam->floor.CellType(row * 100 + column) != 0;
}

void InterfaceMap::RequestScene(int sceneId) {
    SceneParam& param = *context.sceneParam;
    if (sceneId >= 0 && sceneId < 100) param.records[sceneId].openRequest = 1;
    for (int& counter : param.FieldFade) counter = 30;
    param.DungeonRequest[4] = 1;
}

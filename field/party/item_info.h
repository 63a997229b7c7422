// The display record of one inventory item: its name, stats with the refine
// bonus and the proficiency penalty, and the line that names its kind.
#pragma once

#include <string>

struct ItemInfo {
    std::u16string name;
    int itemId = -1;           // UnitItem row
    int owner = -1;            // roster index of the wearer, -1 none
    int inventoryIndex = 0;
    int value7 = 0;            // UnitItem column 7
    int refine = 0;
    bool notProficient = false;
    int stats[20] = {};        // by UnitCharaStatus id
    std::u16string kindText;
};

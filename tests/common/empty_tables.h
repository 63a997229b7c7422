// Every table cleared to its full size of blank rows, as a game folder
// without data leaves them: rows a test needs are then edited in by id.
#pragma once

#include <cstdint>

#include "tables/manager_gadget_data.h"

inline void ClearEveryTable(ManagerGadgetData& data, const std::int32_t* language) {
#define GALVORNE_CLEAR_TABLE(name, row, capacity, fields) data.name.Clear(language);
    GALVORNE_TABLES(GALVORNE_CLEAR_TABLE)
#undef GALVORNE_CLEAR_TABLE
}

// What the converter knows of each data table: its size, the fields of a
// line and which text columns make up one four-language text.
#pragma once

#include <array>
#include <string_view>
#include <vector>

struct TableSchema {
    std::string_view name;
    int capacity = 0;     // ids 0..capacity-1
    int fields = 0;       // fields a line, id included
    // Each text in file columns English, Japanese, Simplified, Traditional.
    std::vector<std::array<int, 4>> texts;
};

// All 78 tables in load order.
const std::vector<TableSchema>& AllTables();
// Null when no table has that name.
const TableSchema* FindTable(std::string_view name);

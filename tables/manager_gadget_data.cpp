/*
 * Gives the data container its per-table loaders and its make and load passes. Each is produced by
 * expanding the GALVORNE_TABLES list, so every listed table gets one of each, in list order, and a
 * table added to the list is added to all of them. The file also holds the FontCache row check and
 * the system-message lookup.
 */
#include "tables/manager_gadget_data.h"

#include <string>

#include "kit/kit.h"
#include "tables/table_loader.h"

ManagerGadgetData::ManagerGadgetData() = default;
ManagerGadgetData::~ManagerGadgetData() = default;

// The capacity and field count are not used here. Each loader hands the path's characters and the
// language pointer on to LoadTable.
#define GALVORNE_TABLE_LOADER(name, row, capacity, fields)                                  \
    void ManagerGadgetData::Load##name(Table<row, capacity>& table, const std::u16string& path, \
                                       const std::int32_t* language) {                      \
        LoadTable(table, path.c_str(), language);                                           \
    }
GALVORNE_TABLES(GALVORNE_TABLE_LOADER)
#undef GALVORNE_TABLE_LOADER

void ManagerGadgetData::MakeRows() {
#define GALVORNE_TABLE_MAKE(name, row, capacity, fields) name.Make();
    GALVORNE_TABLES(GALVORNE_TABLE_MAKE)
#undef GALVORNE_TABLE_MAKE
}

void ManagerGadgetData::Load(const std::int32_t* language) {
    WriteTableLog("\nData速度チェック2\n");
// The path is joined from literals, giving "Data\gadget\Font.txt" for the Font table. Each table's
// load time in milliseconds is logged after it loads.
#define GALVORNE_TABLE_LOAD(name, row, capacity, fields)                    \
    {                                                                       \
        const int start = KitNowMilliseconds();                             \
        Load##name(name, u"Data\\gadget\\" #name ".txt", language);         \
        WriteTableLog(#name "\t" + std::to_string(KitNowMilliseconds() - start) + "\n"); \
    }
    GALVORNE_TABLES(GALVORNE_TABLE_LOAD)
#undef GALVORNE_TABLE_LOAD
}

bool FontCacheRow::CheckRow(const TableLineOrigin& origin) const {
    // Both code bytes must lie in 0..255: a codeHigh of 300 writes the warning and returns false.
    if (codeHigh >= 0 && codeHigh <= 255 && codeLow >= 0 && codeLow <= 255) return true;
    WriteTableWarning(origin, "a character code byte lies outside 0..255; the line is skipped");
    return false;
}

std::u16string ManagerGadgetData::SystemMessageText(int id) const {
    const SystemMessageRow& row = SystemMessage[id];
    // A missing row is reported, but the text of whatever row was found is still returned. An id
    // outside the table reads as the shared empty row.
    if (!row.valid) ReportMissingRow("SystemMessage", id);
    return row.GetText();
}

std::u16string GetSystemMessageText(const ManagerGadgetData* data, int id) {
    // A null container gives an empty text instead of a lookup.
    return data == nullptr ? std::u16string() : data->SystemMessageText(id);
}
